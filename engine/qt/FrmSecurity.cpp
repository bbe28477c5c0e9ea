/*
 * Builds the two-field sign-on form and moves its values in and out as Latin-1 text. A caller
 * fills it with SetValues, runs it modally and reads UserId and Password once it was accepted; the
 * edits keep what was typed even after Cancel, so the result of exec decides.
 */
#include "engine/qt/FrmSecurity.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include "platform/qt/DialogButtons.h"

namespace orv {

TfrmSecurity::TfrmSecurity(QWidget* parent) : QDialog(parent), m_userId(new QLineEdit), m_password(new QLineEdit) {
    setObjectName(QStringLiteral("frmSecurity"));
    // Untitled, the window manager would show the program's name instead.
    setWindowTitle(QStringLiteral("Security"));
    m_userId->setObjectName(QStringLiteral("edUserid"));
    m_password->setObjectName(QStringLiteral("edPassword"));
    // The limit also cuts text set from code: a twelve-character id given to SetValues comes back
    // from UserId with ten.
    m_userId->setMaxLength(kMaxLength);
    m_password->setMaxLength(kMaxLength);
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Userid:"), m_userId);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(AcceptRejectRow(*this, QStringLiteral("&Ok"), QStringLiteral("&Cancel"), "btnOk"));
}

void TfrmSecurity::SetValues(const std::string& userId, const std::string& password) {
    m_userId->setText(QString::fromLatin1(userId.c_str()));
    m_password->setText(QString::fromLatin1(password.c_str()));
}

std::string TfrmSecurity::UserId() const { return m_userId->text().toLatin1().toStdString(); }

std::string TfrmSecurity::Password() const { return m_password->text().toLatin1().toStdString(); }

}  // namespace orv
