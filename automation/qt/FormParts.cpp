/*
 * Builds the buttons and panels that the automation forms share and runs their handlers behind one
 * error box. The OK button passes its accept function through RunGuarded and closes the form only
 * if that function returned, so an exception leaves the form open. EmbedForm turns a dialog into a
 * child of a host widget, using the host's layout or giving it one.
 */
#include "automation/qt/FormParts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "engine/base/TextCase.h"
#include "platform/Prompter.h"

namespace orv {

int IndexOfText(const QComboBox& list, std::string_view name) {
    for (int i = 0; i < list.count(); ++i) {
        if (SameText(Text(list.itemText(i)), name)) return i;
    }
    return -1;
}

QPushButton* FormButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Qt makes push buttons in a dialog auto-default, so a focused one would take Enter.
    button->setAutoDefault(false);
    return button;
}

QWidget* OkCancelPanel(QDialog& form, const char* okText, const std::function<void()>& accept, QPushButton*& ok,
                       QPushButton*& cancel) {
    auto* panel = new QWidget(&form);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    ok = new QPushButton(QString::fromLatin1(okText), panel);
    ok->setObjectName(QStringLiteral("bOk"));
    ok->setDefault(true);
    cancel = FormButton("&Cancel", "bCancel", panel);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    // accept is copied into the lambda because the caller's function object may be gone by the
    // time of a click. With the form as context, the connection ends when the form does.
    QObject::connect(ok, &QPushButton::clicked, &form, [&form, accept] {
        bool done = false;
        // A failure keeps the form open, so nothing is lost silently.
        RunGuarded(Text(form.windowTitle()).c_str(), [&] {
            accept();
            done = true;
        });
        if (done) form.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.reject(); });
    return panel;
}

void EmbedForm(QDialog& form, QWidget& parent, const QWidget& sizeSource) {
    form.setWindowTitle({});
    form.setWindowFlags(Qt::Widget);
    // Changing the parent hides a widget, hence the show at the end.
    form.setParent(&parent);
    QLayout* fill = parent.layout();
    if (fill == nullptr) {
        fill = new QVBoxLayout(&parent);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    fill->addWidget(&form);
    form.move(0, 0);
    // The hint comes from sizeSource, so the host can be sized to one panel and not to the whole
    // form.
    parent.resize(sizeSource.sizeHint());
    form.show();
}

void RunGuarded(const char* caption, const std::function<void()>& handler) {
    // EAbort is caught first because catch clauses are tried in order. An exception of a type
    // outside std::exception passes through to the caller.
    try {
        handler();
    } catch (const EAbort&) {
        // Cancelled by the user: nothing to say.
    } catch (const std::exception& e) {
        MessageBox(caption, e.what(), PromptButtons::Ok, PromptIcon::Error);
    }
}

}  // namespace orv
