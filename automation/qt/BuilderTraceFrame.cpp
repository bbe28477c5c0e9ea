/*
 * Turns trace records from the global event manager into a tree of nodes, fills optional event,
 * screen and field lists, and shows selected records in an attached emulator. A record goes from
 * OnRecord into the model, which calls back through the listener methods to add or change items. A
 * click goes the other way: tvClick fires a select event, and the frame's own OnSelect handler
 * hands the data back to the model. Items carry node addresses and m_items maps nodes to items, so
 * both must be emptied together. Window placement and saved connections are kept outside the
 * frame, in the user registry and the Traces.orp store.
 */
#include "automation/qt/BuilderTraceFrame.h"

#include "automation/OrvTrace.h"
#include "emulator/qt/OrvCustomEmulator.h"
#include "engine/session/OrvComApi.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/CompoundStorage.h"
#include "platform/Filer.h"
#include "platform/StorageMode.h"
#include "platform/Format.h"
#include "platform/Prompter.h"
#include "platform/UserRegistry.h"
#include "platform/qt/Latin1.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace orv {

namespace {

// First integer of the stored placement block; a block that starts with another number is rejected
// whole.
constexpr int kPlacementMarker = 257;
constexpr int kExtraOffset = 125;  // the second column of the stored placement sits left of the right edge
// Used for tree items and for the items of the event and screen lists, so an address is read back
// with the same role it was stored under.
constexpr int kNodeRole = Qt::UserRole + 1;

std::string TracesFileName() { return UserRegistry::ConfigFolder() + "/Traces.orp"; }

// The store keeps an entry only in a file that exists; the first one kept makes it.
void EnsureStoreFile() {
    // Returns early when the storage is already there, so existing entries survive. STGM_CREATE
    // would replace an existing file, which is why the exists() test must stay ahead of
    // CreateFile.
    const std::string fileName = TracesFileName();
    if (CompoundStorage::IsStorageFile(fileName) == S_OK) return;
    std::error_code ignored;
    std::filesystem::create_directories(UserRegistry::ConfigFolder(), ignored);
    if (std::filesystem::exists(fileName, ignored)) return;  // another kind of file is never replaced
    std::unique_ptr<CompoundStorage> storage;
    CompoundStorage::CreateFile(fileName, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, storage);
}

// Puts date and time on one scale so that two stamps can be subtracted across midnight. Day 2 at
// 500 ms gives 2 * 86400000 + 500 = 172800500. The 64-bit factor matters because 25 days of
// milliseconds already exceed a 32-bit int.
std::int64_t Milliseconds(TraceTimeStamp stamp) { return std::int64_t{stamp.date} * 86400000 + stamp.time; }

// Trace texts are 8-bit, as the records carry them.
// The lists' items name the node or screen record they show by its address.
QVariant AddressData(const void* object) {
    // The variant holds a bare number: it neither owns the object nor notices its end. Whoever
    // clears the objects must clear the items too, or check the address before following it.
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(object)));
}

// The stored number has no type, so T must be the type whose address was stored. An item without
// data under the role yields 0 and therefore a null pointer.
template <class T>
const T* FromAddressData(const QVariant& data) {
    return reinterpret_cast<const T*>(static_cast<std::uintptr_t>(data.value<qulonglong>()));
}

}  // namespace

// One small picture a record type: a coloured square with the type's letter.
QIcon TraceRecordImage(int type) {
    // kTraceRecordImages, the size of kLooks and the size of m_images in the frame are all 14 and
    // have to change together; this test is what keeps the index into kLooks in range.
    if (type < 0 || type >= kTraceRecordImages) return {};
    struct Look {
        QColor color;
        char letter;
    };
    static const Look kLooks[14] = {
        {QColor(90, 90, 90), 'T'},    {QColor(90, 90, 90), 'T'},   {QColor(40, 110, 200), 'P'},
        {QColor(40, 110, 200), 'p'},  {QColor(210, 140, 20), 'W'}, {QColor(210, 140, 20), 'w'},
        {QColor(120, 120, 120), 'T'}, {QColor(120, 120, 120), 'T'}, {QColor(30, 150, 80), 'E'},
        {QColor(20, 120, 170), 'S'},  {QColor(200, 60, 60), 'I'},  {QColor(60, 60, 160), 'H'},
        {QColor(100, 100, 160), 'C'}, {QColor(170, 40, 140), 'A'},
    };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kLooks[type].color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    // The size is in pixels, not points, so the letter fits the 16 by 16 square whatever the
    // screen's resolution.
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(kLooks[type].letter)));
    return QIcon(pixmap);
}

