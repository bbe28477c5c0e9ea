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

void ShowMessage(std::string_view caption, std::string_view text, bool question) {
    if (Prompter* prompter = CurrentPrompter()) prompter->ShowMessage(caption, text, question);
}

bool Confirm(std::string_view caption, std::string_view text) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->Confirm(caption, text);
}

bool OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder, std::string& fileName) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->OpenFile(filter, defaultExt, folder, fileName);
}

}  // namespace orv
