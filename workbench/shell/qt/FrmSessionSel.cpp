#include "workbench/shell/qt/FrmSessionSel.h"

#include "automation/TraceRecord.h"
#include "workbench/shell/TraceSessionList.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

SessionPicker& Picker() {
    static SessionPicker picker;
    return picker;
}

}  // namespace

TfSessionSel::TfSessionSel(QWidget* parent)
    : QDialog(parent),
      m_list(new QTreeWidget(this)),
      m_connect(new QPushButton(QStringLiteral("&Connect"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setWindowTitle(QStringLiteral("Session Selection"));
    setModal(true);
    m_list->setObjectName(QStringLiteral("lvSessions"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Session Id"), QStringLiteral("From Time "), QStringLiteral("To Time")});
    m_list->setColumnWidth(0, 145);
    m_list->setColumnWidth(1, 120);
    m_list->setColumnWidth(2, 120);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(145 + 120 + 120 + 10);
    m_connect->setObjectName(QStringLiteral("btnConnect"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_connect->setAutoDefault(false);
    m_cancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_connect);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_connect, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

SessionPicker SetSessionPicker(SessionPicker picker) { return std::exchange(Picker(), std::move(picker)); }

QString SessionTimeText(std::int32_t date, std::int32_t time) {
    const LocalTime local = FromTraceTimeStamp({date, time});
    const QDateTime stamp(QDate(local.year, local.month, local.day),
                          QTime(local.hour, local.minute, local.second, local.millisecond));
    return QLocale().toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           stamp.time().toString(QStringLiteral("HH:mm:ss"));
}

std::string FillSessionSelection(TfSessionSel& dialog, std::span<const std::uint8_t> message) {
    QTreeWidget* list = dialog.lvSessions();
    list->clear();
    for (const TraceSessionEntry& entry : ReadTraceSessionList(message)) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
        item->setText(1, SessionTimeText(entry.startDate, entry.startTime));
        if (entry.endDate > 0) item->setText(2, SessionTimeText(entry.endDate, entry.endTime));
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    const int result = Picker() ? Picker()(dialog) : dialog.exec();
    if (result == kSessionListAgain) return std::string(kTraceListAgain);
    const QTreeWidgetItem* chosen = list->currentItem();
    if (result != QDialog::Accepted || !chosen || !chosen->isSelected()) return {};
    return chosen->text(0).toLatin1().toStdString();
}

}  // namespace orv
