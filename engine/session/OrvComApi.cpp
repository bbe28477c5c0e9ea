#include "engine/session/OrvComApi.h"

#include <algorithm>

#include "engine/session/BraceKeys.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/TypeName.h"
#include "engine/base/Variant.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/session/OrvPool.h"
#include "engine/session/ScreenText.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Guid.h"
#include "platform/ThreadId.h"

#include <chrono>
#include <optional>
#include <thread>
#include <typeinfo>
#include <utility>

namespace orv {

// ---- Construction ----

TOrvComApi::TOrvComApi(Component* owner) : Component(owner) {
    Dispatcher::ClaimMainThread();
    m_sessionId = Guid::Create().ToString();
    m_sync = std::make_unique<TOrvSync>();
    m_sync->SetOrvCom(this);
}

TOrvComApi::~TOrvComApi() {
    m_handOff.Close();
    m_sync.reset();
    PoolList().Remove(this);  // out of every pool unfreed: a pool must not free a session that is going
    ClearHistory();
    // Subscribers hear of the session's end while it is whole: they unsubscribe here.
    for (Component* subscriber : m_notifications.Subscribers()) {
        if (!subscriber->IsDestroying()) FreeNotification(*subscriber);
    }
    BeginDestroy();
    m_notifications.Clear();
    m_handOff.SetSynchronize(false);
}

void TOrvComApi::Init() {
    const std::string name = ClassName();
    m_settings.SetSubKey(name.size() > 1 ? name.substr(1) : std::string());
}

std::string TOrvComApi::ClassName() const { return UnqualifiedTypeName(typeid(*this)); }

// ---- Settings and profile ----

std::string TOrvComApi::GetSubKey() const { return m_profile.IsXmlStore() ? "Connections" : m_settings.SubKey(); }

void TOrvComApi::SetOrvProfiles(Component* store) {
    m_profile.SetStore(store);
    if (!store) return;
    store->FreeNotification(*this);
    try {
        LoadDefaultProfile();
    } catch (...) {  // a store whose default profile does not load still binds
    }
}

void TOrvComApi::SaveToXml(TXMLConnectionType& connection) {
    m_profile.Save(connection, TOrvHostInfo{GetHost(), GetDeviceName(), GetPort()});
}

std::string TOrvComApi::GetXml() {
    TXMLConnectionType connection = NewConnection();
    SaveToXml(connection);
    return ConnectionText(connection);
}

// ---- Links ----

void TOrvComApi::SetOrvTrace(IOrvTrace* trace) {
    m_orvTrace.Set(trace);
    if (trace && !PageText().empty()) trace->WriteText(2, PageText());
    m_sync->SetOrvTrace(trace);
}

void TOrvComApi::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation != Operation::Remove) return;
    if (m_profile.StoreComponent() == &component) SetOrvProfiles(nullptr);
    m_notifications.DropSubscriber(component);
}

// ---- Subscribers ----

void TOrvComApi::AddNotification(Component* subscriber, std::uint8_t code, std::uint32_t threadMode,
                                 std::int32_t priority, bool synchronous, OrvNotifyMethod handler) {
    if (subscriber) {
        FreeNotification(*subscriber);
        subscriber->FreeNotification(*this);
    }
    if (synchronous) SetSynchronizeEvents(true);
    m_notifications.Add(subscriber, code, threadMode, priority, synchronous, std::move(handler));
}

std::size_t TOrvComApi::SynchronousNotificationCount() const {
    const auto entries = m_notifications.Entries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const TOrvNotification& entry) { return entry.Synchronous; }));
}

// ---- Dispatch ----

bool TOrvComApi::MayReachHandler(std::uint8_t code) const {
    if (m_notifications.MayRun(code)) return true;
    const auto* handler = PublishedHandler(code & NotificationList::kCodeMask);
    return handler && *handler;
}

void TOrvComApi::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed() || m_eventsOff) return;
    code &= NotificationList::kCodeMask;
    // Plain stores: every notification comes here, and a reader wants the value alone.
    m_dispatchThread.store(ThreadId::Current(), std::memory_order_release);
    SetCurrentEvent(code);
    try {
        Bookkeeping(code);
        if (!m_notifications.Dispatch(code, *this, m_handOff)) return;
        if (code == ceSessionConnected) ResetScreenCounter();
        if (const auto* handler = PublishedHandler(code); handler && *handler) m_handOff.Run(*handler, *this);
    } catch (...) {
        // The dispatch of this one notification ends; the session goes on.
    }
}