// Size and shown fields are taken from the emulator's grid, while loading, marking, the cursor and
// paint suspension go through the emulator itself.
TraceEmulatorView::TraceEmulatorView(TOrvCustomEmulator& emulator) : m_emulator(emulator) {}
int TraceEmulatorView::Cols() const { return m_emulator.Grid().Cols(); }
int TraceEmulatorView::Rows() const { return m_emulator.Grid().Rows(); }
void TraceEmulatorView::SetCols(int cols) { m_emulator.Grid().SetCols(cols); }
void TraceEmulatorView::SetRows(int rows) { m_emulator.Grid().SetRows(rows); }
void TraceEmulatorView::SetPaintSuspended(bool on) { m_emulator.SetPaintSuspended(on); }
void TraceEmulatorView::LoadFields(const THostFields& fields) { m_emulator.LoadFields(&fields); }
std::shared_ptr<THostFields> TraceEmulatorView::ShownFields() const { return m_emulator.Grid().GetFields(); }
void TraceEmulatorView::SetCursorPos(int offset) { m_emulator.SetCursorPos(offset); }
void TraceEmulatorView::MarkFields() { m_emulator.MarkFields(); }
void TraceEmulatorView::ClearScreen() {
    m_emulator.LoadFields(nullptr);
    m_emulator.MarkFields();
}

void ShowPrinterSetup(QWidget* parent) {
    QPrinter printer;
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

void CloseMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(widget)) {
            // close() only asks: the window's close event can still refuse. The return leaves any
            // further main windows alone.
            main->close();
            return;
        }
    }
}

std::optional<TracePlacement> ReadTracePlacement() {
    // The integers must be read in exactly the order WriteTracePlacement writes them, since the
    // block carries no field names. A missing value and one that cannot be read both come back as
    // nullopt, so callers have a single failure case.
    const auto bytes = UserRegistry::Default().ReadBinary(TBuilderTraceFrame::kRegistryKey, TBuilderTraceFrame::kRegistryValue);
    if (!bytes) return std::nullopt;
    try {
        FilerReader reader(*bytes);
        if (reader.ReadInteger() != kPlacementMarker) return std::nullopt;
        TracePlacement placement;
        placement.Left = reader.ReadInteger();
        placement.Top = reader.ReadInteger();
        // The block stores edges, not sizes, so Left and Top must be read first. A stored 100, 50,
        // 900, 650 becomes Left 100, Top 50, Width 900 - 100 = 800 and Height 650 - 50 = 600.
        placement.Width = reader.ReadInteger() - placement.Left;
        placement.Height = reader.ReadInteger() - placement.Top;
        // Skips the integer written as 0; without this read the two extras would each be taken
        // from the wrong place.
        reader.ReadInteger();
        placement.Extra1 = reader.ReadInteger();
        placement.Extra2 = reader.ReadInteger();
        // The product is 0 when either extra is 0, and then both are replaced. With Left 100, Top
        // 50 and Width 800 they become 100 + 800 - 125 = 775 and 50.
        if (placement.Extra1 * placement.Extra2 == 0) {
            placement.Extra1 = placement.Left + placement.Width - kExtraOffset;
            placement.Extra2 = placement.Top;
        }
        return placement;
    } catch (const EReadError&) {
        return std::nullopt;  // a value of another form: the frame keeps its own place
    }
}

