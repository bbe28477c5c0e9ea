#include "engine/session/OrvComApi.h"

#include "automation/OrvSync.h"
#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/session/IOrvHotspots.h"
#include "engine/session/IOrvTrace.h"
#include "engine/session/KeyTyper.h"
#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvPool.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/Variant.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Guid.h"
#include "platform/ThreadId.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace orv {

namespace {

constexpr const char* kDefaultCodePage = "United States [CP037/2]";
constexpr std::uint8_t kCodeMask = 0x7F;  // a code travels as a byte; its low seven bits name it
constexpr std::int64_t kMsPerMinute = 60000;

// AID names by number; numbers without a name give an empty text.
constexpr std::array<std::string_view, 39> kAidNames = {
    "",     "ENTER", "CLEAR", "ATTN", "SYSREQ", "PF1",  "PF2",  "PF3",  "PF4",  "PF5",   "PF6",  "PF7",  "PF8",
    "PF9",  "PF10",  "PF11",  "PF12", "PF13",   "PF14", "PF15", "PF16", "PF17", "PF18",  "PF19", "PF20", "PF21",
    "PF22", "PF23",  "PF24",  "PA1",  "PA2",    "PA3",  "",     "PGUP", "PGDOWN", "",    "",     "PRINT", "HELP"};

std::string_view AidName(std::uint8_t number) { return number < kAidNames.size() ? kAidNames[number] : ""; }

std::uint8_t AidNumber(std::string_view name) {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < kAidNames.size(); ++i) {
        if (!kAidNames[i].empty() && EqualsIgnoringCase(kAidNames[i], name)) return static_cast<std::uint8_t>(i);
    }
    return 0;
}

// Key strings of the session base: brace tokens, text typed from the cursor field's start.
constexpr KeyPolicy kBraceKeys{
    .syntax = KeySyntax::Braces,
    .typing = KeyTyping::FromFieldStart,
    .cursorRange = CursorRange::HalfOpen,
    .cursorError = CursorError::Parameter,
    .aidOf = [](std::string_view name) -> std::optional<std::uint8_t> {
        if (const std::uint8_t number = AidNumber(name); number != 0) return number;
        return std::nullopt;
    },
    .alt = AltPrefix::DirectlyBefore,  // no "@A" in this syntax
    .tabsNeedCursorField = true,
    .backTabMovesCursor = true,
    .backTabQuietWithoutFields = false,
};

// The class name of a session, without namespaces.
std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::uint8_t ValidThreadMode(std::uint32_t mode) {
    const bool oneBit = mode != 0 && mode <= 0x80 && (mode & (mode - 1)) == 0;
    return oneBit ? static_cast<std::uint8_t>(mode) : 0;
}

int EndPos(const TOrvField& field) { return field.GetPos() + field.Len(); }

// Joined fields keep the session field classes; anything else joins as a plain field.
OrvFieldClass JoinClassOf(const TOrvField& field) {
    // Both classes are final, so comparing the dynamic type is the cheap form of dynamic_cast.
    static_assert(std::is_final_v<THostBasicField> && std::is_final_v<TOrvHotSpotField>);
    const std::type_info& type = typeid(field);
    if (type == typeid(THostBasicField) || type == typeid(TOrvHotSpotField)) return FieldClassOf<TOrvField>;
    return field.FieldClass();
}

std::string SafeSubstr(const std::string& text, std::size_t pos, std::size_t count) {
    return pos >= text.size() ? std::string() : text.substr(pos, count);
}

bool IsWholeDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The Telnet session kinds a profile names without their "TN".
bool IsBareTelnetType(std::string_view type) {
    return type == "3270" || type == "5250" || type == "3287" || type == "3812";
}

bool IsXmlProfileStore(const Component* store) {
    const auto* profiles = dynamic_cast<const TOrvProfiles*>(store);
    return profiles && profiles->StreamingType() == TStreamingType::stXML;
}

// Takes the session out of every session pool without freeing it: the pool must not free a
// session that is already going.
void LeavePools(TOrvComApi& session) { PoolList().Remove(&session); }

// Gives the session back to the pool that holds it in use.
void ReturnToPool(TOrvComApi& session) { PoolList().Release(&session); }

}  // namespace

// ---- Construction ----

TOrvComApi::TOrvComApi(Component* owner) : Component(owner) {
    Dispatcher::ClaimMainThread();
    m_codePage = m_inputCodePage = m_outputCodePage = kDefaultCodePage;
    m_sessionId = Guid::Create().ToString();
    m_connectTime = m_lastActivity = Clock::Now();
    m_sync = std::make_unique<TOrvSync>();
    m_sync->SetOrvCom(this);
}

TOrvComApi::~TOrvComApi() {
    m_beingDestroyed = true;
    m_lifeToken.reset();
    m_sync.reset();
    LeavePools(*this);
    ClearHistory();
    std::vector<Component*> subscribers;
    {
        std::scoped_lock lock(m_subscriptionLock);
        subscribers = m_subscribers;
    }
    // Subscribers hear of the session's end while it is whole: they unsubscribe here.
    for (Component* subscriber : subscribers) {
        if (!subscriber->IsDestroying()) FreeNotification(*subscriber);
    }
    BeginDestroy();
    std::scoped_lock lock(m_subscriptionLock);
    m_subscribers.clear();
    m_notifications.clear();
    m_synchronizeEvents = false;
}

