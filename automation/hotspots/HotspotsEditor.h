#pragma once
// The hotspot editor as the Qt-free code sees it: a program with a user interface installs a
// form, and a hotspot control's ShowEditor runs it on the control's set.
//
// Threads: installing and showing happen on the main thread.
#include <functional>

namespace orv {

class TOrvHotspots;

inline constexpr const char* kNoHotspotsEditor =
    "There is no hotspot editor: the program has no user interface to show it";

// parent: the window to embed the editor in, null for a modal dialog.
using HotspotsEditorForm = std::function<void(TOrvHotspots& set, void* parent)>;

// An empty form removes the installed one.
void SetHotspotsEditorForm(HotspotsEditorForm form);
bool HotspotsEditorInstalled();
// EOrvException kNoHotspotsEditor when no form is installed (a headless program).
void ShowHotspotsEditor(TOrvHotspots& set, void* parent);

}  // namespace orv
