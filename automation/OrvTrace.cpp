#include "automation/OrvTrace.h"

#include "automation/TraceServer.h"
#include "engine/base/OrvConsts.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "engine/session/OrvEvMgr.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"
#include "platform/ThreadId.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace orv {

namespace {

// The trace server and the count of trace components, for the process.
// The lock is taken after a component's own lock, never before it, and is never held while
// the server waits for its threads: on the main thread that wait runs queued calls, which may
// write records.
struct TraceProcess {
    std::mutex lock;
    std::shared_ptr<TTraceServer> server;
    int count = 0;

    ~TraceProcess() { server.reset(); }
};

TraceProcess& Process() {
    static TraceProcess process;
    return process;
}

// The viewer hook outlives the process's other statics: a plug takes it out at exit.
InstalledForm<TOrvTrace::ViewerHook>& ViewerStore() {
    static NeverDestroyed<InstalledForm<TOrvTrace::ViewerHook>> hook;
    return hook.Get();
}

// The server, kept alive for its caller's calls outside the lock.
std::shared_ptr<TTraceServer> Server() {
    std::scoped_lock lock(Process().lock);
    return Process().server;
}

// A copy, so that the hook runs outside the lock.
TOrvTrace::ViewerHook Viewer() { return ViewerStore().Get(); }

std::string StampText(const LocalTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

std::string TraceFolder(const std::string& directory) {
    std::string folder = directory;
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::temp_directory_path(error).string();
        if (error) folder = "/tmp";
    }
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

const char* SessionStateName(TSessionState state) {
    switch (state) {
    case ssSscpLu: return "ssSscpLu";
    case ssLuLu: return "ssLuLu";
    default: return "ssNoSession";
    }
}

}  // namespace

void TOrvTrace::SetViewerHook(ViewerHook hook) { ViewerStore().Set(std::move(hook)); }

bool TOrvTrace::ViewerHookInstalled() { return static_cast<bool>(Viewer().show); }

std::size_t TOrvTrace::ServedClients() {
    const auto server = Server();
    return server ? server->ClientCount() : 0;
}

TOrvTrace::TOrvTrace(Component* owner)
    : Component(owner),
      m_orvCom(*this, *this, Subscriptions(), {0, kPriority, false}),
      m_purge(std::make_shared<std::atomic<bool>>(true)) {
    std::scoped_lock lock(Process().lock);
    ++Process().count;
}

TOrvTrace::~TOrvTrace() {
    BeginDestroy();
    SetOrvCom(nullptr);
    CloseCurrent();
    // The window goes with its component, also when it was only hidden.
    if (const ViewerHook hook = Viewer(); hook.hide) hook.hide(*this);
    std::shared_ptr<TTraceServer> last;
    {
        std::scoped_lock lock(Process().lock);
        if (--Process().count == 0) last = std::move(Process().server);
    }
    // Freed outside the lock: it joins its threads.
    last.reset();
}

// ---- Settings ----

std::string TOrvTrace::Directory() const {
    std::scoped_lock lock(m_lock);
    return m_directory;
}

void TOrvTrace::SetDirectory(std::string folder) {
    std::scoped_lock lock(m_lock);
    m_directory = std::move(folder);
}

std::int32_t TOrvTrace::Port() const {
    std::scoped_lock lock(Process().lock);
    return Process().server ? Process().server->Port() : m_port.load();
}

bool TOrvTrace::Active() const {
    std::scoped_lock lock(Process().lock);
    return Process().server ? Process().server->IsRunning() : m_active.load();
}

std::string TOrvTrace::CurrentFileName() const {
    std::scoped_lock lock(m_lock);
    return m_current ? m_current->FileName() : std::string();
}

void TOrvTrace::SetPort(std::int32_t port) {
    if (port == m_port) return;
    m_port = port;
    auto server = Server();
    if (!server || !server->IsRunning()) return;
    server->SetActive(false);
    if (port != 0) {
        server->SetPort(port);
        server->CreateSocket();
        return;
    }
    std::scoped_lock lock(Process().lock);
    if (Process().server == server) Process().server.reset();
    // The last holder now, server frees it once the lock is let go.
}

void TOrvTrace::SetActive(bool value) {
    m_active = value;
    if (m_loading) return;
    if (!value) CloseCurrent();
    const std::int32_t port = Port();
    if (value && port < 1) {
        std::scoped_lock lock(m_lock);
        if (!m_current) m_current = NewTraceInfoLocked();
    }
    std::shared_ptr<TTraceServer> server;
    {
        std::scoped_lock lock(Process().lock);
        auto& shared = Process().server;
        if (value && port >= 1 && !shared) shared = std::make_shared<TTraceServer>(m_port, TraceServerAddressSetting());
        server = shared;
    }
    if (server) server->SetActive(value);
}

void TOrvTrace::Loaded() {
    m_loading = false;
    SetActive(m_active);
}

// ---- The current file ----

std::shared_ptr<TTraceInfo> TOrvTrace::NewTraceInfoLocked() {
    const LocalTime now = Clock::NowLocal();
    std::scoped_lock lock(Process().lock);
    auto& server = Process().server;
    const int number = server ? static_cast<int>(server->TraceCount()) : 1;
    auto info = std::make_shared<TTraceInfo>(TraceFolder(m_directory), StampText(now), number, ToTraceTimeStamp(now),
                                             m_purge);
    MarkTemporaryLocked(*info);
    if (server) server->AddTrace(info);
    m_firstRecordDue = true;
    return info;
}

void TOrvTrace::MarkTemporaryLocked(TTraceInfo& info) const {
    if (m_viewed && m_directory.empty()) info.MarkTemporary();
}

void TOrvTrace::CloseCurrent() {
    std::shared_ptr<TTraceInfo> closed;
    {
        std::scoped_lock lock(m_lock);
        closed = std::move(m_current);
    }
    if (closed) closed->Close();
}

// ---- Writers ----

bool TOrvTrace::Write(std::uint8_t recordType, std::string_view text, std::span<const std::uint8_t> bytes,
                      bool isBytes, std::int32_t kind) {
    if (IsDestroying() || !Active()) return false;
    try {
        std::vector<std::uint8_t> page;
        std::vector<std::uint8_t> record;
        bool stored = false;
        {
            std::scoped_lock lock(m_lock);
            if (!m_current) m_current = NewTraceInfoLocked();
            TTraceInfo& info = *m_current;
            info.Open();  // the name is fixed once the file exists
            TraceRecordHead head{TraceTimeStampNow(), kind, info.TraceName(), ThreadId::Current(), trPageStart};
            if (m_firstRecordDue && !m_pageText.empty() && recordType != trPageStart) {
                page = BuildTraceRecord(head, std::string_view(m_pageText));
                m_pageText.clear();
                info.AppendRecord(page);
            }
            m_firstRecordDue = false;
            head.recordType = recordType;
            record = isBytes ? BuildTraceRecord(head, bytes) : BuildTraceRecord(head, text);
            stored = info.AppendRecord(record);
        }
        if (Port() <= 0) {
            auto& events = GlobalEvMgr();
            if (recordType == trHost) events.FireEvent(OrvEvSender(), kTraceRecordEvent);
            if (!page.empty()) events.FireEvent(std::span<const std::uint8_t>(page), kTraceRecordEvent);
            events.FireEvent(std::span<const std::uint8_t>(record), kTraceRecordEvent);
        }
        return stored;
    } catch (...) {
        return false;  // a writer never raises; the record is lost
    }
}

bool TOrvTrace::WriteRecord(std::string_view text, std::uint8_t recordType, std::int32_t kind) {
    return Write(recordType, text, {}, false, kind);
}

void TOrvTrace::WriteValues(std::uint8_t recordType, std::string_view name, std::span<const Variant> args) {
    try {
        Write(recordType, FormatTraceValues(name, args), {}, false, kTraceKind);
    } catch (...) {
    }
}

void TOrvTrace::WriteText(std::uint8_t recordType, std::string_view text) {
    try {
        {
            std::scoped_lock lock(m_lock);
            if (recordType == trPageStart) m_pageText = text;
            if (recordType == trPageEnd) m_pageText.clear();
        }
        Write(recordType, text, {}, false, kTraceKind);
    } catch (...) {
    }
}

bool TOrvTrace::WriteStream(std::uint8_t recordType, std::istream& stream) {
    try {
        if (stream.tellg() != 0) return false;
        stream.seekg(0, std::ios::end);
        const auto size = static_cast<std::size_t>(stream.tellg());
        stream.seekg(0);
        std::vector<std::uint8_t> bytes(size);
        stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (static_cast<std::size_t>(stream.gcount()) != size) return false;
        return Write(recordType, {}, bytes, true, kTraceKind);
    } catch (...) {
        return false;
    }
}

// ---- The session ----

std::span<const SessionSubscription<TOrvTrace>> TOrvTrace::Subscriptions() {
    static constexpr std::array<SessionSubscription<TOrvTrace>, 10> kEntries = {{
        {ceConnecting, &TOrvTrace::DoConnecting},
        {ceDisconnecting, &TOrvTrace::DoDisconnecting},
        {ceSessionConnected, &TOrvTrace::DoConnect},
        {ceSessionConnectFail, &TOrvTrace::DoConnectFail},
        {ceSessionDisconnected, &TOrvTrace::DoDisconnect},
        {ceSessionState, &TOrvTrace::DoSessionState},
        {ceScreenChanged, &TOrvTrace::DoScreenChange},
        {ceKbdLocked, &TOrvTrace::DoSystemLock},
        {ceKbdUnLocked, &TOrvTrace::DoSystemUnlock},
        {ceSendAid, &TOrvTrace::DoSendAid},
    }};
    return kEntries;
}

void TOrvTrace::SetOrvCom(TOrvComApi* session) {
    TOrvComApi* old = m_orvCom.Get();
    if (session == old) return;
    if (old) old->SetOrvTrace(nullptr);
    m_orvCom.Set(session);
    if (session) session->SetOrvTrace(this);
}

void TOrvTrace::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    // A session that goes drops its own entries; it is not called back while it goes.
    if (operation == Operation::Remove) m_orvCom.Forget(component);
}