void TOrvComApi::Init() {
    const std::string name = ClassName();
    m_subKey = name.size() > 1 ? name.substr(1) : std::string();
}

std::string TOrvComApi::ClassName() const { return ClassNameOf(typeid(*this)); }

// ---- Settings ----

std::int32_t TOrvComApi::GetPort() const { return m_hosts[m_hostIndex].Port; }
void TOrvComApi::SetPort(std::int32_t value) { m_hosts[m_hostIndex].Port = value; }
std::string TOrvComApi::GetDeviceName() const { return m_hosts[m_hostIndex].DeviceName; }
void TOrvComApi::SetDeviceName(const std::string& value) { m_hosts[m_hostIndex].DeviceName = value; }
std::string TOrvComApi::GetHost() const { return m_hosts[m_hostIndex].Address; }
void TOrvComApi::SetHost(const std::string& value) { m_hosts[m_hostIndex].Address = value; }

std::string TOrvComApi::GetSubKey() const {
    return m_orvProfiles && IsXmlProfileStore(m_orvProfiles.Get()) ? "Connections" : m_subKey;
}

void TOrvComApi::SetOrvProfiles(Component* store) {
    m_orvProfiles = store;
    if (!store) return;
    store->FreeNotification(*this);
    try {
        LoadDefaultProfile();
    } catch (...) {
        // A store whose default profile does not load still binds.
    }
}

void TOrvComApi::SetConnectionName(const std::string& name) {
    m_connectionName = name;
    if (name.empty() || name == m_loadedProfileName) return;
    try {
        auto* store = dynamic_cast<TOrvProfiles*>(m_orvProfiles.Get());
        if (!store) {
            m_loadedProfileName = name;
            return;
        }
        LoadProfile(name, {});
        m_loadedProfileName = name;
        m_connectionName = store->FindProfile(GetSubKey(), name).value_or(m_connectionName);
        store->SetCurrent(GetSubKey(), name, ProfileType());
    } catch (...) {
        // A profile that does not load leaves the session as far as it got.
    }
}

std::string TOrvComApi::ProfileType() const {
    const std::string& type = m_sessionType;
    return type.size() >= 2 && EqualsIgnoringCase(type.substr(0, 2), "TN") ? type.substr(2) : type;
}

void TOrvComApi::SetSessionType(const std::string& value) {
    m_sessionType = IsBareTelnetType(value) ? "TN" + value : value;
}

void TOrvComApi::SetFtBufferSize(std::int32_t value) {
    if (value < kMinFtBufferSize || value > kMaxFtBufferSize) {
        throw EOrvException(GetMessageText(OrvMessage::ValueOutOfRange));
    }
    m_ftBufferSize = value;
}

std::string TOrvComApi::GetScreenRow(int row) {
    std::scoped_lock lock(m_screenLock);
    return GetRowText(row, false, false);
}

void TOrvComApi::SetLastErrMsg(const std::string& text) {
    std::scoped_lock lock(m_errorLock);
    m_lastErrMsg = text;
}

std::string TOrvComApi::LastErrMsg() const {
    std::scoped_lock lock(m_errorLock);
    return m_lastErrMsg;
}

void TOrvComApi::SetCodePage(const std::string& value) {
    const auto number = IsWholeDecimal(value) ? ParseInt32(value, {}) : std::nullopt;
    m_codePage = number ? Format("CP%.3d", *number) : value;
    m_inputCodePage = m_codePage;
    m_outputCodePage = m_codePage;
}

void TOrvComApi::LoadProfile(const std::string& name, const std::string& id) {
    if (name.empty() && id.empty()) return;
    auto* store = dynamic_cast<TOrvProfiles*>(m_orvProfiles.Get());
    if (!store) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stXML) {
        const std::string text = store->ReadProfile(GetSubKey(), name, ProfileType(), id);
        m_profileLocation = store->GetLocationIndex();
        if (text.empty()) return;
        SetXml(text);
        m_loadedProfileName = m_connectionName;
        return;
    }
    std::vector<std::uint8_t> bytes;
    store->ReadStream(GetSubKey(), name, bytes);
    m_loadedProfileName = name;
    m_connectionName = name;
    SetConnectionString(UnprotectConnectionStringPasswords(std::string(bytes.begin(), bytes.end())));
}

void TOrvComApi::LoadDefaultProfile() {
    auto* store = dynamic_cast<TOrvProfiles*>(m_orvProfiles.Get());
    if (!store || !m_loadedProfileName.empty()) return;
    const std::string name = store->GetCurrent(GetSubKey());
    if (name.empty()) return;
    LoadProfile(name, {});
    m_loadedProfileName = name;
    m_connectionName = store->FindProfile(GetSubKey(), name).value_or(m_connectionName);
}

