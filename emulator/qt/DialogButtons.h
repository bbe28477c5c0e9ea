#pragma once
// The button row of the small forms: the default button that accepts and the one that
// rejects, right-aligned. GUI thread only.
#include <QString>

class QDialog;
class QHBoxLayout;

namespace orv {

// okName names the accepting button for the code that finds it; the other is "btnCancel".
QHBoxLayout* AcceptRejectRow(QDialog& dialog, const QString& accept, const QString& reject, const char* okName);

}  // namespace orv
