#pragma once
// The keyboard-map editor as the Qt-free code sees it: a program with a user interface
// installs one, and a map's ShowEditor runs it over a working copy of the map's keyboards.
// Without one ShowEditor does nothing (a headless program has no dialog to show).
//
// Threads: installing and showing happen on the main thread.
#include <functional>

namespace orv {

class TOrvCustomKeyboardMap;
class TOrvKeyboards;

// Runs the editor over map and leaves the edited keyboards in edited, the active one
// selected. parent: the window to show the dialog over, null for none.
using KeyboardEditorForm = std::function<void(TOrvCustomKeyboardMap& map, TOrvKeyboards& edited, void* parent)>;

// An empty form removes the installed one.
void SetKeyboardEditorForm(KeyboardEditorForm form);
bool KeyboardEditorInstalled();

}  // namespace orv