void WriteTracePlacement(const TracePlacement& placement) {
    FilerWriter writer;
    writer.WriteInteger(kPlacementMarker);
    writer.WriteInteger(placement.Left);
    writer.WriteInteger(placement.Top);
    // Width and Height are turned back into right and bottom edges, the reverse of the subtraction
    // in ReadTracePlacement.
    writer.WriteInteger(placement.Left + placement.Width);
    writer.WriteInteger(placement.Top + placement.Height);
    writer.WriteInteger(0);
    writer.WriteInteger(placement.Extra1);
    writer.WriteInteger(placement.Extra2);
    try {
        UserRegistry::Default().WriteBinary(TBuilderTraceFrame::kRegistryKey, TBuilderTraceFrame::kRegistryValue, writer.Bytes());
    } catch (const std::exception&) {
        // A placement that cannot be kept costs only the place of the next window.
    }
}

// The model gets the frame as its listener while the frame is still being built, so the widgets
// and actions its callbacks use have to exist before Subscribe lets records in.
TBuilderTraceFrame::TBuilderTraceFrame(QWidget* parent)
    : QFrame(parent), m_model(this), m_profiles(std::make_unique<TOrvProfiles>()) {
    setObjectName(QStringLiteral("BuilderTraceFrame"));
    for (int type = 0; type < static_cast<int>(m_images.size()); ++type) m_images[static_cast<std::size_t>(type)] = TraceRecordImage(type);
    m_tv = new QTreeWidget(this);
    m_tv->setObjectName(QStringLiteral("tv"));
    m_tv->setHeaderHidden(true);
    m_tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tv->setRootIsDecorated(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Creates m_toolBar, so it must run before the tool bar is added to the layout.
    MakeActions();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tv, 1);
    connect(m_tv, &QTreeWidget::itemClicked, this, [this] { tvClick(); });
    connect(m_tv, &QTreeWidget::itemDoubleClicked, this, [this] { tvDblClick(); });

    // The type, key and file name are set up once here; the menu and the open dialog later use
    // m_profiles without setting them again.
    m_profiles->SetStreamingType(TStreamingType::stOLEDOC);
    m_profiles->SetKey("Default");
    m_profiles->SetFileName(TracesFileName());
    // From here on events can reach the frame. ActionsChanged, for one, follows the result of
    // Action() without a null test, so this must stay after MakeActions.
    Subscribe(true);
    LoadPlacement();
}

TBuilderTraceFrame::~TBuilderTraceFrame() {
    // Unsubscribing comes first so that no event reaches a frame that is being taken apart. The
    // model's view is then cleared because m_view is declared after m_model and so is destroyed
    // before it, which would leave the model with a dangling pointer.
    Subscribe(false);
    m_model.SetView(nullptr);
}

