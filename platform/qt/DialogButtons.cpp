#include "platform/qt/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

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

QToolBar* FileMenuBar(QDialog& dialog, std::function<void()> onExport, std::function<void()> onImport,
                      QToolButton*& fileButton) {
    auto* tools = new QToolBar(&dialog);
    fileButton = new QToolButton(tools);
    fileButton->setObjectName(QStringLiteral("File"));
    fileButton->setText(QStringLiteral("&File"));
    fileButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(fileButton);
    QObject::connect(menu->addAction(QStringLiteral("&Export")), &QAction::triggered, &dialog, std::move(onExport));
    QObject::connect(menu->addAction(QStringLiteral("&Import")), &QAction::triggered, &dialog, std::move(onImport));
    fileButton->setMenu(menu);
    tools->addWidget(fileButton);
    return tools;
}

}  // namespace orv
