#pragma once
// The button row of the small forms: the default button that accepts and the one that
// rejects, right-aligned. GUI thread only.
#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QToolBar;
class QToolButton;

namespace orv {

// okName names the accepting button for the code that finds it; the other is "btnCancel".
QHBoxLayout* AcceptRejectRow(QDialog& dialog, const QString& accept, const QString& reject, const char* okName);

// The tool bar of the dialogs that keep their settings in files: a "&File" button whose menu
// offers "&Export" and "&Import". The button is returned through fileButton.
QToolBar* FileMenuBar(QDialog& dialog, std::function<void()> onExport, std::function<void()> onImport,
                      QToolButton*& fileButton);

}  // namespace orv