void TOrvTrace::DoConnecting(TOrvComApi& sender) { WriteRecord(sender.GetHost(), trHost); }

void TOrvTrace::DoDisconnecting(TOrvComApi& sender) { WriteRecord(sender.GetConnectionName(), trConnectionName); }

void TOrvTrace::DoConnect(TOrvComApi&) { WriteRecord("OnConnect", trEvent); }

void TOrvTrace::DoConnectFail(TOrvComApi& sender) {
    WriteRecord("OnConnectionFail", trEvent);
    WriteRecord(sender.LastErrMsg(), trText);
}

void TOrvTrace::DoDisconnect(TOrvComApi& sender) {
    WriteRecord("OnDisconnect", trEvent);
    WriteRecord(sender.GetConnectionName(), trConnectionName);
    CloseCurrent();
}

void TOrvTrace::DoSessionState(TOrvComApi& sender) {
    WriteRecord(std::string("OnSessionState, ") + SessionStateName(sender.GetSessionState()), trEvent);
}

void TOrvTrace::DoScreenChange(TOrvComApi& sender) {
    WriteRecord("OnScreenChange", trEvent);
    WriteFields(sender, trScreen, false);
}

void TOrvTrace::DoSystemLock(TOrvComApi&) { WriteRecord("OnSystemLock", trEvent); }

