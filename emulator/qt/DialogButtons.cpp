#include "emulator/qt/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace orv {

QHBoxLayout* AcceptRejectRow(QDialog& dialog, const QString& accept, const QString& reject, const char* okName) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(accept);
    auto* cancel = new QPushButton(reject);
    ok->setObjectName(QString::fromLatin1(okName));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return row;
}

}  // namespace orv
