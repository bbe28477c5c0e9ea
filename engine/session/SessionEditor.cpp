#include "engine/session/SessionEditor.h"

#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<SessionEditorForm>& TheForm() {
    static NeverDestroyed<InstalledForm<SessionEditorForm>> form;
    return form.Get();
}

}  // namespace

void SetSessionEditorForm(SessionEditorForm form) {
    if (!form.Show) form = {};
    TheForm().Set(std::move(form));
}

bool SessionEditorInstalled() { return static_cast<bool>(TheForm().Get().Show); }

void ShowSessionEditor(TOrvTelnet& session, void* parent) {
    const SessionEditorForm form = TheForm().Get();
    if (form.Show) form.Show(session, parent);
}

void CloseSessionEditor(TOrvTelnet& session, bool applyChanges) {
    const SessionEditorForm form = TheForm().Get();
    if (form.Close) form.Close(session, applyChanges);
}

}  // namespace orv
