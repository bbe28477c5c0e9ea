#pragma once
// What the automation windows share: text to and from Qt, finding a named list entry,
// embedding a form in a host widget, the button row of OK and Cancel, plain buttons, and
// handlers whose failure reaches the user as an error box.
//
// Threads: the GUI thread only.
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

namespace orv {

inline QString Text(const std::string& text) { return QString::fromStdString(text); }
inline std::string Text(const QString& text) { return text.toStdString(); }

// The index of list's entry equal to name but for the case of ASCII letters; -1 when none.
int IndexOfText(const QComboBox& list, std::string_view name);

// A button that never takes Enter from the form's default button.
QPushButton* FormButton(const char* text, const char* name, QWidget* parent);

// The right-aligned row of ok (the default button) and cancel, on a panel of its own so an
// embedded form can hide it. ok runs accept and, when that returned, closes the form with OK;
// cancel rejects.
QWidget* OkCancelPanel(QDialog& form, const char* okText, const std::function<void()>& accept, QPushButton*& ok,
                       QPushButton*& cancel);

// Makes form a borderless child that fills parent, at the origin, and shows it without
// waiting; parent takes the size of sizeSource's hint.
void EmbedForm(QDialog& form, QWidget& parent, const QWidget& sizeSource);

// Runs handler; a failure shows in an error box titled caption, a cancelled one (EAbort) not.
void RunGuarded(const char* caption, const std::function<void()>& handler);

}  // namespace orv
