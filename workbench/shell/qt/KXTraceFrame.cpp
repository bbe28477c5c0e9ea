#include "workbench/shell/qt/KXTraceFrame.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "automation/OrvTrace.h"
#include "automation/TraceRecord.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/fields/HostFields.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/UserRegistry.h"
#include "engine/profiles/OrvProfiles.h"
#include "workbench/shell/TraceConnections.h"
#include "workbench/shell/TraceSessionList.h"
#include "workbench/shell/qt/FrmSessionSel.h"
#include "workbench/shell/qt/FrmTraceConnections.h"
#include "workbench/shell/TraceFieldsView.h"
#include "workbench/shell/TraceFileRecords.h"
#include "platform/qt/Latin1.h"

namespace orv {

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;
constexpr const char* kCaption = "Trace Viewer";
constexpr int kExtraOffset = 125;  // the first further integer of the layout stands left of the right edge

std::int64_t Milliseconds(TraceTimeStamp stamp) { return std::int64_t{stamp.date} * 86400000 + stamp.time; }

QVariant AddressData(const void* object) {
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(object)));
}

const TraceTreeNode* NodeOf(const QTreeWidgetItem* item, int column) {
    if (!item) return nullptr;
    return reinterpret_cast<const TraceTreeNode*>(static_cast<std::uintptr_t>(item->data(column, kNodeRole).value<qulonglong>()));
}

bool IsListed(std::int32_t type) { return type == trEvent || type == trScreen || type == trInput; }

}  // namespace

TKXTraceFrame::TKXTraceFrame(QWidget* parent) : QFrame(parent), m_model(this) {
    setObjectName(QStringLiteral("KXTraceFrame"));
    for (int type = 0; type < kTraceRecordImages; ++type) m_images[static_cast<std::size_t>(type)] = TraceRecordImage(type);
    m_tv = new QTreeWidget(this);
    m_tv->setObjectName(QStringLiteral("tv"));
    m_tv->setHeaderHidden(true);
    m_tv->setUniformRowHeights(true);
    m_tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tv, 1);
    MakeActions();
    m_connectionMenu = new QMenu(this);
    LoadConnections();
    connect(m_tv, &QTreeWidget::itemClicked, this, [this] { tvClick(); });
    Subscribe(true);
    LoadLayout();
}

TKXTraceFrame::~TKXTraceFrame() {
    // No listener call runs once the reader is gone.
    m_destroying = true;
    m_reader.reset();
    Subscribe(false);
    SetEventList(nullptr);
    m_model.SetView(nullptr);
    // The model deletes the temporary file as it goes.
}

QTreeWidget* TKXTraceFrame::CreateEventList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvEvents"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QString(), QStringLiteral("Event"), QStringLiteral("Time Stamp"), QStringLiteral("Elapsed      ")});
    list->setColumnWidth(ecImage, 20);
    list->setColumnWidth(ecEvent, 100);
    list->setColumnWidth(ecTimeStamp, 80);
    list->header()->setStretchLastSection(true);
    // Grid lines between the rows, as a report list draws them.
    list->setStyleSheet(QStringLiteral("QTreeWidget#lvEvents::item { border-bottom: 1px solid palette(midlight); }"));
    return list;
}

