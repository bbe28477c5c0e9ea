#pragma once
// The one seam through which non-visual code turns to a person: the error box of a failed
// creation, the about box, message boxes, and questions (a name to use instead of one that
// is taken, a file to open or save). A Qt program plugs its prompter in, tests plug a
// recorder or a script. Without one, a box falls
// back to the caller's own way (the component library writes a level-1 log line) and every
// question counts as cancelled: a headless program must not block. Nothing here waits for a
// person unless the plugged prompter does.
//
// Threads: plug and unplug on the main thread, before and after the calls that may prompt.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace orv {

// The silent abort: ends an operation the user cancelled; callers show no message for it.
class EAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

enum class PromptButtons : std::uint8_t { Ok, YesNo, OkCancel, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptIcon : std::uint8_t { None, Information, Question, Warning, Error };
enum class PromptAnswer : std::uint8_t { Ok, Yes, No, Cancel, Abort, Retry, Ignore };
enum class FileDialogKind : std::uint8_t { Open, Save };

// The answer of a box nobody answers: OK for an OK box, No for Yes/No, Abort for
// Abort/Retry/Ignore, Cancel for the others.
PromptAnswer UnansweredBox(PromptButtons buttons);

// Each member does nothing (a question: cancelled) unless the prompter overrides it.
class Prompter {
public:
    virtual ~Prompter() = default;
    // An error box with `caption`, brought to the front.
    virtual void ShowError(const std::string& /*caption*/, const std::string& /*text*/) {}
    // The about box, showing `productLine`.
    virtual void ShowAbout(const std::string& /*productLine*/) {}
    // Asks for a text under caption with prompt, value preset; false when cancelled, and
    // value is then left as it was.
    virtual bool InputQuery(std::string_view /*caption*/, std::string_view /*prompt*/, std::string& /*value*/) {
        return false;
    }
    // A message box; without a prompter, or a prompter that does not override this, the box
    // gets UnansweredBox's answer.
    virtual PromptAnswer MessageBox(std::string_view /*caption*/, std::string_view /*text*/, PromptButtons buttons,
                                    PromptIcon /*icon*/) {
        return UnansweredBox(buttons);
    }
    // Asks for a file to open or save under caption. defaultExt has no point ("ors");
    // filter is "Description|pattern" pairs, "|"-separated; initialDir may be empty.
    // fileName is preset and gets the answer; false when cancelled, fileName then unchanged.
    virtual bool FileName(FileDialogKind /*kind*/, std::string_view /*defaultExt*/, std::string_view /*filter*/,
                          const std::string& /*initialDir*/, std::string& /*fileName*/) {
        return false;
    }
    // Asks for a folder under title, starting at folder, which gets the answer; false when
    // cancelled, folder then unchanged.
    virtual bool ChooseFolder(std::string_view /*title*/, std::string& /*folder*/) { return false; }
};

// The plugged prompter, or null. The caller keeps it alive until it is unplugged.
Prompter* CurrentPrompter();
// Plugs `prompter` (null unplugs) and gives back the one it replaces.
Prompter* SetPrompter(Prompter* prompter);

// CurrentPrompter's answer, or false without a prompter.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);
// CurrentPrompter's answer, or the default one's without a prompter.
PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons, PromptIcon icon);
bool PromptFileName(FileDialogKind kind, std::string_view defaultExt, std::string_view filter,
                    const std::string& initialDir, std::string& fileName);
bool PromptFolder(std::string_view title, std::string& folder);
// Short forms of the two above: an OK box (the question icon when `question`), a Yes/No
// question that is true only for Yes, and the open-file dialog for an existing file.
void ShowMessage(std::string_view caption, std::string_view text, bool question = false);
bool Confirm(std::string_view caption, std::string_view text);
bool OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder, std::string& fileName);

}  // namespace orv
