#include "engine/qt/OrvPasswordFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/qt/DialogButtons.h"

namespace orv {

TOrvPasswordFrm::TOrvPasswordFrm(QWidget* parent) : QDialog(parent, Qt::Tool), m_password(new QLineEdit) {
    setObjectName(QStringLiteral("OrvPasswordFrm"));
    setWindowTitle(QStringLiteral("Client Certificate"));
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Password:")));
    column->addWidget(m_password);
    column->addLayout(AcceptRejectRow(*this, QStringLiteral("OK"), QStringLiteral("Cancel"), "btnOk"));
    resize(300, sizeHint().height());
}

bool TOrvPasswordFrm::Execute(std::string& password) {
    m_password->clear();
    if (exec() != QDialog::Accepted) return false;
    password = m_password->text().toLatin1().toStdString();
    return true;
}

}  // namespace orv