void TOrvComApi::Bookkeeping(std::uint8_t code) {
    switch (code) {
    case ceSessionConnected:
        ResetScreenCounter();
        m_activity.Connected(Clock::Now());
        m_isLocked = false;
        ClearHistory();
        break;
    case ceSessionConnectFail:
    case ceSessionDisconnected:
        ClearHistory();
        ResetScreenCounter();
        break;
    case ceKbdLocked: m_isLocked = true; break;
    case ceKbdUnLocked: m_isLocked = false; break;
    case ceIsAlive: m_activity.Tick(Clock::Now()); break;
    case ceSendAid: m_activity.AidSent(Clock::Now()); break;
    default: break;
    }
}

const OrvNotifyEvent* TOrvComApi::PublishedHandler(std::uint8_t code) const {
    // Codes 0 to 6 have one each, in code order; OnSendAid is raised by the session classes.
    static_assert(ceSessionConnected == 0 && ceSessionState == 3 && ceKbdUnLocked == 6);
    static constexpr std::array<OrvNotifyEvent TOrvComApi::*, 7> kHandlers = {
        &TOrvComApi::OnConnect,    &TOrvComApi::OnConnectionFail, &TOrvComApi::OnDisconnect,
        &TOrvComApi::OnSessionState, &TOrvComApi::OnScreenChange, &TOrvComApi::OnSystemLock,
        &TOrvComApi::OnSystemUnLock};
    return code < kHandlers.size() ? &(this->*kHandlers[code]) : nullptr;
}

// ---- Screens ----

void TOrvComApi::UpdateFields() { FinishFields(IsConnected()); }

void TOrvComApi::FinishFields(bool connected, std::shared_ptr<IHostFieldsSource> source) {
    const auto info = m_history.SelectNewest();
    // Through Lists, so that this rebuild holds none of them when it joins.
    const auto lists = info->Lists();
    if (!connected) {
        lists[0]->Clear();
        source = nullptr;  // nothing to fill
    }
    if (!source) BuildEditFields(*lists[0], *lists[1], ExcludeEmptyFields(), m_planes.FirstCellMark());
    {
        // Every rebuild of the sessions holds it already; the join needs it whoever calls.
        std::scoped_lock screenLock(m_screenLock);
        if (source) {
            info->Defer(std::move(source), ExcludeEmptyFields(), m_planes.FirstCellMark(), m_joinPool);
        } else {
            info->Join(m_joinPool);
        }
        // Before the hotspots: fields they add make the lists differ from a rebuild's.
        NoteBuiltScreen(info, connected);
    }
    ApplyHotspots(*info);
}

// Matching may splice the fields, so the joined lists are made first (the getter does).
void TOrvComApi::ApplyHotspots(const IOrvFieldsInfo& info) {
    if (m_hotspots.Get()) m_hotspots.Apply(info.Fields(), SynchronizeEvents(), m_screenLock);
}

void TOrvComApi::NoteBuiltScreen(const std::shared_ptr<TOrvFieldsInfo>& info, bool connected) {
    m_built.info = info;
    m_built.edits = info->EditsBesideFill();
    const THostFields& fields = *info->Lists()[0];
    m_built.rows = fields.HeaderRows();
    m_built.cols = fields.HeaderCols();
    m_built.connected = connected;
    m_built.excludeEmpty = ExcludeEmptyFields();
}

std::shared_ptr<TOrvFieldsInfo> TOrvComApi::ScreenKept(bool connected) {
    if (connected != m_built.connected || ExcludeEmptyFields() != m_built.excludeEmpty) return nullptr;
    // The list header carries the session's size, which a terminal type changes; a list
    // whose edit count stands has the header it was built with.
    if (static_cast<std::uint8_t>(GetRows()) != m_built.rows || static_cast<std::uint8_t>(GetCols()) != m_built.cols) {
        return nullptr;
    }
    // Held for the look: the lists live as long as their screen.
    auto built = m_built.info.lock();
    if (!built || !m_history.IsNewest(*built) || !built->Unchanged(m_built.edits)) return nullptr;
    return built;
}

// The lists are those ScreenKept just looked at, under the same hold of the screen lock:
// only the number changes, and it counts as a change of the screen's top list alone.
void TOrvComApi::RecountScreen(TOrvFieldsInfo& kept) {
    m_history.CountScreen();
    m_history.ShowNewest();
    THostFields& fields = *kept.Lists()[0];
    // The new number is an edit of the lists' own: counted in, so the next look still keeps
    // them. Should another thread touch the list at that moment, the next look rebuilds.
    const std::uint32_t before = fields.Edits();
    fields.SetScreenNumber(m_history.Counter());
    m_built.edits[0] += fields.Edits() - before;
    ApplyHotspots(kept);
}