void TOrvComApi::SaveProfile(const std::string& name) {
    auto* store = dynamic_cast<TOrvProfiles*>(m_orvProfiles.Get());
    if (!store) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (store->StreamingType() != TStreamingType::stXML) {
        // The stored string never holds a password in clear.
        const std::string text = ProtectConnectionStringPasswords(GetConnectionString());
        store->WriteStream(GetSubKey(), name,
                           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        return;
    }
    m_connectionName = name;
    store->WriteProfile(GetSubKey(), GetXml(), m_profileLocation);
}

void TOrvComApi::NewConnectionId() {
    const std::string text = Guid::Create().ToString();
    m_profileId = text.size() > 2 ? text.substr(1, text.size() - 2) : text;
}

void TOrvComApi::SaveToXml(TXMLConnectionType& connection) {
    WriteProfileAttribute(connection, ConnectionAttributes::kName, m_connectionName);
    TXMLHostType host = connection.Host();
    WriteProfileAttribute(host, HostAttributes::kAddress, GetHost());
    WriteProfileAttribute(connection.Display(), DisplayAttributes::kDeviceName, GetDeviceName());
    WriteProfileAttribute(host, HostAttributes::kPort, GetPort());
    if (m_hosts.size() > 1) {
        TXMLBackupsType backups = host.Backups();
        for (std::size_t i = 1; i < m_hosts.size(); ++i) {
            TXMLBackupHostType item = backups.Add();
            WriteProfileAttribute(item, BackupHostAttributes::kAddress, m_hosts[i].Address);
            WriteProfileAttribute(item, BackupHostAttributes::kDeviceName, m_hosts[i].DeviceName);
            WriteProfileAttribute(item, BackupHostAttributes::kPort, m_hosts[i].Port);
        }
    }
    WriteProfileAttribute(connection, ConnectionAttributes::kDesc, m_description);
    if (m_profileId.empty()) NewConnectionId();
    WriteProfileAttribute(connection, ConnectionAttributes::kId, m_profileId);
}

void TOrvComApi::LoadFromXml(const TXMLConnectionType& connection) {
    m_connectionName = ReadProfileAttribute(connection, ConnectionAttributes::kName).Text();
    const TXMLHostType host = connection.Host();
    TOrvHostInfo main;
    main.Address = ReadProfileAttribute(host, HostAttributes::kAddress).Text();
    main.DeviceName = ReadProfileAttribute(connection.Display(), DisplayAttributes::kDeviceName).Text();
    main.Port = static_cast<std::int32_t>(ReadProfileAttribute(host, HostAttributes::kPort).Int());
    m_hosts.assign(1, main);
    m_hostIndex = 0;
    if (host.Node().child("Backups")) {
        const TXMLBackupsType backups = host.Backups();
        for (std::size_t i = 0; i < backups.Count(); ++i) {
            const TXMLBackupHostType item = backups.Items(i);
            AddHost(ReadProfileAttribute(item, BackupHostAttributes::kAddress).Text(),
                    ReadProfileAttribute(item, BackupHostAttributes::kDeviceName).Text(),
                    static_cast<std::int32_t>(ReadProfileAttribute(item, BackupHostAttributes::kPort).Int()));
        }
    }
    m_profileId = ReadProfileAttribute(connection, ConnectionAttributes::kId).Text();
    m_description = ReadProfileAttribute(connection, ConnectionAttributes::kDesc).Text();
}

std::string TOrvComApi::GetXml() {
    TXMLConnectionType connection = NewConnection();
    SaveToXml(connection);
    return ConnectionText(connection);
}

void TOrvComApi::SetXml(const std::string& text) { LoadFromXml(ParseConnection(text)); }

void TOrvComApi::LoadConnection(const std::string& fileName) { LoadFromXml(orv::LoadConnection(fileName)); }

void TOrvComApi::AddHost(const std::string& address, const std::string& deviceName, std::int32_t port) {
    m_hosts.push_back(TOrvHostInfo{address, deviceName, port});
}

void TOrvComApi::SetCurrentHostIndex(std::size_t index) {
    if (index >= m_hosts.size()) throw std::out_of_range("host entry");
    m_hostIndex = index;
}

void TOrvComApi::SetStoredScreenSize(std::int32_t rows, std::int32_t cols) {
    m_rows = rows;
    m_cols = cols;
}

std::span<std::uint8_t, TOrvComApi::kScreenCells> TOrvComApi::ScreenPlane(ScreenPlaneKind plane) {
    return m_planes.at(static_cast<std::size_t>(plane));
}

// ---- Links ----

void TOrvComApi::SetOrvTrace(IOrvTrace* trace) {
    m_orvTrace.Set(trace);
    if (trace && !m_pageText.empty()) trace->WriteText(2, m_pageText);
    m_sync->SetOrvTrace(trace);
}

IOrvTrace* TOrvComApi::OrvTrace() const { return m_orvTrace.Get(); }

void TOrvComApi::SetOrvHotSpots(IOrvHotspots* hotspots) { m_orvHotSpots.Set(hotspots); }

IOrvHotspots* TOrvComApi::OrvHotSpots() const { return m_orvHotSpots.Get(); }

void TOrvComApi::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation != Operation::Remove) return;
    if (m_orvProfiles.Get() == &component) SetOrvProfiles(nullptr);
    DropSubscriber(component);
}

// ---- Subscribers ----

