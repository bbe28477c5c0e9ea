#include "emulator/qt/OrvPasswordFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

TOrvPasswordFrm::TOrvPasswordFrm(QWidget* parent) : QDialog(parent, Qt::Tool), m_password(new QLineEdit) {
    setObjectName(QStringLiteral("OrvPasswordFrm"));
    setWindowTitle(QStringLiteral("Client Certificate"));
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Password:")));
    column->addWidget(m_password);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, sizeHint().height());
}

bool TOrvPasswordFrm::Execute(std::string& password) {
    m_password->clear();
    if (exec() != QDialog::Accepted) return false;
    password = m_password->text().toLatin1().toStdString();
    return true;
}

}  // namespace orv
