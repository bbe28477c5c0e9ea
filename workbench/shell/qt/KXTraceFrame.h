#pragma once
// The workbench's trace viewer, docked in the main window's "Event Tree" panel: the records
// of the live session's trace (event-manager message 8224) or of an opened "*.hst" file as a
// tree of calls, events and screens (TraceViewModel files them), the events, screens and
// inputs also as rows of the main window's event list. Every record also goes to the
// model's temporary trace file, which Save copies. A click on a record with data publishes
// it (4096 with a TTraceData); screens and inputs are drawn in the snapshot emulator.
//
// Messages: 8224 std::span<const std::uint8_t> (the record, borrowed) or none (a new
// connection: everything is cleared); 4096 const TTraceData*; 2457 clears the viewer and the
// snapshot. All are subscribed synchronised, with priority 0.
//
// A file is filed with the tree and the list out of their views and the screens kept in a
// widget-free view; the views take it in one step and the snapshot draws the screen shown.
//
// It also follows a trace server (a connection kept by name in its store "Traces.xml"):
// the server's session list opens the picker, the chosen session's records are filed as
// they come and each is answered "OK". Connect only starts the connect; a failure arrives
// later as the "Connection with '%s' failed." box.
//
// Threads: the GUI thread only.
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "automation/TraceViewModel.h"
#include "automation/qt/BuilderTraceFrame.h"
#include "engine/session/OrvEvMgr.h"
#include "workbench/shell/TraceSocketRead.h"

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace orv {

class TOrvEmulator;
class TOrvProfiles;

class TKXTraceFrame final : public QFrame, private TraceViewListener, private TraceReadListener {
public:
    static constexpr const char* kDefaultPathValue = "DefaultPath";
    enum EventColumn { ecImage, ecEvent, ecTimeStamp, ecElapsed };

    explicit TKXTraceFrame(QWidget* parent = nullptr);
    ~TKXTraceFrame() override;

    // The event list lvEvents with its columns, for the main window's "Event List" panel.
    static QTreeWidget* CreateEventList(QWidget* parent);

    TraceViewModel& Model() { return m_model; }
    QTreeWidget* tv() const { return m_tv; }
    // The tree's item of a node, or null.
    QTreeWidgetItem* ItemOf(const TraceTreeNode* node) const;
    // The snapshot emulator; it outlives the frame or is set back to null.
    void SetEmulator(TOrvEmulator* emulator);
    TOrvEmulator* Emulator() const { return m_emulator; }
    // Links the event list (unlinking the previous one).
    void SetEventList(QTreeWidget* list);
    QTreeWidget* EventList() const { return m_eventList; }
    const std::string& FileName() const { return m_fileName; }
    // The key of the value "DefaultPath" under the user's root.
    std::string DefaultPathKey;
    std::string GetDefaultPath() const;
    void SetDefaultPath(const std::string& folder);

    // The records of a trace file; false when it cannot be opened or is no trace file
    // (LastError: the system's text, or what is wrong with its first record), and the views
    // are then left as they were. A file whose records stop short of its end loads what reads
    // before that, and LastWarning says so (empty otherwise).
    bool LoadTraceFile(const std::string& fileName);
    const std::string& LastError() const { return m_lastError; }
    const std::string& LastWarning() const { return m_lastWarning; }
    // The file dialog (starting in the default path, which then becomes the chosen folder);
    // false when cancelled.
    bool ChooseTraceFile(std::string& fileName);
    // LastError's box for a file that did not open.
    void ShowOpenError(const std::string& fileName) const;
    // ChooseTraceFile, then LoadTraceFile; false when cancelled or not opened (shown).
    bool OpenTraceFile();
    // The trace so far, in trace-file form; nothing received writes an empty file.
    bool SaveTraceTo(const std::string& fileName);

    // The trace-server connections' store; the frame keeps it. LoadConnections follows.
    void SetOrvProfiles(std::unique_ptr<TOrvProfiles> store);
    TOrvProfiles* OrvProfiles() const { return m_profiles.get(); }
    // The names of the store's trace connections, as LoadConnections listed them.
    const std::vector<std::string>& Connections() const { return m_connections; }
    // The frame's connection popup: "&Settings", then the connections.
    QMenu* ConnectionMenu() const { return m_connectionMenu; }
    void LoadConnections();
    // Starts following the named connection (no name: the last used one, else the first);
    // false when there is no name or its settings do not read (shown). A connect that fails
    // later shows its box and ends as a disconnect.
    bool Connect(std::string name = {});
    bool ConnectByName(const std::string& name) { return Connect(name); }
    // Ends the connection at once; OnDisconnected follows when one was open.
    void Disconnect();
    bool IsConnected() const { return m_connected; }
    // A connect started and not yet ended.
    bool IsActive() const { return m_reader != nullptr; }
    const std::string& ConnectionName() const { return m_connectionName; }
    // The connection editor on the store, then LoadConnections.
    void EditConnections();
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;

    void HandleRecord(std::optional<std::span<const std::uint8_t>> record);
    void Clear();
    void ClearAll();
    // Draws a screen (9) or input (10) record's fields in the snapshot.
    void ShowScreen(std::int32_t type, const TraceBytes& data);
    void MergeInputFields(const THostFields& screen, const THostFields& input) { m_model.MergeInput(screen, input); }

    void tvClick();
    void EventListClick();
    void SyncListSelection(const TraceBytes& data);
    void RecordSelected(const OrvEvSender& sender);

    // The actions, by object name ("actSave", ...).
    QAction* Action(const char* name) const;

    void LoadLayout();
    void SaveLayout();
    const TracePlacement& Layout() const { return m_layout; }

private:
    // TraceViewListener
    void NodeAdded(const TraceTreeNode& node) override;
    void NodeTextChanged(const TraceTreeNode& node) override;
    void NodeSelected(const TraceTreeNode& node) override;
    void TreeCleared() override;
    void ActionsChanged(bool enabled) override;
    void FieldsShown() override;

    // TraceReadListener
    void TraceConnected() override;
    void TraceMessageReceived(std::span<const std::uint8_t> message) override;
    void TraceClosed(TraceCloseReason reason, const std::string& text) override;

    void csConnect();
    void csDisconnect();
    void ResetConnectionState();
    // The session list: the picker, then the chosen name to the server or the end.
    void ChooseSession(std::span<const std::uint8_t> message);
    void ConnectionMenuClick(const std::string& name) { m_connectionName = name; }
    void actOpenTraceConnectionExecute();

    void MakeActions();
    void Subscribe(bool add);
    void TraceRecordArrived(const OrvEvSender& sender);
    void OnClear(const OrvEvSender& sender);
    QTreeWidgetItem* AddEventItem(const TraceTreeNode& node);
    void SelectItem(const TraceTreeNode& node);
    void EndBulk();
    void SetAidText(std::int32_t type);
    QIcon Image(std::int32_t type) const;
    void actSaveExecute();
    void Publish(std::int32_t type, const TraceBytes& data);

    TraceViewModel m_model;
    QTreeWidget* m_tv = nullptr;
    QPointer<QTreeWidget> m_eventList;  // the main window's; it may go first
    TOrvEmulator* m_emulator = nullptr;
    std::unique_ptr<TraceEmulatorView> m_view;
    std::array<QIcon, kTraceRecordImages> m_images;  // drawn once: a picture a node is slow
    std::unordered_map<const TraceTreeNode*, QTreeWidgetItem*> m_items;
    std::unordered_map<const TraceTreeNode*, QTreeWidgetItem*> m_listItems;
    std::string m_fileName;
    std::string m_lastError;
    std::string m_lastWarning;
    TracePlacement m_layout;
    std::unique_ptr<TOrvProfiles> m_profiles;
    std::vector<std::string> m_connections;
    QMenu* m_connectionMenu = nullptr;
    std::string m_connectionName;
    std::unique_ptr<TTraceSocketRead> m_reader;
    bool m_connected = false;
    bool m_sessionChosen = false;
    bool m_destroying = false;
    std::int32_t m_lastType = -1;  // of the last node added
    bool m_fieldsShown = false;    // while a record is handled

    // A file being filed: items made out of the views, the selection applied at the end.
    bool m_bulk = false;
    QList<QTreeWidgetItem*> m_bulkRoots;
    QList<QTreeWidgetItem*> m_bulkEvents;
    const TraceTreeNode* m_bulkSelected = nullptr;
};

}  // namespace orv