void TOrvTrace::DoSystemUnlock(TOrvComApi&) { WriteRecord("OnSystemUnlock", trEvent); }

void TOrvTrace::DoSendAid(TOrvComApi& sender) {
    WriteRecord(sender.GetAidString(), trAid);
    WriteFields(sender, trInput, true);
}

void TOrvTrace::WriteFields(TOrvComApi& sender, std::uint8_t recordType, bool edit) {
    if (!Active()) return;  // the list is not saved for nothing
    try {
        std::stringstream buffer;
        {
            // Field objects are read under the screen lock only.
            TOrvComApi::ScreenLockGuard guard(sender);
            const auto fields = edit ? sender.GetEditFields() : sender.GetHostFields();
            fields->SaveToStream(buffer, HidePasswordFields());
        }
        WriteStream(recordType, buffer);
    } catch (...) {
        // The record is lost; the session's dispatch goes on.
    }
}

// ---- The viewer ----

void TOrvTrace::ShowTrace() {
    m_viewed = true;
    SetPort(0);
    SetActive(true);
    {
        std::scoped_lock lock(m_lock);
        if (m_current) MarkTemporaryLocked(*m_current);
    }
    const ViewerHook hook = Viewer();
    if (hook.show) hook.show(*this);
}

void TOrvTrace::HideTrace() {
    SetActive(false);
    const ViewerHook hook = Viewer();
    if (hook.hide) hook.hide(*this);
}

bool TOrvTrace::Visible() const {
    const ViewerHook hook = Viewer();
    return hook.visible && hook.visible(*this);
}

void TOrvTrace::SetVisible(bool value) {
    if (value == Visible()) return;
    if (value) {
        ShowTrace();
    } else {
        HideTrace();
    }
}

}  // namespace orv