void TBuilderTraceFrame::MakeActions() {
    // The tool bar is kept hidden, as the frame has always had it; its actions stay reachable.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar3"));
    m_toolBar->setVisible(false);
    m_connections = new QMenu(this);
    m_connections->setObjectName(QStringLiteral("pmConnections"));
    struct NamedAction {
        const char* name;
        const char* caption;
    };
    static constexpr NamedAction kActions[] = {
        {"actOpenTraceConnection", "Co&nnect"}, {"actOpenTraceFile", "&Open..."},
        {"actSave", "&Save"},                   {"actClear", "Clear"},
        {"actPrinterSetup", "Printer &Setup"},  {"actExit", "E&xit"},
        {"actClose", "&Close"},                 {"actConnSettings", "Connection &Settings"},
        {"actCopy", "&Copy"},                   {"actPaste", "&Paste"},
        {"actCopyFields", "Copy &Fields"},      {"actPrint", "&Print"},
        {"actHelp", "&Help"},                   {"actAbout", "A&bout"},
        {"actScreenSettings", "Screen Settings"},
    };
    for (const NamedAction& named : kActions) {
        // The frame is the parent because Action() searches only its direct children, and the
        // object name set next is the key it searches by.
        auto* action = new QAction(QString::fromUtf8(named.caption), this);
        action->setObjectName(QString::fromUtf8(named.name));
        addAction(action);
    }
    // Nothing received yet: nothing to save or clear.
    Action("actSave")->setEnabled(false);
    Action("actClear")->setEnabled(false);
    connect(Action("actOpenTraceConnection"), &QAction::triggered, this, [this] { FillConnectionsMenu(); });
    connect(Action("actOpenTraceFile"), &QAction::triggered, this, [this] { actOpenTraceFileExecute(); });
    connect(Action("actSave"), &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(Action("actClear"), &QAction::triggered, this, [this] { m_model.ClearAll(); });
    connect(Action("actPrinterSetup"), &QAction::triggered, this, [this] { actPrinterSetupExecute(); });
    connect(Action("actExit"), &QAction::triggered, this, [this] { actExitExecute(); });

    // This local variable hides QObject::connect for the rest of the method, so signal connections
    // have to be made above it.
    auto* connect = new QToolButton(m_toolBar);
    connect->setObjectName(QStringLiteral("tbConnect"));
    connect->setDefaultAction(Action("actOpenTraceConnection"));
    connect->setMenu(m_connections);
    connect->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolBar->addWidget(connect);
    const std::pair<const char*, const char*> kButtons[] = {
        {"tbOpenFile", "actOpenTraceFile"}, {"tbSaveFile", "actSave"}, {"tbDelete", "actClear"}};
    for (const auto& [button, action] : kButtons) {
        m_toolBar->addAction(Action(action));
        // The tool bar creates the button itself when the action is added, so widgetForAction
        // finds it only after addAction.
        m_toolBar->widgetForAction(Action(action))->setObjectName(QString::fromUtf8(button));
    }
}

// Null for a name that no action bears. The callers here use the result unchecked, so a name they
// pass must match an entry of kActions letter for letter.
QAction* TBuilderTraceFrame::Action(const char* name) const {
    return findChild<QAction*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

void AttachTraceEmulator(TraceViewModel& model, std::unique_ptr<TraceEmulatorView>& view,
                         TOrvCustomEmulator* emulator) {
    // The model lets go of the old view before reset() destroys it; in the other order it would
    // briefly point at a freed object. With a null emulator the model is simply left without a
    // view.
    model.SetView(nullptr);
    view.reset();
    if (!emulator) return;
    view = std::make_unique<TraceEmulatorView>(*emulator);
    model.SetView(view.get());
}

void TBuilderTraceFrame::SetEmulator(TOrvCustomEmulator* emulator) {
    // Kept beside the view because FillFieldList reads the emulator's grid directly.
    m_emulator = emulator;
    AttachTraceEmulator(m_model, m_view, emulator);
}

void TBuilderTraceFrame::SetStatusBar(QStatusBar* bar) {
    m_statusBar = bar;
    if (bar) bar->showMessage(QStringLiteral("No connected"));
}

// ------------------------------------------------------------------ event manager

void TBuilderTraceFrame::Subscribe(bool add) {
    using Handler = void (TBuilderTraceFrame::*)(const OrvEvSender&);
    // One table serves both adding and removing, so an id added here is also removed in the
    // destructor. The ids paired with OnNothing are subscribed to but cause no action.
    const std::pair<int, Handler> kSubscriptions[] = {
        {kTraceRecordEvent, &TBuilderTraceFrame::OnRecord},   {kTraceSelectEvent, &TBuilderTraceFrame::OnSelect},
        {kTraceClearEvent, &TBuilderTraceFrame::OnClear},     {kTraceFrontEvent, &TBuilderTraceFrame::OnFront},
        {kTraceScreenListEvent, &TBuilderTraceFrame::OnScreenList},
        {kTraceDblClickEvent, &TBuilderTraceFrame::OnNothing}, {0x2012, &TBuilderTraceFrame::OnNothing},
        {0x2014, &TBuilderTraceFrame::OnNothing},             {0x2022, &TBuilderTraceFrame::OnNothing},
        {0x11, &TBuilderTraceFrame::OnNothing},               {0x12, &TBuilderTraceFrame::OnNothing},
        {0x13, &TBuilderTraceFrame::OnNothing},
    };
    TOrvEvMgr& events = GlobalEvMgr();
    for (const auto& [id, handler] : kSubscriptions) {
        if (add) {
            events.AddEvent(nullptr, id, 0, true, OrvEvHandler(*this, handler));
        } else {
            // Removal builds the handler anew from the same object and method that were used to
            // add it.
            events.RemoveEvent(id, OrvEvHandler(*this, handler));
        }
    }
}

void TBuilderTraceFrame::OnRecord(const OrvEvSender& sender) {
    // The pointer form of any_cast gives null instead of throwing when the sender holds another
    // type or nothing. The model then receives nullopt, which stands for a new connection.
    const auto* record = std::any_cast<std::span<const std::uint8_t>>(&sender);
    m_model.DecodeRecord(record ? std::optional(*record) : std::nullopt);
}

void TBuilderTraceFrame::OnSelect(const OrvEvSender& sender) {
    // Fired before the sender is looked at, so listeners hear of the selection ahead of any change
    // to the screen.
    GlobalEvMgr().FireEvent(this, kTraceBeforeSelectEvent);
    const auto* data = std::any_cast<const TTraceData*>(&sender);
    if (data && *data) {
        m_model.SelectRecord((*data)->Type, (*data)->Data);
        return;
    }
    // Without data in the sender, the tree's current item is used. tvClick fires the same event
    // again, this time with data, so the nested call takes the branch above and the recursion ends
    // there. If the current node has no data, nothing further happens.
    tvClick();
}

void TBuilderTraceFrame::OnClear(const OrvEvSender&) {
    // The emulator's screen is cleared here as well as the model's records, but only when an
    // emulator is attached.
    if (m_view) {
        m_view->ClearScreen();
        m_view->SetCursorPos(0);
    }
    m_model.ClearAll();
}

void TBuilderTraceFrame::OnFront(const OrvEvSender&) {
    if (m_statusBar) m_statusBar->hide();
    // window() is the top-level window holding the frame, so the host comes forward. It is shown
    // first because raising and activating have an effect only on a visible window.
    window()->show();
    window()->raise();
    window()->activateWindow();
}

void TBuilderTraceFrame::OnScreenList(const OrvEvSender&) {
    if (!m_screenList) return;
    m_screenList->clear();
    int number = 0;
    for (const TraceBytes& screen : m_model.ScreenRecords()) {
        auto* item = new QListWidgetItem(QStringLiteral("Screen %1").arg(++number), m_screenList);
        // The item stores the address of the model's own record and does not keep that record
        // alive; TreeCleared empties this list for that reason.
        item->setData(kNodeRole, AddressData(screen.get()));
    }
}

void TBuilderTraceFrame::OnNothing(const OrvEvSender&) {}

// ------------------------------------------------------------------ tree

const TraceTreeNode* TBuilderTraceFrame::NodeOf(const QTreeWidgetItem* item) const {
    // Null for a null item, and also for an item that carries no address.
    if (!item) return nullptr;
    return FromAddressData<TraceTreeNode>(item->data(0, kNodeRole));
}

QTreeWidgetItem* TBuilderTraceFrame::ItemOf(const TraceTreeNode* node) const {
    // Only the address is compared and the node is never followed, so this can also test whether a
    // remembered address still belongs to the tree. A null node is not in the map and gives null.
    const auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

void TBuilderTraceFrame::tvClick() {
    const TraceTreeNode* node = NodeOf(m_tv->currentItem());
    // Nodes without data publish nothing; they only group others or carry text.
    if (!node || !node->Data) return;
    const TTraceData data{node->Type, node->Data};
    const TraceBytes bytes = node->Data;  // the handlers may clear the tree
    // The select event reaches the frame's own OnSelect as well as outside listeners, so the
    // record is on display before the stream event goes out. The address of data is valid only
    // during the call.
    GlobalEvMgr().FireEvent(&data, kTraceSelectEvent);
    GlobalEvMgr().FireEvent(bytes, kTraceStreamEvent);
}

void TBuilderTraceFrame::tvDblClick() { GlobalEvMgr().FireEvent(this, kTraceDblClickEvent); }

void TBuilderTraceFrame::NodeAdded(const TraceTreeNode& node) {
    // A node whose parent is null or has no item becomes a top-level item, so a parent must be
    // reported before its children to get the nesting right.
    QTreeWidgetItem* parent = ItemOf(node.Parent);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tv);
    item->setText(0, Latin1(node.Text));
    if (node.Type >= 0 && node.Type < static_cast<int>(m_images.size())) item->setIcon(0, m_images[static_cast<std::size_t>(node.Type)]);
    item->setData(0, kNodeRole, AddressData(&node));
    // Entered before AddEventLine runs, so that a later click on the event line finds the node
    // through ItemOf.
    m_items[&node] = item;
    if (parent) parent->setExpanded(true);
    AddEventLine(node);
}

void TBuilderTraceFrame::NodeTextChanged(const TraceTreeNode& node) {
    if (QTreeWidgetItem* item = ItemOf(&node)) {
        item->setText(0, Latin1(node.Text));
    }
}

void TBuilderTraceFrame::NodeSelected(const TraceTreeNode& node) {
    QTreeWidgetItem* item = ItemOf(&node);
    // Stops when the item is already current, which avoids scrolling the tree under the user's own
    // click. Setting the current item in code does not emit itemClicked, so no further select
    // event follows.
    if (!item || m_tv->currentItem() == item) return;
    m_tv->setCurrentItem(item);
    m_tv->scrollToItem(item);
}

void TBuilderTraceFrame::TreeCleared() {
    // The map goes first because clear() deletes the items it points to. The event and screen
    // lists hold addresses of nodes and records, so they must be emptied in the same step.
    m_items.clear();
    m_tv->clear();
    if (m_eventList) m_eventList->clear();
    if (m_screenList) m_screenList->clear();
    if (m_fieldList) m_fieldList->clear();
}

void TBuilderTraceFrame::ActionsChanged(bool enabled) {
    Action("actSave")->setEnabled(enabled);
    Action("actClear")->setEnabled(enabled);
}

void TBuilderTraceFrame::FieldsShown() {
    Action("actCopyFields")->setEnabled(true);
    FillFieldList();
}

// ------------------------------------------------------------------ optional views

void TBuilderTraceFrame::AddEventLine(const TraceTreeNode& node) {
    // Only types from trEvent to trInput, both included, get a line; other nodes appear in the
    // tree alone.
    if (!m_eventList || node.Type < trEvent || node.Type > trInput) return;
    const TraceTimeStamp now = m_model.LastRecordTime();
    const LocalTime time = FromTraceTimeStamp(now);
    // A default stamp means there was no earlier record, so the first line shows 0 rather than the
    // whole span since the start of the date count.
    const std::int64_t since = m_model.PreviousRecordTime() == TraceTimeStamp{} ? 0
                                                                                : Milliseconds(now) - Milliseconds(m_model.PreviousRecordTime());
    // A record at 10:00:05,250 that follows one at 10:00:05,100 gives "10:00:05,250 ms. 150 ms. "
    // and then the node's text. A gap of 7 ms is padded with blanks to three places.
    const std::string line = Format("%02d:%02d:%02d,%.3d ms. %3d ms. ", time.hour, time.minute, time.second,
                                    time.millisecond, static_cast<int>(since)) +
                             node.Text;
    auto* item = new QListWidgetItem(Latin1(line), m_eventList);
    item->setData(kNodeRole, AddressData(&node));
    // The list belongs to the host and is connected on its first line. The flag is kept on the
    // list itself, so each new line does not add another connection and one click does not fire
    // several selections.
    if (!m_eventList->property("orvConnected").toBool()) {
        m_eventList->setProperty("orvConnected", true);
        connect(m_eventList, &QListWidget::itemClicked, this, [this] { ListViewEventsClick(); });
    }
}

void TBuilderTraceFrame::ListViewEventsClick() {
    const QListWidgetItem* item = m_eventList ? m_eventList->currentItem() : nullptr;
    if (!item) return;
    const auto* node = FromAddressData<TraceTreeNode>(item->data(kNodeRole));
    // ItemOf looks the address up in the map before the node is followed, so the order of the two
    // tests matters: an address no longer in the tree is dropped without being read.
    if (!ItemOf(node) || !node->Data) return;
    const TTraceData data{node->Type, node->Data};
    GlobalEvMgr().FireEvent(&data, kTraceSelectEvent);
}

void TBuilderTraceFrame::FillFieldList() {
    if (!m_fieldList || !m_emulator) return;
    m_fieldList->clear();
    // Each line repeats the position as a label and as plain numbers: a field at row 3, column 10,
    // of length 8 reads "R3C10 3 10 8 " followed by its data.
    for (const FieldPtr& field : m_emulator->Grid().GetFields()->Snapshot()) {
        const int row = field->Row(), col = field->Col();
        m_fieldList->addItem(Latin1(Format("R%dC%d %d %d %d ", row, col, row, col, field->Len()) + field->GetData()));
    }
}

// ------------------------------------------------------------------ actions

void TBuilderTraceFrame::FillConnectionsMenu() {
    // The menu is rebuilt from the store on each call, so names added or removed since the last
    // time are picked up. Clearing also deletes the old entries together with their connections.
    m_connections->clear();
    // The entry only forwards to actConnSettings, which stays the one action to connect to or
    // disable.
    m_connections->addAction(QStringLiteral("&Settings"), Action("actConnSettings"), &QAction::trigger);
    std::vector<std::string> names;
    try {
        names = m_profiles->GetItems("Connections");
    } catch (const std::exception&) {
        names.clear();  // a store that does not read lists nothing
    }
    if (names.empty()) return;
    m_connections->addSeparator();
    for (const std::string& name : names) {
        QAction* item = m_connections->addAction(Latin1(name));
        connect(item, &QAction::triggered, this, [this, item] {
            std::string caption = item->text().toLatin1().toStdString();
            // Removes the first mnemonic mark, so a caption "&Host" is remembered as "Host".
            if (const auto amp = caption.find('&'); amp != std::string::npos) caption.erase(amp, 1);
            m_selectedConnection = caption;
        });
    }
}

void TBuilderTraceFrame::actOpenTraceFileExecute() {
    std::string folder;
    try {
        // If the store cannot be read, the folder stays empty and the dialog still opens.
        folder = m_profiles->GetCurrent("DefaultDir");
    } catch (const std::exception&) {
        folder.clear();
    }
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Open, "HST", kFileFilter, folder, fileName)) return;
    try {
        EnsureStoreFile();
        m_profiles->SetCurrent("DefaultDir", std::filesystem::path(fileName).parent_path().string());
    } catch (const std::exception&) {
        // The folder is only a convenience for the next dialog.
    }
}

