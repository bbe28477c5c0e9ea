#pragma once
// The "Session Selection" picker: the sessions a trace server lists, one row each (name,
// start and, once ended, end time). "&Connect" takes the selected row, "&Cancel" (the
// default button) none. The picker runs through a seam, so that tests and the command line
// answer it without a person.
//
// Threads: the GUI thread only.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class QPushButton;
class QTreeWidget;

namespace orv {

class TfSessionSel final : public QDialog {
public:
    explicit TfSessionSel(QWidget* parent = nullptr);

    QTreeWidget* lvSessions() const { return m_list; }
    QPushButton* btnConnect() const { return m_connect; }
    QPushButton* btnCancel() const { return m_cancel; }

private:
    QTreeWidget* m_list;
    QPushButton* m_connect;
    QPushButton* m_cancel;
};

// A picker's result that asks the server for its list again: FillSessionSelection then gives
// kTraceListAgain, which the server answers with a fresh list.
inline constexpr int kSessionListAgain = 2;

// Runs a filled picker and gives QDialog's result (or kSessionListAgain); the default runs it
// modally.
using SessionPicker = std::function<int(TfSessionSel&)>;
// Puts picker in place (empty: the modal run) and gives back the one it replaces.
SessionPicker SetSessionPicker(SessionPicker picker);

// A session's start or end as the picker shows it: the locale's short date and the time.
QString SessionTimeText(std::int32_t date, std::int32_t time);

// Fills the picker from a session-list message and runs it: the chosen session's name,
// kTraceListAgain when the picker asked for the list again, or empty for Cancel or no
// selection. ETraceSessionList for a list that does not read.
std::string FillSessionSelection(TfSessionSel& dialog, std::span<const std::uint8_t> message);

}  // namespace orv
