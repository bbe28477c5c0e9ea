#include "automation/qt/IndFileQtForms.h"

#include <QApplication>

#include "automation/qt/FrmRun.h"
#include "automation/qt/OrvIndFileSettings.h"
#include "automation/transfer/IndFileForms.h"

namespace orv {

namespace {

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool EditSettings(TOrvIndFile& component, IndFileDialogMode mode) {
    if (!HaveWidgets()) return true;
    TOrvIndFileSettings dialog(QApplication::activeWindow());
    return dialog.Execute(component, mode);
}

void ShowProgress(TOrvIndFile& component) {
    if (!HaveWidgets()) return;
    // Owned by the application, as a box of its own centred on the screen.
    TfrmRun box;
    box.SetIndFile(&component);
    box.Execute();
}

}  // namespace

void InstallIndFileForms() { SetIndFileForms({&EditSettings, &ShowProgress}); }

void RemoveIndFileForms() { SetIndFileForms({}); }

}  // namespace orv