void TBuilderTraceFrame::actSaveExecute() {
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Save, "HST", kFileFilter, {}, fileName)) return;
    if (!SaveTraceTo(fileName)) ShowMessage("Trace Viewer", "The trace could not be written to " + fileName + ".");
}

bool TBuilderTraceFrame::SaveTraceTo(const std::string& fileName) {
    std::string target = fileName;
    // Only a name without any extension gets one: "monday" becomes "monday.hst", while
    // "monday.txt" and "run.1" are kept as they are.
    if (std::filesystem::path(target).extension().empty()) target += ".hst";
    return m_model.SaveTo(target);
}

void TBuilderTraceFrame::actPrinterSetupExecute() { ShowPrinterSetup(this); }

void TBuilderTraceFrame::actExitExecute() { CloseMainWindow(); }

// ------------------------------------------------------------------ placement

void TBuilderTraceFrame::LoadPlacement() {
    const auto placement = ReadTracePlacement();
    if (!placement) return;
    // Kept even when the size test below rejects the geometry, so the two extra integers survive
    // until the next SavePlacement.
    m_placement = *placement;
    if (m_placement.Width > 0 && m_placement.Height > 0) {
        setGeometry(m_placement.Left, m_placement.Top, m_placement.Width, m_placement.Height);
    }
}

void TBuilderTraceFrame::SavePlacement() {
    // Only the position and size are refreshed. Extra1 and Extra2 go back as LoadPlacement left
    // them, or as 0 if nothing was loaded, in which case the next read derives them from the
    // edges.
    m_placement.Left = x();
    m_placement.Top = y();
    m_placement.Width = width();
    m_placement.Height = height();
    WriteTracePlacement(m_placement);
}

}  // namespace orv