void TOrvComApi::AddNotification(Component* subscriber, std::uint8_t code, std::uint32_t threadMode,
                                 std::int32_t priority, bool synchronous, OrvNotifyMethod handler) {
    if (subscriber) {
        FreeNotification(*subscriber);
        subscriber->FreeNotification(*this);
    }
    auto entry = std::make_shared<TOrvNotification>(TOrvNotification{static_cast<std::uint8_t>(code & kCodeMask),
                                                                     std::move(handler), synchronous, priority,
                                                                     ValidThreadMode(threadMode), subscriber});
    std::scoped_lock lock(m_subscriptionLock);
    if (synchronous) m_synchronizeEvents = true;
    if (subscriber && std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end()) {
        m_subscribers.push_back(subscriber);
    }
    const auto before = std::find_if(m_notifications.begin(), m_notifications.end(),
                                     [&](const auto& e) { return e->Priority < priority; });
    m_notifications.insert(before, std::move(entry));
}

void TOrvComApi::RemoveNotification(std::uint8_t code, const OrvNotifyMethod& handler) {
    code &= kCodeMask;
    std::scoped_lock lock(m_subscriptionLock);
    for (auto i = m_notifications.size(); i-- > 0;) {
        auto& entry = *m_notifications[i];
        if (entry.Code != code || !entry.Handler || !(entry.Handler == handler)) continue;
        // A running walk finds its place by the entry it stands on, so entries stay while one runs.
        if (m_walks > 0) {
            entry.Handler = {};
        } else {
            m_notifications.erase(m_notifications.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void TOrvComApi::RemoveSubscriber(Component& subscriber) {
    std::scoped_lock lock(m_subscriptionLock);
    std::erase(m_subscribers, &subscriber);
}

void TOrvComApi::DropSubscriber(Component& subscriber) {
    std::scoped_lock lock(m_subscriptionLock);
    std::erase(m_subscribers, &subscriber);
    if (m_walks == 0) {
        std::erase_if(m_notifications, [&](const auto& e) { return e->Subscriber == &subscriber; });
        return;
    }
    for (auto& entry : m_notifications) {
        if (entry->Subscriber != &subscriber) continue;
        entry->Handler = {};
        entry->Subscriber = nullptr;
    }
}

std::vector<TOrvNotification> TOrvComApi::Notifications() const {
    std::scoped_lock lock(m_subscriptionLock);
    std::vector<TOrvNotification> result;
    for (const auto& entry : m_notifications) {
        if (entry->Handler) result.push_back(*entry);
    }
    return result;
}

void TOrvComApi::SetCurrentEvent(std::uint8_t code) { m_currentEvent = code; }

// ---- Dispatch ----

void TOrvComApi::PostEvent(std::uint8_t code) { NotifyEvent(code); }

void TOrvComApi::NotifyEvent(std::uint8_t code) {
    if (m_beingDestroyed || m_eventsOff) return;
    code &= kCodeMask;
    m_dispatchThread = ThreadId::Current();
    SetCurrentEvent(code);
    try {
        Bookkeeping(code);
        if (!RunSubscribers(code)) return;
        if (code == ceSessionConnected) ResetScreenCounter();
        if (const auto* handler = PublishedHandler(code); handler && *handler) RunHandler(*handler);
    } catch (...) {
        // The dispatch of this one notification ends; the session goes on.
    }
}

void TOrvComApi::Bookkeeping(std::uint8_t code) {
    switch (code) {
    case ceSessionConnected:
        ResetScreenCounter();
        m_connectTime = m_lastActivity = Clock::Now();
        m_isLocked = false;
        ClearHistory();
        break;
    case ceSessionConnectFail:
    case ceSessionDisconnected:
        ClearHistory();
        ResetScreenCounter();
        break;
    case ceKbdLocked:
        m_isLocked = true;
        break;
    case ceKbdUnLocked:
        m_isLocked = false;
        break;
    case ceIsAlive:
        if (const std::int64_t minutes = m_inactivityTimeout; minutes >= 1) {
            // The whole time since the last AID counts, so time-outs beyond a day still fire.
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Now() - m_lastActivity.load()).count();
            m_timedOut = elapsed - (minutes * kMsPerMinute - 10) > 0;
        }
        break;
    case ceSendAid:
        m_lastActivity = Clock::Now();
        break;
    default:
        break;
    }
}

bool TOrvComApi::RunSubscribers(std::uint8_t code) {
    {
        std::scoped_lock lock(m_subscriptionLock);
        ++m_walks;
    }
    struct WalkEnd {
        TOrvComApi& session;
        ~WalkEnd() {
            std::scoped_lock lock(session.m_subscriptionLock);
            --session.m_walks;
        }
    } walkEnd{*this};

    std::shared_ptr<TOrvNotification> current;
    for (;;) {
        OrvNotifyEvent call;
        bool synchronous = false;
        {
            std::scoped_lock lock(m_subscriptionLock);
            auto& list = m_notifications;
            std::size_t i = 0;
            if (current) {
                const auto at = std::find(list.begin(), list.end(), current);
                if (at == list.end()) return true;  // the list was emptied under the walk
                i = static_cast<std::size_t>(at - list.begin()) + 1;
            }
            // The length is read anew at every step: handlers subscribe and unsubscribe meanwhile.
            while (i < list.size()) {
                const auto& entry = *list[i];
                if (entry.Code != code) {
                    ++i;
                } else if (entry.Handler) {
                    break;
                } else if (m_walks == 1) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            if (i >= list.size()) return true;
            current = list[i];
            call = current->Handler.Call();
            synchronous = current->Synchronous;
        }
        if (synchronous) {
            if (!RunHandler(call)) return false;
            continue;
        }
        try {
            call(*this);
        } catch (...) {
            return false;
        }
    }
}

const OrvNotifyEvent* TOrvComApi::PublishedHandler(std::uint8_t code) const {
    switch (code) {
    case ceSessionConnected: return &OnConnect;
    case ceSessionConnectFail: return &OnConnectionFail;
    case ceSessionDisconnected: return &OnDisconnect;
    case ceSessionState: return &OnSessionState;
    case ceScreenChanged: return &OnScreenChange;
    case ceKbdLocked: return &OnSystemLock;
    case ceKbdUnLocked: return &OnSystemUnLock;
    default: return nullptr;
    }
}

bool TOrvComApi::RunHandler(const OrvNotifyEvent& handler) {
    if (m_beingDestroyed) return false;
    bool ran = true;
    const auto run = [&] {
        try {
            handler(*this);
        } catch (...) {
            ran = false;  // discarded where it was raised
        }
    };
    if (!m_synchronizeEvents || Dispatcher::IsMainThread()) {
        run();
        return ran;
    }
    try {
        Dispatcher::InvokeBlocking(run);
    } catch (...) {
        return false;  // the dispatcher shut down before the call ran
    }
    return ran;
}

void TOrvComApi::SyncCall(const OrvNotifyEvent& handler) {
    if (handler) RunHandler(handler);
}

void TOrvComApi::AsyncCall(const OrvNotifyEvent& handler) {
    if (m_beingDestroyed || !handler) return;
    if (!m_synchronizeEvents || !Dispatcher::HasMainThread()) {
        try {
            handler(*this);
        } catch (...) {
            // As with any handler: discarded.
        }
        return;
    }
    // Runs on the main thread, where sessions are destroyed, so the token cannot go meanwhile.
    Dispatcher::Post([this, alive = std::weak_ptr<int>(m_lifeToken), handler] {
        if (alive.expired() || m_beingDestroyed) return;
        handler(*this);
    });
}

// ---- Screens ----

std::shared_ptr<IOrvFieldsInfo> TOrvComApi::NewestInfo() const {
    std::scoped_lock lock(m_historyLock);
    if (m_history.empty()) return m_current;
    return m_history.front();
}

std::shared_ptr<IOrvFieldsInfo> TOrvComApi::SelectedInfo() const {
    std::scoped_lock lock(m_historyLock);
    if (m_history.empty()) return m_current;
    return m_history[std::min(static_cast<std::size_t>(m_historyIndex), m_history.size() - 1)];
}

std::shared_ptr<THostFields> TOrvComApi::GetHostFields() const { return SelectedInfo()->Fields(); }
std::shared_ptr<THostFields> TOrvComApi::GetEditFields() const { return SelectedInfo()->EditFields(); }
std::shared_ptr<THostFields> TOrvComApi::GetJoinedFields() const { return SelectedInfo()->JoinedFields(); }
std::shared_ptr<THostFields> TOrvComApi::GetJoinedEditFields() const { return SelectedInfo()->JoinedEditFields(); }
std::shared_ptr<IOrvFieldsInfo> TOrvComApi::GetScreenInfo() const { return SelectedInfo(); }

void TOrvComApi::SetHistoryIndex(int index) {
    std::scoped_lock lock(m_historyLock);
    if (index != 0 && (index < 0 || static_cast<std::size_t>(index) >= m_history.size())) {
        throw std::out_of_range("history index");
    }
    m_historyIndex = index;
}

int TOrvComApi::HistoryIndex() const {
    std::scoped_lock lock(m_historyLock);
    return m_historyIndex;
}

int TOrvComApi::HistoryCount() const {
    std::scoped_lock lock(m_historyLock);
    return static_cast<int>(m_history.size());
}

std::shared_ptr<IOrvFieldsInfo> TOrvComApi::NewScreen() {
    std::scoped_lock lock(m_historyLock);
    const std::int32_t counter = ++m_screenCounter;
    // An empty screen nobody typed into is replaced rather than kept.
    if (m_screenEmpty && !m_history.empty()) {
        const auto edit = m_history.front()->EditFields()->Snapshot();
        if (std::none_of(edit.begin(), edit.end(), [](const FieldPtr& f) { return IsFieldModified(f.get()); })) {
            m_history.pop_front();
        }
    }
    auto info = TOrvFieldsInfo::Create();
    m_history.push_front(info);
    while (m_history.size() > static_cast<std::size_t>(kHistoryDepth)) m_history.pop_back();
    info->Fields()->SetScreenNumber(counter);
    return info;
}

void TOrvComApi::ResetScreenCounter() {
    m_screenCounter = 0;
    NewestInfo()->Fields()->SetScreenNumber(0);
}

void TOrvComApi::ClearHistory() {
    std::scoped_lock lock(m_historyLock);
    m_history.clear();
    m_historyIndex = 0;
    m_current->Clear();
}

void TOrvComApi::UpdateFields() {
    std::shared_ptr<IOrvFieldsInfo> info;
    {
        std::scoped_lock lock(m_historyLock);
        m_historyIndex = 0;
        info = NewestInfo();
    }
    const auto fields = info->Fields();
    if (!IsConnected()) fields->Clear();
    BuildEditFields(*fields, *info->EditFields(), ExcludeEmptyFields(),
                    m_planes[static_cast<std::size_t>(ScreenPlaneKind::Flags)][0]);
    JoinFields(*fields, *info->JoinedFields(), *info->JoinedEditFields());
    ApplyHotspots(fields);
}

void TOrvComApi::ScreenChanged(bool rebuild) {
    if (rebuild) {
        UpdateFields();
    } else {
        ++m_screenCounter;
        if (auto* hotspots = OrvHotSpots()) hotspots->MatchScreen(NewestInfo()->Fields());
    }
    PostEvent(ceScreenChanged);
}

void TOrvComApi::ApplyHotspots(const std::shared_ptr<THostFields>& fields) {
    auto* hotspots = OrvHotSpots();
    if (!hotspots) return;
    if (!SynchronizeEvents() || Dispatcher::IsMainThread()) {
        hotspots->MatchScreen(fields);
        return;
    }
    // A main thread that waits for the screen lock must not be waited for under it.
    if (ScreenLockHeldHere()) {
        std::scoped_lock lock(m_deferLock);
        m_deferredHotspots = fields;
        return;
    }
    HandOffHotspots(fields);
}

void TOrvComApi::HandOffHotspots(const std::shared_ptr<THostFields>& fields) {
    Dispatcher::InvokeBlocking([this, fields] {
        if (auto* hotspots = OrvHotSpots()) hotspots->MatchScreen(fields);
    });
}

bool TOrvComApi::ScreenLockHeldHere() {
    if (!m_screenLock.try_lock()) return false;
    const bool held = m_screenLock.Depth() > 1;
    m_screenLock.unlock();
    return held;
}

// ---- Derived lists ----

void TOrvComApi::BuildEditFields(THostFields& fields, THostFields& editFields, bool excludeEmptyFields,
                                 std::uint8_t firstCellIsAttribute) {
    editFields.SetCols(fields.Cols());
    editFields.SetRows(fields.Rows());
    editFields.SetAidText(fields.AidText());
    const auto isEditable = [](const TOrvField& field) { return field.GetEditable() && field.Len() > 0; };
    std::vector<FieldPtr> editable;
    for (const auto& field : fields.Snapshot()) {
        if (isEditable(*field)) editable.push_back(field);
    }
    if (excludeEmptyFields) {
        fields.RemoveIf([&](const TOrvField& field) { return !isEditable(field) && field.GetData().empty(); });
    }
    editFields.InsertRange(0, std::move(editable));
    editFields.SetCursorPos(fields.CursorPos());

    const auto edit = editFields.Snapshot();
    int group = -1;
    for (std::size_t i = 0; i < edit.size(); ++i) {
        // Links left by an earlier list the field was in would point into the wrong list.
        edit[i]->SetPreviousPart(-1);
        edit[i]->SetNextPart(-1);
        if (i > 0 && edit[i]->GetPos() == EndPos(*edit[i - 1])) {
            edit[i - 1]->SetNextPart(static_cast<std::int32_t>(i));
            edit[i]->SetPreviousPart(static_cast<std::int32_t>(i - 1));
        } else {
            ++group;
        }
        edit[i]->SetGroup(group);
    }

    // Without an attribute in position 1 the last field may run on from the screen's end into row 1.
    if (firstCellIsAttribute == 1 || group < 1 || edit.size() < 2 || edit.front()->GetPos() != 1) return;
    const auto& last = *edit.back();
    if (EndPos(last) <= editFields.Rows() * editFields.Cols()) return;
    const std::int32_t lastGroup = last.Group();
    const auto lastIndex = static_cast<std::int32_t>(edit.size() - 1);
    edit.back()->SetNextPart(0);
    edit.front()->SetPreviousPart(lastIndex);
    // The first group (the first field and the fields that continue it) joins the last one.
    for (std::int32_t i = 0; i >= 0 && i < lastIndex;) {
        edit[static_cast<std::size_t>(i)]->SetGroup(lastGroup);
        const std::int32_t next = edit[static_cast<std::size_t>(i)]->NextPart();
        if (next <= i) break;
        i = next;
    }
    for (const auto& field : edit) field->SetGroup(field->Group() - 1);
}

void TOrvComApi::JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList) {
    joinedList.Clear();
    joinedEditList.RemoveAll();
    const int cols = fields.Cols();
    const int rows = fields.Rows();
    const auto all = fields.Snapshot();
    std::vector<FieldPtr> joinedFields;
    std::vector<FieldPtr> joinedEditFields;
    joinedFields.reserve(all.size());
    TOrvField* joined = nullptr;
    int previousEnd = -1;
    for (const auto& field : all) {
        const int pos = field->GetPos();
        if (joined && pos == previousEnd) {
            joined->AddPart(field);
            joined->SetLen(static_cast<std::int16_t>(joined->Len() + field->Len()));
        } else {
            FieldPtr made = JoinClassOf(*field)(cols, rows);
            joined = made.get();
            joined->Assign(*field);
            joined->AddPart(field);
            if (joined->GetEditable()) joinedEditFields.push_back(made);
            joinedFields.push_back(std::move(made));
        }
        previousEnd = pos + field->Len();
    }
    joinedList.AddRange(std::move(joinedFields));
    joinedEditList.AddRange(std::move(joinedEditFields));
    joinedList.SetCursorPos(fields.CursorPos());
    joinedList.SetCols(cols);
    joinedList.SetRows(rows);
    const std::string aid = fields.AidText();
    joinedList.SetAidText(aid);
    joinedEditList.SetAidText(aid);
}

void TOrvComApi::SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList) {
    splitList.Clear();
    splitEditList.RemoveAll();
    splitList.CopyFrom(&fields);
    if (splitList.Count() == 0) return;
    const OrvFieldClass fieldClass = splitList.Items(0)->FieldClass();
    const int cols = splitList.Cols();
    const int rows = splitList.Rows();
    for (int i = 0; i < splitList.Count(); ++i) {
        FieldPtr field = splitList.Items(i);
        // A field that does not start on the screen cannot be laid over its rows.
        while (field->Col() >= 1 && field->Col() <= cols && field->Col() + field->Len() - 1 > cols) {
            const std::string text = field->GetData();
            const int keep = cols - field->Col() + 1;
            auto part = fieldClass(cols, rows);
            part->Assign(*field);
            part->SetRow(static_cast<std::int16_t>(field->Row() >= rows ? 1 : field->Row() + 1));
            part->SetCol(1);
            part->SetLen(static_cast<std::int16_t>(field->Col() + field->Len() - cols - 1));
            field->SetLen(static_cast<std::int16_t>(keep));
            field->PutData(SafeSubstr(text, 0, static_cast<std::size_t>(keep)));
            part->PutData(SafeSubstr(text, static_cast<std::size_t>(keep), std::string::npos));
            splitList.Insert(++i, part);
            field = part;
        }
    }
    BuildEditFields(splitList, splitEditList, false, 1);
}

bool TOrvComApi::IsFieldModified(const TOrvField* field) { return field && (field->Template() & 0x80) != 0; }

bool TOrvComApi::AnyFieldModified() const {
    const auto edit = GetEditFields()->Snapshot();
    return std::any_of(edit.begin(), edit.end(), [](const FieldPtr& f) { return IsFieldModified(f.get()); });
}

std::string TOrvComApi::GetAidString() const { return GetEditFields()->AidText(); }
void TOrvComApi::SetAidString(const std::string& name) { GetEditFields()->SetAidText(name); }
std::uint8_t TOrvComApi::GetAidKey() const { return AidNumber(GetAidString()); }

// ---- Screen lock and text ----

bool TOrvComApi::TryLockScreen() { return m_screenLock.try_lock(); }

void TOrvComApi::LockScreen() {
    WriteLog(1, Format("Entering LockScreen RecursionCount:%d", m_screenLock.Depth()));
    m_screenLock.lock();
    WriteLog(1, Format("Leaving LockScreen RecursionCount:%d", m_screenLock.Depth()));
}

void TOrvComApi::UnLockScreen() {
    WriteLog(1, Format("Entering UnLockScreen RecursionCount:%d", m_screenLock.Depth()));
    const bool last = m_screenLock.Depth() == 1;  // read while this thread holds it
    m_screenLock.unlock();
    WriteLog(1, Format("Leaving UnLockScreen RecursionCount:%d", m_screenLock.Depth()));
    if (!last) return;
    std::shared_ptr<THostFields> fields;
    {
        std::scoped_lock lock(m_deferLock);
        fields.swap(m_deferredHotspots);
    }
    if (!fields) return;
    try {
        HandOffHotspots(fields);
    } catch (const std::exception& e) {
        WriteLog(1, e.what());
    }
}

std::string TOrvComApi::GetText(int from, int to, bool attr, bool eab) {
    std::unique_lock lock(m_screenLock, std::try_to_lock);  // read whether or not the lock is free
    const int cols = GetCols();
    const int cells = GetRows() * cols;
    if (cols <= 0 || cells <= 0) return {};
    if (from <= 0) from = 1;
    if (to <= 0 || to > cells) to = cells;
    if (to < from) return {};
    const int firstRow = (from - 1) / cols + 1;
    const int lastRow = (to - 1) / cols + 1;
    std::string text;
    for (int row = firstRow; row <= lastRow; ++row) text += GetRowText(row, attr, eab);
    const auto offset = static_cast<std::size_t>(from - (firstRow - 1) * cols - 1);
    const auto count = static_cast<std::size_t>(to - from + 1);
    return eab ? SafeSubstr(text, 2 * offset, 2 * count) : SafeSubstr(text, offset, count);
}

void TOrvComApi::SetText(int to, const std::string& text) {
    int col = 0;
    int row = 0;
    PosToRowCol(to, GetCols(), col, row);
    PutText(row, col, text);
}

void TOrvComApi::PutText(int row, int col, const std::string& text) {
    for (const auto& field : GetHostFields()->Snapshot()) {
        if (!field->GetEditable() || field->Row() != row) continue;
        if (col < field->Col() || col > field->Col() + field->Len() - 1) continue;
        field->SetData(std::string(static_cast<std::size_t>(col - field->Col()), ' ') + text);
    }
}

void TOrvComApi::PosToRowCol(int pos, int cols, int& col, int& row) {
    if (cols == 0) cols = 80;
    col = (pos - 1) % cols + 1;
    row = (pos - 1) / cols + 1;
}

int TOrvComApi::RowColToPos(int row, int col, int cols) {
    if (cols == 0) cols = 80;
    return col + cols * (row - 1);
}

// ---- Keys and connection ----

void TOrvComApi::SetAidKey(std::uint8_t number) {
    if (IsHistoryMode()) throw EOrvException(GetMessageText(OrvMessage::HistoryModeInput));
    if (GetIsLocked()) m_sync->WaitForUnlock(kAidUnlockWaitMs);
    m_lastAidKey = number;
    SetAidString(std::string(AidName(number)));
}

void TOrvComApi::SendAidKey(std::uint8_t number) { SetAidKey(number); }

bool TOrvComApi::SystemRequest(const std::string& /*command*/) {
    SendAid("SYSREQ");
    return true;
}

bool TOrvComApi::PressAndWait(const std::string& name, int timeoutMs) {
    SendAid(name);
    return WaitForUnlock(timeoutMs);
}

void TOrvComApi::SendKeys(const std::string& text) {
    if (HasKeyMnemonics(text)) return;
    KeyTyper typer(kBraceKeys, GetHostFields(), GetEditFields());
    for (const KeyItem& item : SplitKeys(text, KeySyntax::Braces)) {
        // Every token starts with no AID recorded, after the wait for a locked keyboard;
        // history mode refuses it here.
        if (item.kind == KeyItem::Kind::Key) SetAidKey(0);
        if (const auto aid = typer.Apply(item)) {
            SetAidKey(*aid);
            return;
        }
    }
}

bool TOrvComApi::HasKeyMnemonics(std::string_view text) { return FindMnemonic(text) != std::string_view::npos; }

void TOrvComApi::Connect() {
    m_timedOut = false;
    ResetScreenCounter();
    SetLastErrMsg({});
}

bool TOrvComApi::ConnectAndWait(int timeoutMs) { return m_sync->Connect(timeoutMs); }

void TOrvComApi::Disconnect() { NotifyEvent(ceDisconnecting); }

// ---- Waits ----

bool TOrvComApi::WaitForNewUnlock(int timeoutMs) { return m_sync->WaitForNewUnlock(timeoutMs); }
bool TOrvComApi::WaitForNewScreen(int timeoutMs) { return m_sync->WaitForNewScreen(timeoutMs); }
bool TOrvComApi::WaitForScreen(int timeoutMs) { return m_sync->WaitForScreen(timeoutMs, false); }
bool TOrvComApi::WaitForUnlock(int timeoutMs) { return m_sync->WaitForUnlock(timeoutMs); }
bool TOrvComApi::WaitForConnect(int timeoutMs) { return m_sync->WaitForConnect(timeoutMs); }
bool TOrvComApi::WaitForDisconnect(int timeoutMs) { return m_sync->WaitForDisconnect(timeoutMs); }
bool TOrvComApi::Wait(int timeoutMs) { return m_sync->Wait(timeoutMs); }

bool TOrvComApi::WaitFor(const std::string& text, int timeoutMs, bool waitNew, int startPos) {
    return m_sync->WaitFor(text, timeoutMs, waitNew, startPos);
}

int TOrvComApi::WaitForEx(std::span<const std::string> texts, int timeoutMs, bool waitNew) {
    return m_sync->WaitForAny(texts, timeoutMs, waitNew);
}

// ---- Logging ----

void TOrvComApi::WriteLog(int level, std::string_view text) {
    std::scoped_lock lock(m_logLock);
    if (m_textLog) {
        m_textLog->LogTime(level, text);
    } else {
        LogText(level, text);
    }
}

void TOrvComApi::LogData(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) {
    std::scoped_lock lock(m_logLock);
    if (m_dataLog) {
        m_dataLog->WriteDump(level, title, ebcdic, bytes);
    } else {
        LogDataDump(level, title, bytes, ebcdic);
    }
}

void TOrvComApi::LogDataStr(int level, std::string_view title, bool ebcdic, std::string_view bytes) {
    LogData(level, title, ebcdic,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void TOrvComApi::LogValues(int level, std::string_view title, std::initializer_list<LogParam> params) {
    LogValues(level, title, std::span<const LogParam>(params.begin(), params.size()));
}

void TOrvComApi::LogValues(int level, std::string_view title, std::span<const LogParam> params) {
    std::scoped_lock lock(m_logLock);
    if (m_textLog) {
        LogParams(*m_textLog, level, title, params);
    } else {
        LogParams(level, title, params);
    }
}

void TOrvComApi::ReleaseToPool() {
    WriteLog(9, Format("Releasing SessionId:%s", m_sessionId.c_str()));
    ReturnToPool(*this);
}

void TOrvComApi::SetSessionLogs(std::unique_ptr<CFechaLogg> text, std::unique_ptr<CFechaLogg> data) {
    std::scoped_lock lock(m_logLock);
    m_textLog = std::move(text);
    m_dataLog = std::move(data);
}

std::string TOrvComApi::SessionLogDirectory() const {
    std::scoped_lock lock(m_logLock);
    return m_textLog ? m_textLog->Directory() : std::string();
}

}  // namespace orv
