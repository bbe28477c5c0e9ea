#include "platform/Prompter.h"

#include <atomic>

namespace orv {
namespace {

std::atomic<Prompter*> plugged{nullptr};

}  // namespace

PromptAnswer UnansweredBox(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    case PromptButtons::AbortRetryIgnore: return PromptAnswer::Abort;
    default: return PromptAnswer::Cancel;
    }
}

Prompter* CurrentPrompter() { return plugged.load(std::memory_order_acquire); }

Prompter* SetPrompter(Prompter* prompter) { return plugged.exchange(prompter, std::memory_order_acq_rel); }

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->InputQuery(caption, prompt, value);
}

PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons, PromptIcon icon) {
    if (Prompter* prompter = CurrentPrompter()) return prompter->MessageBox(caption, text, buttons, icon);
    return Prompter().MessageBox(caption, text, buttons, icon);
}

bool PromptFileName(FileDialogKind kind, std::string_view defaultExt, std::string_view filter,
                    const std::string& initialDir, std::string& fileName) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->FileName(kind, defaultExt, filter, initialDir, fileName);
}

bool PromptFolder(std::string_view title, std::string& folder) {
    Prompter* prompter = CurrentPrompter();
    return prompter != nullptr && prompter->ChooseFolder(title, folder);
}

void ShowMessage(std::string_view caption, std::string_view text, bool question) {
    MessageBox(caption, text, PromptButtons::Ok, question ? PromptIcon::Question : PromptIcon::Information);
}

bool Confirm(std::string_view caption, std::string_view text) {
    return MessageBox(caption, text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
}

bool OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder, std::string& fileName) {
    return PromptFileName(FileDialogKind::Open, defaultExt, filter, std::string(folder), fileName);
}

}  // namespace orv
