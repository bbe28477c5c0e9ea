#pragma once
// The trace viewer's frame: the records of the in-process trace (event-manager message 8224)
// as a tree of events (TraceViewModel), one image per record type; a click on a node with data
// publishes it (4096 with a TTraceData, then 8228 with its bytes) and, through the frame's own
// 4096 handler, shows a screen or input record in the emulator the hosting window gives.
//
// Messages and their senders: 8224 std::span<const std::uint8_t> (the record) or none (a new
// connection); 4096 const TTraceData*; 8228 TraceBytes; 8213 and 8209 TBuilderTraceFrame*;
// 2457 clears the viewer, 8211 brings it to the front, 8225 refills an optional screen list.
// Every sender is borrowed for the call.
//
// Threads: the main thread; the subscriptions are synchronised, so a record written on a
// reader thread is decoded here while the writer waits.
#include "automation/TraceViewModel.h"
#include "engine/session/OrvEvMgr.h"

#include <QFrame>
#include <QIcon>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QAction;
class QListWidget;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class TOrvCustomEmulator;
class TOrvProfiles;

inline constexpr int kTraceSelectEvent = 4096;        // 0x1000: the selected record
inline constexpr int kTraceClearEvent = 2457;         // 0x999: clear the trace viewer
inline constexpr int kTraceDblClickEvent = 8209;      // 0x2011: double click in the event tree
inline constexpr int kTraceFrontEvent = 8211;         // 0x2013: bring the viewer to the front
inline constexpr int kTraceBeforeSelectEvent = 8213;  // 0x2015: before a selection is handled
inline constexpr int kTraceScreenListEvent = 8225;    // 0x2021: refill the screen list
inline constexpr int kTraceStreamEvent = 8228;        // 0x2024: the selected record's stream

inline constexpr int kTraceRecordImages = 14;
// The picture of a record type (0 to 13) in the trace views; none for another type.
QIcon TraceRecordImage(int type);

// Placement kept in the user registry stand-in.
struct TracePlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Extra1 = 0;
    int Extra2 = 0;
};

// The trace viewers' "Printer Setup": Qt's page set-up dialog, modal.
void ShowPrinterSetup(QWidget* parent);
// The trace viewers' "Exit": closes the application's main window.
void CloseMainWindow();

// The FormData block under kRegistryKey: 257, left, top, right, bottom, 0 and the two further
// integers (when either is 0: right - 125 and top). None when missing or of another form.
std::optional<TracePlacement> ReadTracePlacement();
// Writes the block; a registry that cannot be written keeps the old one.
void WriteTracePlacement(const TracePlacement& placement);

// The emulator as the trace model's screen view; the emulator outlives it.
class TraceEmulatorView final : public TraceScreenView {
public:
    explicit TraceEmulatorView(TOrvCustomEmulator& emulator);
    int Cols() const override;
    int Rows() const override;
    void SetCols(int cols) override;
    void SetRows(int rows) override;
    void SetPaintSuspended(bool on) override;
    void LoadFields(const THostFields& fields) override;
    std::shared_ptr<THostFields> ShownFields() const override;
    void SetCursorPos(int offset) override;
    void MarkFields() override;
    void ClearScreen() override;

private:
    TOrvCustomEmulator& m_emulator;
};

// Points the model's screen view at emulator (none when null), replacing view.
void AttachTraceEmulator(TraceViewModel& model, std::unique_ptr<TraceEmulatorView>& view,
                         TOrvCustomEmulator* emulator);

class TBuilderTraceFrame final : public QFrame, private TraceViewListener {
public:
    static constexpr const char* kRegistryKey = "Software\\Arkwell Software\\Orvane\\Trace Viewer\\";
    static constexpr const char* kRegistryValue = "FormData";
    static constexpr const char* kFileFilter = "Orvane Trace Files (*.hst)|*.hst|All files|*.*";

    explicit TBuilderTraceFrame(QWidget* parent = nullptr);
    ~TBuilderTraceFrame() override;

    TraceViewModel& Model() { return m_model; }
    QTreeWidget* tv() const { return m_tv; }
    // The emulator that shows field lists; it outlives the frame or is set back to null.
    void SetEmulator(TOrvCustomEmulator* emulator);
    TOrvCustomEmulator* Emulator() const { return m_emulator; }
    TOrvProfiles& OrvProfiles() { return *m_profiles; }

    // The node shown by item, or null.
    const TraceTreeNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TraceTreeNode* node) const;

    // Handlers of the tree.
    void tvClick();
    void tvDblClick();

    // The actions, by their object names ("actSave", ...).
    QAction* Action(const char* name) const;
    QMenu* pmConnections() const { return m_connections; }
    QToolBar* ToolBar3() const { return m_toolBar; }
    void FillConnectionsMenu();
    const std::string& SelectedConnection() const { return m_selectedConnection; }
    // Save to fileName without a dialog; false when nothing was written.
    bool SaveTraceTo(const std::string& fileName);

    // The optional views of a host; each outlives the frame or is set back to null.
    void SetEventList(QListWidget* list) { m_eventList = list; }
    void SetScreenList(QListWidget* list) { m_screenList = list; }
    void SetFieldList(QListWidget* list) { m_fieldList = list; }
    void SetStatusBar(QStatusBar* bar);

    void LoadPlacement();
    void SavePlacement();
    const TracePlacement& Placement() const { return m_placement; }

private:
    // TraceViewListener
    void NodeAdded(const TraceTreeNode& node) override;
    void NodeTextChanged(const TraceTreeNode& node) override;
    void NodeSelected(const TraceTreeNode& node) override;
    void TreeCleared() override;
    void ActionsChanged(bool enabled) override;
    void FieldsShown() override;

    void MakeActions();
    void Subscribe(bool add);
    void OnRecord(const OrvEvSender& sender);
    void OnSelect(const OrvEvSender& sender);
    void OnClear(const OrvEvSender& sender);
    void OnFront(const OrvEvSender& sender);
    void OnScreenList(const OrvEvSender& sender);
    void OnNothing(const OrvEvSender& sender);

    void actOpenTraceFileExecute();
    void actSaveExecute();
    void actPrinterSetupExecute();
    void actExitExecute();
    void ListViewEventsClick();
    void AddEventLine(const TraceTreeNode& node);
    void FillFieldList();

    TraceViewModel m_model;
    QTreeWidget* m_tv = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_connections = nullptr;
    std::array<QIcon, 14> m_images;
    std::unordered_map<const TraceTreeNode*, QTreeWidgetItem*> m_items;
    TOrvCustomEmulator* m_emulator = nullptr;
    std::unique_ptr<TraceEmulatorView> m_view;
    std::unique_ptr<TOrvProfiles> m_profiles;
    std::string m_selectedConnection;
    TracePlacement m_placement;
    QListWidget* m_eventList = nullptr;
    QListWidget* m_screenList = nullptr;
    QListWidget* m_fieldList = nullptr;
    QStatusBar* m_statusBar = nullptr;
};

}  // namespace orv
