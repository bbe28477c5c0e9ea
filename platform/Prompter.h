#pragma once
// The one seam through which non-visual code shows a box to a person: the error box of a
// failed creation and the about box. A Qt program plugs its prompter in; without one the
// caller's fallback runs (the component library writes a level-1 log line), and tests plug a
// recorder. Nothing here waits for a person unless the plugged prompter does.
//
// Threads: plug and unplug on the main thread, before and after the calls that may prompt.
#include <string>

namespace orv {

class Prompter {
public:
    virtual ~Prompter() = default;
    // An error box with `caption`, brought to the front.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
    // The about box, showing `productLine`.
    virtual void ShowAbout(const std::string& productLine) = 0;
};

// The plugged prompter, or null. The caller keeps it alive until it is unplugged.
Prompter* CurrentPrompter();
// Plugs `prompter` (null unplugs) and gives back the one it replaces.
Prompter* SetPrompter(Prompter* prompter);

}  // namespace orv
