#pragma once
// The library's boxes, through the process's prompter (platform/Prompter.h); without one
// plugged, each becomes a level-1 line of the process log, so no unattended call blocks.
#include <string>

namespace orv::activex {

// The "DAX Error" box of a creation that failed; a point is added to a text without one.
void ShowCreationError(const std::string& text);
// The about box with a control's product line.
void ShowAbout(const std::string& productLine);
// The about box of a control without a product line: it shows the line shown last (none
// before the first), as the box keeps what it was given.
void ShowAboutAsLast();

}  // namespace orv::activex
