#include "workbench/shell/qt/FrmConnectingDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv {

TfrmConnectingDlg::TfrmConnectingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_lblHost(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setWindowTitle(QStringLiteral("Connecting..."));
    setModal(true);
    QFont bold = m_lblHost->font();
    bold.setBold(true);
    m_lblHost->setFont(bold);
    m_lblHost->setAlignment(Qt::AlignCenter);
    m_lblHost->setWordWrap(true);
    m_lblHost->setMinimumWidth(260);
    m_cancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblHost);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !isVisible()) return;
        raise();
        activateWindow();
    });
}

void TfrmConnectingDlg::SetHostText(const std::string& text) { m_lblHost->setText(QString::fromLocal8Bit(text)); }

std::string TfrmConnectingDlg::HostText() const { return m_lblHost->text().toLocal8Bit().toStdString(); }

}  // namespace orv
