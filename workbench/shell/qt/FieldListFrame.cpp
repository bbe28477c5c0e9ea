#include "workbench/shell/qt/FieldListFrame.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>


#include "automation/TraceRecord.h"
#include "automation/qt/BuilderTraceFrame.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"
#include "workbench/shell/RecordFields.h"
#include "platform/qt/Latin1.h"

namespace orv {

namespace {

enum Column { colImage, colName, colRow, colCol, colLen, colText };
constexpr int kFieldRole = Qt::UserRole + 1;

QIcon FieldImage(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRect(2, 5, 12, 6));
    return QIcon(pixmap);
}

// A field's text as the screen shows it: nulls and other control bytes are blanks there.
std::string Shown(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

TFieldListFrame::TFieldListFrame(QWidget* parent) : QFrame(parent), m_fields(THostFields::Create()) {
    setObjectName(QStringLiteral("FieldListFrame"));
    m_images[kEditableImage] = FieldImage(QColor(30, 150, 80));
    m_images[kProtectedImage] = FieldImage(QColor(120, 120, 120));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvFieldList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Row"), QStringLiteral("Col"),
                             QStringLiteral("Len"), QStringLiteral("Text")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(colImage, 20);
    m_list->setColumnWidth(colName, 80);
    for (int column : {colRow, colCol, colLen}) m_list->headerItem()->setTextAlignment(column, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { lvFieldListClick(); });
    GlobalEvMgr().AddEvent(nullptr, kTraceSelectEvent, 0, true, OrvEvHandler(*this, &TFieldListFrame::RecordSelected));
}

TFieldListFrame::~TFieldListFrame() {
    GlobalEvMgr().RemoveEvent(kTraceSelectEvent, OrvEvHandler(*this, &TFieldListFrame::RecordSelected));
}

void TFieldListFrame::RecordSelected(const OrvEvSender& sender) {
    const auto* data = std::any_cast<const TTraceData*>(&sender);
    if (data && *data) ShowRecord((*data)->Type, (*data)->Data);
}

void TFieldListFrame::ShowRecord(std::int32_t type, const TraceBytes& data) {
    if ((type != trScreen && type != trInput) || !data || !m_traceViewer) return;
    LoadRecordFields(*m_fields, *data);
    FillList();
}

void TFieldListFrame::ShowSessionFields(TOrvEmulator* emulator) {
    if (!emulator) return;
    m_fields->Clear();
    if (TOrvComApi* session = emulator->OrvCom()) {
        const TOrvComApi::ScreenLockGuard lock(*session);
        m_fields->CopyFrom(session->GetHostFields().get());
    }
    FillList();
}

void TFieldListFrame::FillList() {
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const FieldPtr& field : m_fields->Snapshot()) {
        auto* item = new QTreeWidgetItem;
        const int row = field->Row(), col = field->Col();
        item->setText(colName, Latin1(Format("R%dC%d", row, col)));
        item->setText(colRow, QString::number(row));
        item->setText(colCol, QString::number(col));
        item->setText(colLen, QString::number(field->Len()));
        item->setText(colText, Latin1(Shown(field->GetData())));
        for (int column : {colRow, colCol, colLen}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(colImage, m_images[field->GetEditable() ? kEditableImage : kProtectedImage]);
        item->setData(colImage, kFieldRole, static_cast<int>(rows.size()));
        rows.append(item);
    }
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
}

void TFieldListFrame::lvFieldListClick() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !m_emulator) return;
    const std::vector<FieldPtr> fields = m_fields->Snapshot();
    const int index = item->data(colImage, kFieldRole).toInt();
    if (index < 0 || index >= static_cast<int>(fields.size())) return;
    m_emulator->SelectField(fields[static_cast<std::size_t>(index)].get());
}

}  // namespace orv
