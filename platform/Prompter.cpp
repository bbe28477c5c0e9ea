#include "platform/Prompter.h"

#include <atomic>

namespace orv {
namespace {

std::atomic<Prompter*> plugged{nullptr};

}  // namespace

Prompter* CurrentPrompter() { return plugged.load(std::memory_order_acquire); }

Prompter* SetPrompter(Prompter* prompter) { return plugged.exchange(prompter, std::memory_order_acq_rel); }

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->InputQuery(caption, prompt, value);
}

}  // namespace orv
