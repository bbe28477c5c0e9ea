/*
 * Shows a certificate's subject, issuer, validity dates and faults, and turns the person's answer
 * into a bool. Fill copies a session's results into the form through the setters, then Execute
 * runs it modally. AddFault inserts rows and does not clear earlier ones, so Fill is meant for a
 * fresh form.
 */
#include "engine/qt/OrvCertificateFrm.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

#include "platform/qt/DialogButtons.h"
#include "engine/session/OrvTelnet.h"

namespace orv {

namespace {

// The accepted state is kept as item data beside the icon, because a drawn icon cannot be asked
// what it means; AddFault sorts by it.
constexpr int kAcceptedRole = Qt::UserRole;

// A small round mark: green with a tick when accepted, red with a cross when not.
QIcon MarkIcon(bool accepted) {
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(accepted ? QColor(30, 150, 60) : QColor(200, 30, 30));
    painter.setPen(Qt::NoPen);
    // The circle spans 1 to 15 on both axes of the 16-pixel square, which leaves a transparent
    // pixel around it for the smoothed edge.
    painter.drawEllipse(1, 1, 14, 14);
    painter.setPen(QPen(Qt::white, 2));
    if (accepted) {
        painter.drawLine(4, 8, 7, 11);
        painter.drawLine(7, 11, 12, 5);
    } else {
        painter.drawLine(5, 5, 11, 11);
        painter.drawLine(11, 5, 5, 11);
    }
    return QIcon(mark);
}

// A missing time gives an empty label. A present one is shown as its date in local time, so the
// day can differ from the UTC day: 23:30 UTC is already the next day one hour further east.
QString ShortDate(std::optional<SystemTimePoint> when) {
    if (!when) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when->time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).date(), QLocale::ShortFormat);
}

QPlainTextEdit* ReadOnlyMemo(const char* name) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setMaximumHeight(60);
    return memo;
}

}  // namespace

TOrvCertificateFrm::TOrvCertificateFrm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_issuedTo(ReadOnlyMemo("mIssuedTo")),
      m_issuedBy(ReadOnlyMemo("mIssuedBy")),
      m_validFrom(new QLabel),
      m_validTo(new QLabel),
      m_faults(new QTreeWidget) {
    setObjectName(QStringLiteral("OrvCertificateFrm"));
    setWindowTitle(QStringLiteral("SSL Certificate Information"));
    // Closing must leave the form alive: its owner may hold it on the stack or read it after exec
    // returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(this);
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Certificate Information"));
    column->addWidget(tabs);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Issued to:")), 0, 0, Qt::AlignTop);
    grid->addWidget(m_issuedTo, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Issued by:")), 1, 0, Qt::AlignTop);
    grid->addWidget(m_issuedBy, 1, 1, 1, 3);
    m_validFrom->setObjectName(QStringLiteral("lbValidFrom"));
    m_validTo->setObjectName(QStringLiteral("lbValidTo"));
    grid->addWidget(new QLabel(QStringLiteral("Valid from")), 2, 0);
    grid->addWidget(m_validFrom, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("to")), 2, 2);
    grid->addWidget(m_validTo, 2, 3);
    column->addLayout(grid);
    m_faults->setObjectName(QStringLiteral("lvErrors"));
    m_faults->setColumnCount(1);
    m_faults->setHeaderLabels({QStringLiteral("Description")});
    m_faults->setRootIsDecorated(false);
    // Hidden until AddFault brings a first row, so a certificate without faults shows no empty
    // list.
    m_faults->hide();
    column->addWidget(m_faults);
    column->addLayout(AcceptRejectRow(*this, QStringLiteral("Proceed"), QStringLiteral("Cancel"), "btnProceed"));
    // Coming back to the program must not leave the question hidden behind its window.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) raise();
    });
    resize(460, 360);
}

void TOrvCertificateFrm::SetIssuedTo(const std::string& subject) {
    m_issuedTo->setPlainText(QString::fromLatin1(subject.c_str()));
}

void TOrvCertificateFrm::SetIssuedBy(const std::string& issuer) {
    m_issuedBy->setPlainText(QString::fromLatin1(issuer.c_str()));
}

void TOrvCertificateFrm::SetValidity(std::optional<SystemTimePoint> from, std::optional<SystemTimePoint> to) {
    m_validFrom->setText(ShortDate(from));
    m_validTo->setText(ShortDate(to));
}

void TOrvCertificateFrm::AddFault(const Fault& fault) {
    // An accepted fault stops at the first refused row, a refused one passes all rows. With rows
    // A1, R1, an accepted A2 gets index 1 (A1, A2, R1), and a refused R2 after that gets index 3.
    int index = 0;
    // Accepted rows first; within a mark, in the order they came.
    while (index < m_faults->topLevelItemCount() &&
           (m_faults->topLevelItem(index)->data(0, kAcceptedRole).toBool() || !fault.accepted))
        ++index;
    auto* row = new QTreeWidgetItem({QString::fromLatin1(fault.text.c_str())});
    row->setIcon(0, MarkIcon(fault.accepted));
    row->setData(0, kAcceptedRole, fault.accepted);
    // The tree owns the row from here on.
    m_faults->insertTopLevelItem(index, row);
    m_faults->show();
}

void TOrvCertificateFrm::Fill(const TOrvTelnet& session) {
    SetIssuedTo(session.SSLCertificateSubject());
    SetIssuedBy(session.SSLCertificateIssuer());
    SetValidity(session.SSLCertificateValidFrom(), session.SSLCertificateValidTo());
    for (const CertFault& fault : session.CertErrors()) AddFault({fault.text, fault.accepted});
}

// Escape and the window's close button end exec as rejected, so they count as Cancel.
bool TOrvCertificateFrm::Execute() { return exec() == QDialog::Accepted; }

}  // namespace orv
