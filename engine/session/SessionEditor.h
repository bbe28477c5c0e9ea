#pragma once
// The connection editor of a Telnet session as the Qt-free engine sees it: a program with a
// user interface installs one, and the session's ShowEditor and CloseEditor run it. Without
// one both do nothing (a headless program has no dialog to show).
//
// Threads: installing, showing and closing happen on the main thread.
#include <functional>

namespace orv {

class TOrvTelnet;

struct SessionEditorForm {
    // parent: the window to embed the editor in, null for a modal dialog.
    std::function<void(TOrvTelnet& session, void* parent)> Show;
    // Closes the editor Show embedded for that session; applyChanges as OK does.
    std::function<void(TOrvTelnet& session, bool applyChanges)> Close;
};

// A form with no Show removes the installed one.
void SetSessionEditorForm(SessionEditorForm form);
// False in a program that installed none (a headless one).
bool SessionEditorInstalled();
void ShowSessionEditor(TOrvTelnet& session, void* parent);
void CloseSessionEditor(TOrvTelnet& session, bool applyChanges);

}  // namespace orv
