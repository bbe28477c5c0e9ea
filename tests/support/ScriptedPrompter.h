#pragma once
// A prompter that answers from a script and records what it was asked; plugged in for the
// life of the object. Header-only.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Prompter.h"

namespace orv {

class ScriptedPrompter final : public Prompter {
public:
    // Each answer in turn; nullopt cancels. Past the script every question is cancelled.
    explicit ScriptedPrompter(std::deque<std::optional<std::string>> answers) : m_answers(std::move(answers)) {
        SetPrompter(this);
    }
    ~ScriptedPrompter() override { SetPrompter(nullptr); }
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) override {
        m_asked.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + value);
        if (m_answers.empty()) return false;
        const auto answer = m_answers.front();
        m_answers.pop_front();
        if (!answer) return false;
        value = *answer;
        return true;
    }
    const std::vector<std::string>& Asked() const { return m_asked; }

    // Boxes shown, as "caption|text"; Yes/No questions answered in turn (past the script: No);
    // the file the open dialog picks (none: cancelled).
    PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons,
                            PromptIcon /*icon*/) override {
        m_messages.push_back(std::string(caption) + "|" + std::string(text));
        m_buttons.push_back(buttons);
        if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        if (!m_boxAnswers.empty()) {
            const PromptAnswer answer = m_boxAnswers.front();
            m_boxAnswers.pop_front();
            return answer;
        }
        if (m_confirms.empty()) return PromptAnswer::No;
        const bool yes = m_confirms.front();
        m_confirms.pop_front();
        return yes ? PromptAnswer::Yes : PromptAnswer::No;
    }
    bool FileName(FileDialogKind /*kind*/, std::string_view defaultExt, std::string_view filter,
                  const std::string& initialDir, std::string& fileName) override {
        m_asked.push_back(std::string(filter) + "|" + std::string(defaultExt) + "|" + initialDir);
        if (!m_file) return false;
        fileName = *m_file;
        return true;
    }
    // The folder the folder choice picks (none: cancelled); asked as "folder|title|start".
    bool ChooseFolder(std::string_view title, std::string& folder) override {
        m_asked.push_back("folder|" + std::string(title) + "|" + folder);
        if (!m_folder) return false;
        folder = *m_folder;
        return true;
    }
    void SetFolder(std::optional<std::string> folder) { m_folder = std::move(folder); }
    void SetConfirms(std::deque<bool> answers) { m_confirms = std::move(answers); }
    // Answers of boxes with more than one button, taken before the Yes/No confirms.
    void SetBoxAnswers(std::deque<PromptAnswer> answers) { m_boxAnswers = std::move(answers); }
    // The buttons of each box shown, in turn.
    const std::vector<PromptButtons>& Buttons() const { return m_buttons; }
    void SetFile(std::optional<std::string> file) { m_file = std::move(file); }
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<std::string> m_asked;
    std::deque<bool> m_confirms;
    std::deque<PromptAnswer> m_boxAnswers;
    std::vector<PromptButtons> m_buttons;
    std::optional<std::string> m_file;
    std::optional<std::string> m_folder;
    std::vector<std::string> m_messages;
};

}  // namespace orv
