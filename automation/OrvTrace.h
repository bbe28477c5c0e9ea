#pragma once
// TOrvTrace: records what one session does into trace files (TraceRecord.h): its
// notifications, every screen and every input as field lists, the calls of its wait object,
// page starts and program texts. One file per connection, started by the first record after
// activation or after the last file closed, closed by the disconnect, by Active := false
// and by the component's end.
//
// Where records go: with Port 0 or less, to the file and to the event manager (message
// kTraceRecordEvent, sender the whole record as std::span<const std::uint8_t>, borrowed for
// the call; a host record is preceded by one message with no sender: a new connection). With
// Port 1 or more, to the file, which the process's one trace server lists for its clients.
//
// Process-wide coupling, on purpose: while the trace server exists, Active and Port of every
// trace component read the server's, so every component's files are listed by it and none is
// mirrored; deactivating any component stops the server for all. The server goes with the
// last trace component.
//
// Files a shown viewer's trace writes into the temporary folder (Directory empty) are the
// viewer's scratch: with PurgeTraceFiles on they go when released, as listed files do.
//
// HidePasswordFields is on by default: the text of an unprotected non-display field reaches
// screen and input records as asterisks.
//
// Threads: the writers (WriteRecord, WriteValues, WriteText, WriteStream and the session's
// notifications) may run on any thread and never raise; each component has exactly one
// current file, and records never interleave. Settings, the session link, activation and the
// viewer belong to the thread that owns the components.
#include "automation/TraceInfo.h"
#include "automation/TraceRecord.h"
#include "engine/session/IOrvTrace.h"
#include "engine/session/OrvComApi.h"  // the session link needs the whole class
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class TOrvComApi;

inline constexpr int kTraceRecordEvent = 8224;  // 0x2020: one trace record

class TOrvTrace final : public Component, public IOrvTrace {
public:
    static constexpr std::int32_t kPriority = 100;  // before the wait object (50)

    // What the trace viewer, where one is built in, does for ShowTrace, HideTrace and Visible.
    struct ViewerHook {
        std::function<void(TOrvTrace&)> show;
        std::function<void(TOrvTrace&)> hide;
        std::function<bool(const TOrvTrace&)> visible;
    };
    // Process-wide; an empty hook removes it.
    static void SetViewerHook(ViewerHook hook);
    static bool ViewerHookInstalled();
    // The clients the process's trace server serves now; 0 without a server.
    static std::size_t ServedClients();

    explicit TOrvTrace(Component* owner = nullptr);
    ~TOrvTrace() override;

    // Unbinds the session bound so far, then binds session: its page text is written, its
    // wait object writes here, and the ten notifications are subscribed.
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const { return m_orvCom.Get(); }

    // Empty: the system's temporary folder.
    std::string Directory() const;
    void SetDirectory(std::string folder);
    // The server's port while a server exists.
    std::int32_t Port() const;
    // Unchanged: nothing. Else stored; a running server stops and then takes the new port
    // (listening again with the next SetActive(true)), or goes with 0.
    void SetPort(std::int32_t port);
    // The server's running state while a server exists.
    bool Active() const;
    // Raises EOrvException "Can't start trace server. Port %d is busy." when the server
    // cannot listen. While loading (BeginLoad) the value is only kept.
    void SetActive(bool value);
    // Full path of the current file; empty when there is none.
    std::string CurrentFileName() const;
    bool HidePasswordFields() const { return m_hidePasswordFields.load(); }
    void SetHidePasswordFields(bool value) { m_hidePasswordFields = value; }
    bool PurgeTraceFiles() const { return m_purge->load(); }
    void SetPurgeTraceFiles(bool value) { *m_purge = value; }

    // Settings read from a stored form: Active is applied by Loaded.
    void BeginLoad() { m_loading = true; }
    void Loaded();

    // One text record; true when it was written.
    bool WriteRecord(std::string_view text, std::uint8_t recordType, std::int32_t kind = kTraceKind);
    void WriteValues(std::uint8_t recordType, std::string_view name, std::span<const Variant> args) override;
    // Type 2 makes text the pending page text, type 3 clears it; then text as a record.
    void WriteText(std::uint8_t recordType, std::string_view text) override;
    // One bytes record of the whole stream; nothing when the stream is not at its start.
    bool WriteStream(std::uint8_t recordType, std::istream& stream);
    // What program clients call: Msg as a type-0 record; Msg as a record of type kind.
    void Trace(std::string_view msg) { WriteRecord(msg, trText); }
    void TraceEx(std::uint8_t kind, std::string_view msg) { WriteText(kind, msg); }

    // Port 0, Active, then the viewer's show; the trace's files in the temporary folder
    // become temporary from here on.
    void ShowTrace();
    // Active := false, then the viewer's hide.
    void HideTrace();
    // False without a viewer.
    bool Visible() const;
    void SetVisible(bool value);

protected:
    void Notification(Component& component, Operation operation) override;

private:
    static std::span<const SessionSubscription<TOrvTrace>> Subscriptions();
    void DoConnecting(TOrvComApi& sender);
    void DoDisconnecting(TOrvComApi& sender);
    void DoConnect(TOrvComApi& sender);
    void DoConnectFail(TOrvComApi& sender);
    void DoDisconnect(TOrvComApi& sender);
    void DoSessionState(TOrvComApi& sender);
    void DoScreenChange(TOrvComApi& sender);
    void DoSystemLock(TOrvComApi& sender);
    void DoSystemUnlock(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void WriteFields(TOrvComApi& sender, std::uint8_t recordType, bool edit);

    // Builds the record (and the pending page text's before it, at a file's first record)
    // and appends it, under m_lock; fires the event-manager messages after.
    bool Write(std::uint8_t recordType, std::string_view text, std::span<const std::uint8_t> bytes, bool isBytes,
               std::int32_t kind);
    std::shared_ptr<TTraceInfo> NewTraceInfoLocked();
    void MarkTemporaryLocked(TTraceInfo& info) const;
    void CloseCurrent();

    SessionLink m_orvCom;
    std::atomic<std::int32_t> m_port{0};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_hidePasswordFields{true};
    std::atomic<bool> m_viewed{false};  // ShowTrace ran: files in the temporary folder are scratch
    std::shared_ptr<std::atomic<bool>> m_purge;  // shared with the files, which outlive the component
    bool m_loading = false;

    mutable std::mutex m_lock;  // the folder, the current file, the pending page text, the first-record flag
    std::string m_directory;
    std::shared_ptr<TTraceInfo> m_current;
    std::string m_pageText;
    bool m_firstRecordDue = false;  // the current file has had no record yet
};

}  // namespace orv
