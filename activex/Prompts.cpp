#include "activex/Prompts.h"

#include "engine/log/OrvIntfLogg.h"
#include "platform/Prompter.h"

namespace orv::activex {

void ShowCreationError(const std::string& text) {
    const std::string shown = (text.empty() || text.back() == '.') ? text : text + ".";
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowError("DAX Error", shown);
        return;
    }
    LogText(1, "DAX Error: " + shown);
}

void ShowAbout(const std::string& productLine) {
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowAbout(productLine);
        return;
    }
    LogText(1, "About: " + productLine);
}

}  // namespace orv::activex