void TOrvComApi::ScreenChanged(bool rebuild) {
    if (rebuild) {
        UpdateFields();
    } else {
        m_history.CountScreen();
        if (auto* hotspots = OrvHotSpots()) hotspots->MatchScreen(m_history.Newest()->Fields());
    }
    PostEvent(ceScreenChanged);
}

std::uint8_t TOrvComApi::GetAidKey() const { return BaseAidNumber(GetAidString()); }

// ---- Screen lock and text ----

void TOrvComApi::LockScreen() {
    if (LogOn(1)) WriteLog(1, Format("Entering LockScreen RecursionCount:%d", m_screenLock.Depth()));
    m_screenLock.lock();
    if (LogOn(1)) WriteLog(1, Format("Leaving LockScreen RecursionCount:%d", m_screenLock.Depth()));
}

void TOrvComApi::UnLockScreen() {
    if (LogOn(1)) WriteLog(1, Format("Entering UnLockScreen RecursionCount:%d", m_screenLock.Depth()));
    const bool last = m_screenLock.Depth() == 1;  // read while this thread holds it
    m_screenLock.unlock();
    if (LogOn(1)) WriteLog(1, Format("Leaving UnLockScreen RecursionCount:%d", m_screenLock.Depth()));
    if (!last) return;
    try {
        m_hotspots.RunDeferred();
    } catch (const std::exception& e) {
        WriteLog(1, e.what());
        FlushLogs();
    }
}

std::string TOrvComApi::GetText(int from, int to, bool attr, bool eab) {
    std::unique_lock lock(m_screenLock, std::try_to_lock);  // read whether or not the lock is free
    return ScreenTextBetween(from, to, GetRows(), GetCols(), eab, [&](int row) { return GetRowText(row, attr, eab); });
}

void TOrvComApi::SetText(int to, const std::string& text) {
    int col = 0;
    int row = 0;
    PosToRowCol(to, GetCols(), col, row);
    PutText(row, col, text);
}

// ---- Keys and connection ----

void TOrvComApi::SetAidKey(std::uint8_t number) {
    if (IsHistoryMode()) throw EOrvException(GetMessageText(OrvMessage::HistoryModeInput));
    if (GetIsLocked()) AwaitUnlockForAid();
    m_lastAidKey = number;
    SetAidString(std::string(BaseAidName(number)));
}

void TOrvComApi::AwaitUnlockForAid() {
    // The lock flag is raised before the unlock event is reset, so a wait can return on the
    // last unlock while the flag says locked: the AID would then be dropped at once. Wait on
    // the flag itself, within the one bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAidUnlockWaitMs);
    while (GetIsLocked() && IsConnected()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (m_sync->WaitForUnlock(static_cast<int>(left.count())) && GetIsLocked()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void TOrvComApi::SendKeys(const std::string& text) {
    if (HasKeyMnemonics(text)) return;
    std::optional<KeyTyper> typer;
    for (const KeyItem& item : SplitKeys(text, KeySyntax::Braces)) {
        // Every token starts with no AID recorded, after the wait for a locked keyboard;
        // history mode refuses it here. The wait runs outside the screen lock, which the
        // rebuild that frees the keyboard needs.
        if (item.kind == KeyItem::Kind::Key) SetAidKey(0);
        std::optional<std::uint8_t> aid;
        {
            // One snapshot for the pass, taken while no rebuild is half done.
            ScreenLockGuard lock(*this);
            if (!typer) typer.emplace(BraceKeyPolicy(), GetHostFields(), GetEditFields());
            aid = typer->Apply(item);
        }
        if (aid) {
            SetAidKey(*aid);
            return;
        }
    }
}

std::optional<std::uint8_t> TOrvComApi::TypeUnderScreenLock(const KeyPolicy& policy, std::string_view keys) {
    ScreenLockGuard lock(*this);
    return KeyTyper(policy, GetHostFields(), GetEditFields()).Type(keys);
}

bool TOrvComApi::HasKeyMnemonics(std::string_view text) { return FindMnemonic(text) != std::string_view::npos; }

void TOrvComApi::Connect() {
    m_sync->ConnectStarting();
    m_activity.ClearTimedOut();
    ResetScreenCounter();
    SetLastErrMsg({});
}

// ---- Logging ----

void TOrvComApi::ReleaseToPool() {
    if (LogOn(9)) WriteLog(9, Format("Releasing SessionId:%s", m_sessionId.c_str()));
    PoolList().Release(this);
}

}  // namespace orv
