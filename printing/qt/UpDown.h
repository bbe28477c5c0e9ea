#pragma once
// Two small arrow buttons that step a position within a range and show it in the edit
// beside them. Qt's spin box would refuse a typed number out of its range, and the
// printer dialog lets a user type one so that the printer can say what its limit is.
//
// Threads: the GUI thread.
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace orv {

class UpDown final : public QWidget {
public:
    // edit shows the position; it is not owned.
    UpDown(QLineEdit* edit, int minimum, int maximum, QWidget* parent);

    int Position() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    // Clamped to the range; shows it in the edit and tells nobody.
    void SetPosition(int position);
    // The text of the edit as the position, clamped; a text that is no number leaves it.
    void TakeEditText();
    // Steps as a click on an arrow does: clamped, shown, and moved is told when it changed.
    void StepBy(int steps);
    void SetOnMoved(std::function<void(int position)> moved) { m_moved = std::move(moved); }

private:
    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum;
    int m_maximum;
    int m_position;
    std::function<void(int)> m_moved;
};

}  // namespace orv
