#pragma once
// The one seam through which non-visual code turns to a person: the error box of a failed
// creation, the about box, and questions (a name to use instead of one that is taken, a Yes/No
// confirmation, a file to open). A Qt
// program plugs its prompter in, tests plug a recorder or a script. Without one, a box falls
// back to the caller's own way (the component library writes a level-1 log line) and every
// question counts as cancelled: a headless program must not block. Nothing here waits for a
// person unless the plugged prompter does.
//
// Threads: plug and unplug on the main thread, before and after the calls that may prompt.
#include <exception>
#include <string>
#include <string_view>

namespace orv {

// The silent abort: ends an operation the user cancelled; callers show no message for it.
class EAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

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
    // A message box with `caption` and an OK button; `question` asks for the question icon.
    virtual void ShowMessage(std::string_view /*caption*/, std::string_view /*text*/, bool /*question*/) {}
    // A Yes/No question; true only for Yes.
    virtual bool Confirm(std::string_view /*caption*/, std::string_view /*text*/) { return false; }
    // The open-file dialog: filter as "Text (*.ext)|*.ext", defaultExt without its dot, an
    // existing file required. False when cancelled, and fileName is then left as it was.
    virtual bool OpenFile(std::string_view /*filter*/, std::string_view /*defaultExt*/, std::string_view /*folder*/,
                          std::string& /*fileName*/) {
        return false;
    }
};

// The plugged prompter, or null. The caller keeps it alive until it is unplugged.
Prompter* CurrentPrompter();
// Plugs `prompter` (null unplugs) and gives back the one it replaces.
Prompter* SetPrompter(Prompter* prompter);

// CurrentPrompter's answer, or false without a prompter.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);
// The same for the other questions: nothing shown, false, without a prompter.
void ShowMessage(std::string_view caption, std::string_view text, bool question = false);
bool Confirm(std::string_view caption, std::string_view text);
bool OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder, std::string& fileName);

}  // namespace orv
