#include "engine/qt/SessionForms.h"

#include <QApplication>
#include <QPointer>

#include <map>
#include <optional>
#include <string>

#include "engine/qt/OrvCertificateFrm.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/qt/OrvPasswordFrm.h"
#include "engine/session/OrvTelnet.h"
#include "engine/session/SessionEditor.h"

namespace orv {

namespace {

// The embedded editors, by session; an entry goes stale when its dialog closes.
std::map<TOrvTelnet*, QPointer<TOrvConnDlg>>& EmbeddedEditors() {
    static std::map<TOrvTelnet*, QPointer<TOrvConnDlg>> editors;
    return editors;
}

void ShowEditor(TOrvTelnet& session, void* parent) {
    if (parent == nullptr) {
        ExecuteConnectionDialog(session, QApplication::activeWindow());
        return;
    }
    auto* dialog = new TOrvConnDlg(static_cast<QWidget*>(parent));
    dialog->SetSession(&session);
    EmbeddedEditors()[&session] = dialog;
    dialog->Execute();
}

void CloseEditor(TOrvTelnet& session, bool applyChanges) {
    auto& editors = EmbeddedEditors();
    const auto found = editors.find(&session);
    if (found == editors.end()) return;
    const QPointer<TOrvConnDlg> dialog = found->second;
    editors.erase(found);
    if (dialog) dialog->CloseEmbedded(applyChanges);
}

}  // namespace

void InstallConnectionEditor() { SetSessionEditorForm({&ShowEditor, &CloseEditor}); }

bool ExecuteConnectionDialog(TOrvTelnet& session, QWidget* parent) {
    TOrvConnDlg dialog;
    if (parent != nullptr) dialog.setParent(parent, dialog.windowFlags());
    dialog.SetSession(&session);
    return dialog.Execute();
}

void SetTlsForms(TOrvTelnet& session) {
    session.SetCertificateForm([](TOrvTelnet& s) {
        TOrvCertificateFrm form(QApplication::activeWindow());
        form.Fill(s);
        return form.Execute();
    });
    session.SetPasswordForm([](TOrvTelnet&) -> std::optional<std::string> {
        TOrvPasswordFrm form(QApplication::activeWindow());
        std::string password;
        if (!form.Execute(password)) return std::nullopt;
        return password;
    });
}

}  // namespace orv
