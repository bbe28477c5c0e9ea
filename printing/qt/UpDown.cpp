/*
 * Each arrow click goes through StepBy to SetPosition, which clamps the position and writes it to
 * the edit. Nothing here listens to the edit, so a typed number counts only once TakeEditText is
 * called; without that call the next step starts from the old position.
 */
#include "printing/qt/UpDown.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

QToolButton* ArrowButton(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // A click must not take the keyboard focus from the edit.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setFixedWidth(16);
    return button;
}

}  // namespace

UpDown::UpDown(QLineEdit* edit, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_edit(edit), m_minimum(minimum), m_maximum(maximum), m_position(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = ArrowButton(Qt::UpArrow, "up", this);
    m_down = ArrowButton(Qt::DownArrow, "down", this);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepBy(-1); });
    SetPosition(minimum);
}

void UpDown::SetPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
    // setText would emit textChanged; blocked for this scope, listeners on the edit do not hear of
    // it.
    const QSignalBlocker quiet(m_edit);
    m_edit->setText(QString::number(m_position));
}

void UpDown::TakeEditText() {
    bool number = false;
    const int value = m_edit->text().toInt(&number);
    // The edit keeps what was typed: in a range of 1 to 99, a typed 250 makes the position 99
    // while the edit still shows 250.
    if (number) m_position = std::clamp(value, m_minimum, m_maximum);
}

void UpDown::StepBy(int steps) {
    const int before = m_position;
    SetPosition(m_position + steps);
    // A step up at the maximum is clamped back to the same position, so m_moved is not called.
    if (m_position != before && m_moved) m_moved(m_position);
}

}  // namespace orv
