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

private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<std::string> m_asked;
};

}  // namespace orv
