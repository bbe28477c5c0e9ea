#pragma once
// The prompter of a Qt program: boxes and questions as Qt dialogs over the active window.
// Plugged for the life of the object. GUI thread only. The about box is the program's: it
// installs it with SetAboutForm and shows the product line it is given; without one a
// message box shows the product line.
#include <functional>

#include "platform/Prompter.h"

class QWidget;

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
    PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons,
                            PromptIcon icon) override;
    bool FileName(FileDialogKind kind, std::string_view defaultExt, std::string_view filter,
                  const std::string& initialDir, std::string& fileName) override;
    bool ChooseFolder(std::string_view title, std::string& folder) override;

    // "Description|pattern|..." as Qt's filter list ("Description (pattern);;...").
    static std::string QtFilter(std::string_view filter);

    // Shows the about box with productLine over the given parent; an empty form removes it.
    using AboutForm = std::function<void(QWidget* parent, const std::string& productLine)>;
    static void SetAboutForm(AboutForm form);
    static bool AboutFormInstalled();

private:
    Prompter* m_previous = nullptr;
};

}  // namespace orv
