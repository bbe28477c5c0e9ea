#include "platform/Prompter.h"

namespace orv {
namespace {

Prompter*& Slot() {
    static Prompter* prompter = nullptr;
    return prompter;
}

}  // namespace

Prompter* CurrentPrompter() { return Slot(); }

void SetPrompter(Prompter* prompter) { Slot() = prompter; }

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    Prompter* prompter = Slot();
    return prompter != nullptr && prompter->InputQuery(caption, prompt, value);
}

}  // namespace orv
