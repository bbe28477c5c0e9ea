#pragma once
// A prompter for dialog tests: answers input boxes, message boxes and file dialogs from
// scripts and records every box as "caption|text". Plugged for the life of the object.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Prompter.h"

namespace orv::test {

class DialogPrompter final : public Prompter {
public:
    DialogPrompter() : m_previous(SetPrompter(this)) {}
    ~DialogPrompter() override { SetPrompter(m_previous); }
    DialogPrompter(const DialogPrompter&) = delete;
    DialogPrompter& operator=(const DialogPrompter&) = delete;

    // nullopt cancels; past the script every question is cancelled.
    std::deque<std::optional<std::string>> inputs;
    std::deque<PromptAnswer> answers;  // past the script: No
    std::deque<std::optional<std::string>> files;
    std::vector<std::string> boxes;
    std::vector<std::string> questions;

    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) override {
        questions.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + value);
        return Take(inputs, value);
    }
    PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons,
                            PromptIcon) override {
        boxes.push_back(std::string(caption) + "|" + std::string(text));
        if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        if (answers.empty()) return PromptAnswer::No;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool FileName(FileDialogKind, std::string_view, std::string_view filter, const std::string&,
                  std::string& fileName) override {
        lastFilter = filter;
        return Take(files, fileName);
    }
    std::string lastFilter;

private:
    static bool Take(std::deque<std::optional<std::string>>& script, std::string& value) {
        if (script.empty()) return false;
        const auto answer = script.front();
        script.pop_front();
        if (!answer) return false;
        value = *answer;
        return true;
    }

    Prompter* m_previous;
};

}  // namespace orv::test