void TKXTraceFrame::MakeActions() {
    struct NamedAction {
        const char* name;
        const char* caption;
    };
    static constexpr NamedAction kActions[] = {
        {"actOpenTraceConnection", "Co&nnect"}, {"actConnSettings", "Connection &Settings"},
        {"actOpenTraceFile", "&Open..."}, {"actSave", "&Save"},   {"actClear", "Clear"},
        {"actPrinterSetup", "Printer &Setup"}, {"actExit", "E&xit"}, {"actPrint", "&Print"},
        {"actCopy", "&Copy"},             {"actPaste", "&Paste"}, {"actCopyFields", "Copy &Fields"},
        {"actHelp", "&Help"},             {"actClose", "&Close"}, {"actAbout", "A&bout"},
    };
    for (const NamedAction& named : kActions) {
        auto* action = new QAction(QString::fromLatin1(named.caption), this);
        action->setObjectName(QString::fromLatin1(named.name));
        addAction(action);
    }
    // Nothing received yet: nothing to save or clear; the first record makes both available.
    Action("actSave")->setEnabled(false);
    Action("actClear")->setEnabled(false);
    Action("actOpenTraceConnection")->setCheckable(true);
    connect(Action("actOpenTraceConnection"), &QAction::triggered, this, [this] { actOpenTraceConnectionExecute(); });
    connect(Action("actConnSettings"), &QAction::triggered, this, [this] { EditConnections(); });
    connect(Action("actOpenTraceFile"), &QAction::triggered, this, [this] { OpenTraceFile(); });
    connect(Action("actSave"), &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(Action("actClear"), &QAction::triggered, this, [this] { Clear(); });
    connect(Action("actPrinterSetup"), &QAction::triggered, this, [this] { ShowPrinterSetup(this); });
    connect(Action("actExit"), &QAction::triggered, this, [] { CloseMainWindow(); });
}

QAction* TKXTraceFrame::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TKXTraceFrame::SetEmulator(TOrvEmulator* emulator) {
    m_emulator = emulator;
    AttachTraceEmulator(m_model, m_view, emulator);
}

void TKXTraceFrame::SetEventList(QTreeWidget* list) {
    if (m_eventList) disconnect(m_eventList, nullptr, this, nullptr);
    m_eventList = list;
    if (!list) return;
    connect(list, &QTreeWidget::itemClicked, this, [this] { EventListClick(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { EventListClick(); });
}

// ------------------------------------------------------------------ event manager

void TKXTraceFrame::Subscribe(bool add) {
    using Handler = void (TKXTraceFrame::*)(const OrvEvSender&);
    const std::pair<int, Handler> kSubscriptions[] = {
        {kTraceRecordEvent, &TKXTraceFrame::TraceRecordArrived},
        {kTraceSelectEvent, &TKXTraceFrame::RecordSelected},
        {kTraceClearEvent, &TKXTraceFrame::OnClear},
    };
    TOrvEvMgr& events = GlobalEvMgr();
    for (const auto& [id, handler] : kSubscriptions) {
        if (add)
            events.AddEvent(nullptr, id, 0, true, OrvEvHandler(*this, handler));
        else
            events.RemoveEvent(id, OrvEvHandler(*this, handler));
    }
}

void TKXTraceFrame::TraceRecordArrived(const OrvEvSender& sender) {
    const auto* record = std::any_cast<std::span<const std::uint8_t>>(&sender);
    HandleRecord(record ? std::optional(*record) : std::nullopt);
}

void TKXTraceFrame::OnClear(const OrvEvSender&) { ClearAll(); }

// ------------------------------------------------------------------ trace server

void TKXTraceFrame::SetOrvProfiles(std::unique_ptr<TOrvProfiles> store) {
    m_profiles = std::move(store);
    LoadConnections();
}

void TKXTraceFrame::LoadConnections() {
    m_connections.clear();
    m_connectionMenu->clear();
    m_connectionMenu->addAction(QStringLiteral("&Settings"), this, [this] { EditConnections(); });
    if (m_profiles) {
        try {
            m_connections = m_profiles->GetItems(kTraceSection, kTraceConnectionType);
        } catch (const std::exception& e) {
            ShowMessage(kCaption, e.what());
        }
    }
    if (!m_connections.empty()) m_connectionMenu->addSeparator();
    for (const std::string& name : m_connections)
        m_connectionMenu->addAction(Latin1(name), this, [this, name] { ConnectionMenuClick(name); });
}

bool TKXTraceFrame::Connect(std::string name) {
    Disconnect();
    Clear();
    if (name.empty()) {
        if (m_connections.empty()) return false;
        name = m_profiles->GetCurrent(kTraceSection);
        if (std::find(m_connections.begin(), m_connections.end(), name) == m_connections.end()) name = m_connections.front();
    }
    if (name.empty() || !m_profiles) return false;
    m_connectionName = name;
    TraceConnection connection;
    try {
        connection = ReadConnection(*m_profiles, name);
    } catch (const std::exception&) {
        MessageBox(kCaption, TraceConnectFailedText(name), PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    Action("actOpenTraceConnection")->setEnabled(false);
    Action("actOpenTraceFile")->setEnabled(true);
    m_reader = std::make_unique<TTraceSocketRead>(connection.host, connection.port, static_cast<TraceReadListener&>(*this));
    return true;
}

void TKXTraceFrame::Disconnect() {
    if (!m_reader) return;
    // Destruction ends the reader without a further call, so the ending is handled here.
    m_reader.reset();
    csDisconnect();
}

void TKXTraceFrame::EditConnections() {
    if (!m_profiles) return;
    TDlgConn dialog(*m_profiles, this);
    dialog.exec();
    LoadConnections();
}

void TKXTraceFrame::actOpenTraceConnectionExecute() {
    if (m_reader) {
        Disconnect();
        return;
    }
    LoadConnections();
    if (!Connect()) ResetConnectionState();
}

void TKXTraceFrame::TraceConnected() { csConnect(); }

void TKXTraceFrame::csConnect() {
    m_connected = true;
    QAction* connectAction = Action("actOpenTraceConnection");
    connectAction->setEnabled(true);
    connectAction->setText(QStringLiteral("Disconnect"));
    connectAction->setChecked(true);
    Action("actOpenTraceFile")->setEnabled(false);
    m_sessionChosen = false;
    try {
        m_profiles->SetCurrent(kTraceSection, m_connectionName, kTraceConnectionType);
        m_profiles->Save();
    } catch (const std::exception& e) {
        ShowMessage(kCaption, e.what());
    }
    if (OnConnected) OnConnected();
}

void TKXTraceFrame::TraceMessageReceived(std::span<const std::uint8_t> message) {
    // A list while following: the server did not take the name (the trace went), so the
    // choice is asked again rather than the list being answered "OK" as a record.
    if (!m_sessionChosen || IsTraceSessionList(message)) {
        ChooseSession(message);
        return;
    }
    HandleRecord(message);
    if (m_reader) m_reader->Send("OK");
}

void TKXTraceFrame::ChooseSession(std::span<const std::uint8_t> message) {
    std::string name;
    try {
        TfSessionSel dialog(this);
        name = FillSessionSelection(dialog, message);
    } catch (const ETraceSessionList& e) {
        if (m_reader) m_reader->Stop();
        MessageBox(kCaption, e.what(), PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    m_sessionChosen = true;
    if (!m_reader) return;  // disconnected while the picker was open
    if (name.empty())
        m_reader->Stop();
    else
        m_reader->Send(name);
}

void TKXTraceFrame::TraceClosed(TraceCloseReason reason, const std::string&) {
    // The last call: the reader may go now.
    const std::unique_ptr<TTraceSocketRead> ended = std::move(m_reader);
    if (reason == TraceCloseReason::ConnectFailed) {
        ResetConnectionState();
        MessageBox(kCaption, TraceConnectFailedText(m_connectionName), PromptButtons::Ok, PromptIcon::Error);
        if (OnDisconnected) OnDisconnected();
        return;
    }
    csDisconnect();
}

void TKXTraceFrame::csDisconnect() {
    m_connected = false;
    ResetConnectionState();
    if (OnDisconnected) OnDisconnected();
}

void TKXTraceFrame::ResetConnectionState() {
    if (m_destroying) return;
    m_sessionChosen = false;
    QAction* connectAction = Action("actOpenTraceConnection");
    connectAction->setEnabled(true);
    Action("actOpenTraceFile")->setEnabled(true);
    Action("actCopyFields")->setEnabled(false);
    connectAction->setText(QStringLiteral("Connect"));
    connectAction->setChecked(false);
}

// ------------------------------------------------------------------ records

void TKXTraceFrame::HandleRecord(std::optional<std::span<const std::uint8_t>> record) {
    m_lastType = -1;
    m_fieldsShown = false;
    try {
        m_model.DecodeRecord(record);
    } catch (const std::exception& e) {
        ShowMessage(kCaption, e.what());
        return;
    }
    if (m_fieldsShown && !m_bulk) SetAidText(m_lastType);
}

void TKXTraceFrame::Clear() { m_model.ClearAll(); }

void TKXTraceFrame::ClearAll() {
    if (m_view) {
        m_view->ClearScreen();
        m_view->SetCursorPos(0);
    }
    Clear();
}

bool TKXTraceFrame::LoadTraceFile(const std::string& fileName) {
    m_lastWarning.clear();
    m_lastError.clear();
    TraceFileRecords file;
    if (!file.Open(fileName)) {
        m_lastError = file.Error();
        return false;
    }
    // The first record decides whether this is a trace at all; an empty file is a trace of nothing yet.
    std::vector<std::uint8_t> record;
    const bool any = file.Next(record);
    if (any) {
        try {
            ReadTraceRecord(record);
        } catch (const std::exception&) {
            m_lastError = "not a trace file: its first record does not read as a trace record";
        }
    } else if (file.Refused()) {
        m_lastError = "not a trace file: its first record's length is beyond any record's";
    } else if (file.Cut()) {
        m_lastError = "not a trace file: its first record is cut short";
    }
    if (!m_lastError.empty()) return false;
    Clear();
    m_fileName = fileName;
    // The screens go through a view without a widget; the snapshot shows the last one after.
    std::unique_ptr<TraceFieldsView> fields;
    if (m_view) {
        fields = std::make_unique<TraceFieldsView>(m_view->Cols(), m_view->Rows());
        m_model.SetView(fields.get());
    }
    m_bulk = true;
    std::size_t records = 0;
    for (bool more = any; more; more = file.Next(record)) {
        HandleRecord(std::span<const std::uint8_t>(record));
        ++records;
    }
    if (file.Refused() || file.Cut()) {
        m_lastWarning = Format("only its first %zu records read: the next one %s", records,
                               file.Cut() ? "is cut short" : "has a length beyond any record's");
    }
    m_model.SetView(m_view.get());
    EndBulk();
    return true;
}

void TKXTraceFrame::EndBulk() {
    m_bulk = false;
    const TraceTreeNode* shown = nullptr;
    for (const TraceTreeNode* node : m_model.AllNodes()) {
        if ((node->Type == trScreen || node->Type == trInput) && node->Data) shown = node;
    }
    m_tv->setUpdatesEnabled(false);
    m_tv->addTopLevelItems(m_bulkRoots);
    m_tv->expandAll();
    m_tv->setUpdatesEnabled(true);
    m_bulkRoots.clear();
    if (m_eventList) {
        m_eventList->setUpdatesEnabled(false);
        m_eventList->addTopLevelItems(m_bulkEvents);
        if (!m_bulkEvents.isEmpty()) m_eventList->setCurrentItem(m_bulkEvents.back());
        m_eventList->setUpdatesEnabled(true);
        if (!m_bulkEvents.isEmpty()) m_eventList->scrollToItem(m_bulkEvents.back());
    }
    m_bulkEvents.clear();
    if (m_bulkSelected) SelectItem(*m_bulkSelected);
    m_bulkSelected = nullptr;
    if (shown) ShowScreen(shown->Type, shown->Data);
}

void TKXTraceFrame::ShowScreen(std::int32_t type, const TraceBytes& data) {
    if (!data) return;
    m_model.ShowFieldStream(*data);
    SetAidText(type);
}

QTreeWidgetItem* TKXTraceFrame::ItemOf(const TraceTreeNode* node) const {
    const auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

QIcon TKXTraceFrame::Image(std::int32_t type) const {
    return type >= 0 && type < kTraceRecordImages ? m_images[static_cast<std::size_t>(type)] : QIcon();
}

void TKXTraceFrame::SetAidText(std::int32_t type) {
    if (!m_emulator) return;
    m_emulator->Grid().GetFields()->SetAidText(type == trInput ? "ENTER" : "");
}

// ------------------------------------------------------------------ model listener

void TKXTraceFrame::NodeAdded(const TraceTreeNode& node) {
    m_lastType = node.Type;
    auto* item = new QTreeWidgetItem;
    item->setText(0, Latin1(node.Text));
    item->setIcon(0, Image(node.Type));
    item->setData(0, kNodeRole, AddressData(&node));
    m_items[&node] = item;
    const auto parent = m_items.find(node.Parent);
    if (node.Parent && parent != m_items.end()) {
        parent->second->addChild(item);
        if (!m_bulk) parent->second->setExpanded(true);
    } else if (m_bulk) {
        m_bulkRoots.append(item);
    } else {
        m_tv->addTopLevelItem(item);
    }
    if (!IsListed(node.Type) || !m_eventList) return;
    QTreeWidgetItem* row = AddEventItem(node);
    if (m_bulk) {
        m_bulkEvents.append(row);
        return;
    }
    m_eventList->setUpdatesEnabled(false);
    m_eventList->addTopLevelItem(row);
    m_eventList->setCurrentItem(row);
    m_eventList->setUpdatesEnabled(true);
    m_eventList->scrollToItem(row);
}

QTreeWidgetItem* TKXTraceFrame::AddEventItem(const TraceTreeNode& node) {
    const TraceTimeStamp now = m_model.LastRecordTime();
    const TraceTimeStamp before = m_model.PreviousRecordTime();
    const LocalTime time = FromTraceTimeStamp(now);
    const std::int64_t since = before == TraceTimeStamp{} ? 0 : Milliseconds(now) - Milliseconds(before);
    auto* row = new QTreeWidgetItem;
    row->setIcon(ecImage, Image(node.Type));
    row->setData(ecImage, kNodeRole, AddressData(&node));
    row->setText(ecEvent, Latin1(node.Text));
    row->setText(ecTimeStamp,
                 Latin1(Format("%02d:%02d:%02d,%.3d ms.", time.hour, time.minute, time.second, time.millisecond)));
    row->setText(ecElapsed, Latin1(Format("%3d ms.", static_cast<int>(since))));
    m_listItems[&node] = row;
    return row;
}

void TKXTraceFrame::NodeTextChanged(const TraceTreeNode& node) {
    if (const auto found = m_items.find(&node); found != m_items.end()) found->second->setText(0, Latin1(node.Text));
}

void TKXTraceFrame::NodeSelected(const TraceTreeNode& node) {
    if (m_bulk) {
        m_bulkSelected = &node;
        return;
    }
    SelectItem(node);
}

void TKXTraceFrame::SelectItem(const TraceTreeNode& node) {
    const auto found = m_items.find(&node);
    if (found == m_items.end() || m_tv->currentItem() == found->second) return;
    m_tv->setCurrentItem(found->second);
    m_tv->scrollToItem(found->second);
}

void TKXTraceFrame::TreeCleared() {
    m_items.clear();
    m_listItems.clear();
    qDeleteAll(m_bulkRoots);
    qDeleteAll(m_bulkEvents);
    m_bulkRoots.clear();
    m_bulkEvents.clear();
    m_bulkSelected = nullptr;
    m_tv->clear();
    if (m_eventList) m_eventList->clear();
}

void TKXTraceFrame::ActionsChanged(bool enabled) {
    Action("actSave")->setEnabled(enabled);
    Action("actClear")->setEnabled(enabled);
}

void TKXTraceFrame::FieldsShown() {
    m_fieldsShown = true;
    Action("actCopyFields")->setEnabled(true);
}

// ------------------------------------------------------------------ selecting

void TKXTraceFrame::Publish(std::int32_t type, const TraceBytes& data) {
    // The handlers may clear the tree; the data stays with the message.
    const TTraceData message{type, data};
    GlobalEvMgr().FireEvent(&message, kTraceSelectEvent);
}

void TKXTraceFrame::tvClick() {
    const TraceTreeNode* node = NodeOf(m_tv->currentItem(), 0);
    if (!node || !node->Data) return;
    const TraceBytes data = node->Data;
    Publish(node->Type, data);
    SyncListSelection(data);
    m_tv->setFocus();
}

void TKXTraceFrame::EventListClick() {
    if (!m_eventList) return;
    const TraceTreeNode* node = NodeOf(m_eventList->currentItem(), ecImage);
    if (!node || !m_listItems.contains(node) || !node->Data) return;
    Publish(node->Type, node->Data);
    m_eventList->setFocus();
}

void TKXTraceFrame::SyncListSelection(const TraceBytes& data) {
    if (!m_eventList || !data) return;
    for (const auto& [node, row] : m_listItems) {
        if (node->Data != data) continue;
        if (m_eventList->currentItem() != row) m_eventList->setCurrentItem(row);
        m_eventList->scrollToItem(row);
        return;
    }
}

void TKXTraceFrame::RecordSelected(const OrvEvSender& sender) {
    const auto* data = std::any_cast<const TTraceData*>(&sender);
    if (!data || !*data || !(*data)->Data) return;
    const TTraceData& selected = **data;
    m_model.SelectRecord(selected.Type, selected.Data);
    if (selected.Type == trScreen || selected.Type == trInput) SetAidText(selected.Type);
    SyncListSelection(selected.Data);
}

// ------------------------------------------------------------------ files and actions

bool TKXTraceFrame::ChooseTraceFile(std::string& fileName) {
    if (!PromptFileName(FileDialogKind::Open, "HST", TBuilderTraceFrame::kFileFilter, GetDefaultPath(), fileName)) return false;
    SetDefaultPath(std::filesystem::path(fileName).parent_path().string());
    return true;
}

void TKXTraceFrame::ShowOpenError(const std::string& fileName) const {
    ShowMessage(kCaption, Format("Cannot open %s: %s", fileName.c_str(), m_lastError.c_str()));
}

bool TKXTraceFrame::OpenTraceFile() {
    std::string fileName;
    if (!ChooseTraceFile(fileName)) return false;
    if (LoadTraceFile(fileName)) return true;
    ShowOpenError(fileName);
    return false;
}

bool TKXTraceFrame::SaveTraceTo(const std::string& fileName) {
    if (!m_model.HasTempFile()) return WriteFileAtomically(fileName, {}) == 0;
    return m_model.SaveTo(fileName);
}

void TKXTraceFrame::actSaveExecute() {
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Save, "HST", TBuilderTraceFrame::kFileFilter, {}, fileName)) return;
    if (std::filesystem::path(fileName).extension().empty()) fileName += ".hst";
    if (!SaveTraceTo(fileName)) ShowMessage(kCaption, "The trace could not be written to " + fileName + ".");
}

std::string TKXTraceFrame::GetDefaultPath() const {
    if (DefaultPathKey.empty()) return {};
    const auto bytes = UserRegistry::Default().ReadBinary(DefaultPathKey, kDefaultPathValue);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void TKXTraceFrame::SetDefaultPath(const std::string& folder) {
    if (DefaultPathKey.empty()) return;
    try {
        UserRegistry::Default().WriteBinary(DefaultPathKey, kDefaultPathValue,
                                            std::span(reinterpret_cast<const std::uint8_t*>(folder.data()), folder.size()));
    } catch (const std::exception&) {
        // The folder is only where the next dialog starts.
    }
}

// ------------------------------------------------------------------ layout

void TKXTraceFrame::LoadLayout() {
    m_layout = ReadTracePlacement().value_or(TracePlacement{});
    if (m_layout.Extra1 == 0 || m_layout.Extra2 == 0) {
        m_layout.Extra1 = m_layout.Left + m_layout.Width - kExtraOffset;
        m_layout.Extra2 = m_layout.Top;
    }
}

void TKXTraceFrame::SaveLayout() {
    m_layout.Left = x();
    m_layout.Top = y();
    m_layout.Width = width();
    m_layout.Height = height();
    WriteTracePlacement(m_layout);
}

}  // namespace orv
