#pragma once
// The prompter of a Qt program: message boxes, the input box, the Yes/No question, the file
// dialog and the about box, each modal over the active window. Plugged for the life of the
// object. GUI thread only.
#include "platform/Prompter.h"

namespace orv {

class QtPrompter final : public Prompter {
public:
    QtPrompter();
    ~QtPrompter() override;
    QtPrompter(const QtPrompter&) = delete;
    QtPrompter& operator=(const QtPrompter&) = delete;

    void ShowError(const std::string& caption, const std::string& text) override;
    void ShowAbout(const std::string& productLine) override;
    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) override;
    void ShowMessage(std::string_view caption, std::string_view text, bool question) override;
    bool Confirm(std::string_view caption, std::string_view text) override;
    bool OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder,
                  std::string& fileName) override;

private:
    Prompter* m_previous;
};

}  // namespace orv
