#pragma once
// TOrvComApi: the base of every host session. It tells subscribers what happens through the
// numbered notifications (OrvConsts.h), keeps the screens and their field lists, the host
// entries and settings, types key strings into fields, forwards waits to its own TOrvSync and
// writes the session's log lines.
//
// The work lives in parts the session owns; they know nothing of it and their headers state
// the rules: NotificationList (subscribers), EventHandOff (handlers on the main thread),
// SessionActivity (time-out), ScreenHistory (screens; the derived lists in
// fields/FieldLists.h), ScreenText, HotspotHandOff, BaseProfile with ProfileStoreUse (loads
// and saves through the store), SessionSettings and log/SessionLogFiles.h. The session
// keeps the order of things: what a notification changes, which virtual step comes next.
//
// Construction is two-phase: construct, then Init() (Make<T> does both), so that Init reaches
// the overrides of the class made. Destruction: a derived session's destructor calls
// MarkDestroying() first thing, so that no dispatch reaches its parts while they go, and
// BeginDestroy() too when its watchers may call its overrides. The base then frees its
// TOrvSync, leaves the pools, clears the history and tells the subscribed components.
//
// Threads: notifications are raised on any thread (the socket reader for most codes).
// Field lists, the history, the screen lock, the waits and the log may be used from any
// thread. Settings, links and the component tree belong to the thread that owns the
// components (the main thread in practice): bind and unbind links while no rebuild or wait
// uses them. A subscriber must not go while a dispatch may be calling it.
#include "engine/session/OrvSync.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/InterfaceLink.h"
#include "engine/base/OrvConsts.h"
#include "engine/fields/FieldLists.h"
#include "engine/fields/HostFields.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/log/OrvLogg.h"
#include "engine/log/SessionLogFiles.h"
#include "engine/session/BaseProfile.h"
#include "engine/session/EventHandOff.h"
#include "engine/session/HotspotHandOff.h"
#include "engine/session/IOrvHotspots.h"
#include "engine/session/IOrvTrace.h"
#include "engine/session/NotificationList.h"
#include "engine/session/OrvNotification.h"
#include "engine/session/PromptClock.h"
#include "engine/session/ProfileStoreUse.h"
#include "engine/session/ScreenHistory.h"
#include "engine/session/ScreenPlanes.h"
#include "engine/session/ScreenText.h"
#include "engine/session/SessionActivity.h"
#include "engine/session/SessionSettings.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/RecursiveLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orv {

struct KeyPolicy;

class TOrvComApi : public Component, public IProfileSession {
public:
    static constexpr int kHistoryDepth = ScreenHistory::kDepth;  // screens the history keeps
    static constexpr int kScreenCells = ScreenPlanes::kCells;
    static constexpr int kMinFtBufferSize = SessionSettings::kMinFtBufferSize;
    static constexpr int kMaxFtBufferSize = SessionSettings::kMaxFtBufferSize;
    static constexpr int kAidUnlockWaitMs = 1000;  // how long an AID waits for a locked keyboard

    // Constructs T and runs Init. With an owner the owner owns the session: release the pointer.
    template <class T, class... Args>
    static std::unique_ptr<T> Make(Args&&... args);

    explicit TOrvComApi(Component* owner = nullptr);
    ~TOrvComApi() override;
    // Second phase: SubKey becomes the class name without its first letter. Overrides call it first.
    virtual void Init();
    // The most derived class's name, without namespaces ("TOrv3270E").
    std::string ClassName() const;

    // ---- Settings (owning thread): SessionSettings; host, port and device name are the
    // current host entry's (BaseProfile); GetSubKey is "Connections" with an XML store bound ----
    virtual bool GetUseLastLUName() const { return false; }
    virtual void SetUseLastLUName(bool /*value*/) {}
    virtual std::int32_t GetPort() const { return m_profile.CurrentHost().Port; }
    virtual void SetPort(std::int32_t value) { m_profile.CurrentHost().Port = value; }
    virtual std::string GetLastLUName() const { return {}; }
    virtual void SetLastLUName(const std::string& /*value*/) {}
    virtual std::string GetDeviceName() const { return m_profile.CurrentHost().DeviceName; }
    virtual void SetDeviceName(const std::string& value) { m_profile.CurrentHost().DeviceName = value; }
    std::string GetSubKey() const override;
    void SetSubKey(std::string value) { m_settings.SetSubKey(std::move(value)); }
    virtual std::string GetModel() const { return "2E"; }
    virtual void SetHost(const std::string& value) { m_profile.CurrentHost().Address = value; }
    virtual std::string GetHost() const { return m_profile.CurrentHost().Address; }
    virtual void SetSessionType(const std::string& value) { m_settings.SetSessionType(value); }
    virtual std::string GetSessionType() const { return m_settings.SessionType(); }
    virtual std::int32_t GetCols() const { return m_cols; }
    virtual std::int32_t GetRows() const { return m_rows; }
    virtual std::int32_t GetFtBufferSize() const { return m_settings.FtBufferSize(); }
    virtual void SetFtBufferSize(std::int32_t value) { m_settings.SetFtBufferSize(value); }
    virtual OrvFtHandler GetFtHandler() const { return m_settings.FtHandler(); }
    virtual void SetFtHandler(OrvFtHandler handler) { m_settings.SetFtHandler(std::move(handler)); }
    virtual void SetLastErrMsg(const std::string& text) { m_settings.SetLastErrMsg(text); }
    std::string LastErrMsg() const { return m_settings.LastErrMsg(); }
    // The base stores and returns the text; the display sessions parse and rebuild it.
    std::string GetConnectionString() override { return m_texts.ConnectionString; }
    void SetConnectionString(const std::string& text) override { m_texts.ConnectionString = text; }
    virtual std::string GetConversionTable() const = 0;
    virtual void SetConversionTable(const std::string& name) = 0;
    virtual void SetOutputCodePage(const std::string& name) { m_settings.SetOutputCodePage(name); }
    virtual void SetCodePage(const std::string& value) { m_settings.SetCodePage(value); }
    virtual void SetInputCodePage(const std::string& name) { m_settings.SetInputCodePage(name); }
    std::string CodePage() const { return m_settings.CodePage(); }
    std::string InputCodePage() const { return m_settings.InputCodePage(); }
    std::string OutputCodePage() const { return m_settings.OutputCodePage(); }
    virtual TSessionState GetSessionState() const { return m_sessionState; }
    bool ExcludeEmptyFields() const { return m_settings.ExcludeEmptyFields(); }
    void SetExcludeEmptyFields(bool value) { m_settings.SetExcludeEmptyFields(value); }

    // ---- Session profile (owning thread) ----
    // Stores the link; a store given loads its default profile, errors ignored.
    virtual void SetOrvProfiles(Component* store);
    Component* OrvProfiles() const { return m_profile.StoreComponent(); }
    // SetConnectionName, LoadProfile, SaveProfile and LoadDefaultProfile: ProfileStoreUse.
    virtual void SetConnectionName(const std::string& name) { m_profileStore.SetConnectionName(name); }
    virtual std::string GetConnectionName() const { return m_profile.Name(); }
    // The base part is BaseProfile's; overrides call the base first.
    virtual void LoadFromXml(const TXMLConnectionType& connection) { m_profile.Load(connection); }
    virtual void SaveToXml(TXMLConnectionType& connection);
    // SaveToXml into a new Connection document, as file text.
    std::string GetXml() override;
    // The text parsed (declaration put in front when it lacks one) and LoadFromXml.
    // EXmlBindingError when it does not parse or its root is not Connection.
    void SetXml(const std::string& text) override { LoadFromXml(ParseConnection(text)); }
    void LoadConnection(const std::string& fileName) { LoadFromXml(orv::LoadConnection(fileName)); }
    void LoadProfile(const std::string& name, const std::string& id) override { m_profileStore.Load(name, id); }
    virtual void SaveProfile(const std::string& name) { m_profileStore.Save(name); }
    void NewConnectionId() { m_profile.NewId(); }
    const std::string& ProfileId() const { return m_profile.Id(); }
    // Names the session's device-name suffix pool too. Set while not connected.
    void SetProfileId(std::string id) { m_profile.SetId(std::move(id)); }
    std::int32_t ProfileLocationIndex() const { return m_profile.Location(); }
    const std::string& Desc() const { return m_profile.Description(); }
    void SetDesc(std::string text) { m_profile.SetDescription(std::move(text)); }
    // The name the current profile was loaded under; empty when none.
    const std::string& LoadedProfileName() const { return m_profile.LoadedName(); }
    // Host entries: entry 0 is the main host.
    void AddHost(const std::string& address, const std::string& deviceName, std::int32_t port)
        { m_profile.AddHost(address, deviceName, port); }
    const std::vector<TOrvHostInfo>& Hosts() const { return m_profile.Hosts(); }
    std::size_t CurrentHostIndex() const { return m_profile.CurrentHostIndex(); }

    // Texts kept for the emulator and the COM controls (SessionTexts).
    const std::string& AutoConnect() const { return m_texts.AutoConnect; }
    void SetAutoConnect(std::string text) { m_texts.AutoConnect = std::move(text); }
    const std::string& HotSpotList() const { return m_texts.HotSpotList; }
    void SetHotSpotList(std::string text) { m_texts.HotSpotList = std::move(text); }
    const std::string& ScreenStyle() const { return m_texts.ScreenStyle; }
    void SetScreenStyle(std::string text) { m_texts.ScreenStyle = std::move(text); }
    const std::string& KbdProfile() const { return m_texts.KbdProfile; }
    void SetKbdProfile(std::string text) { m_texts.KbdProfile = std::move(text); }
    const std::string& WrapperList() const { return m_texts.WrapperList; }
    void SetWrapperList(std::string text) { m_texts.WrapperList = std::move(text); }
    const std::string& PageText() const { return m_texts.PageText; }
    void SetPageText(std::string text) { m_texts.PageText = std::move(text); }

    // ---- Dispatch ----
    // The base raises the notification at once (NotifyEvent).
    virtual void PostEvent(std::uint8_t code) { NotifyEvent(code); }
    // Rebuilds the derived lists of the newest screen and applies the hotspots. The session
    // classes override it: screen lock, NewScreen, fill Fields, this base part, unlock.
    virtual void UpdateFields();
    // The dispatcher: bookkeeping for the code, the subscribers of the code in list order, then
    // the published handler. A handler that throws ends this one dispatch; nothing leaves.
    virtual void NotifyEvent(std::uint8_t code);
    virtual void SetMessageLine(const std::string& /*text*/) {}
    // With rebuild, UpdateFields; otherwise the screen counter goes up and the hotspots are
    // applied in the calling thread. Then ceScreenChanged through PostEvent.
    virtual void ScreenChanged(bool rebuild);
    // Run handler with this session as sender, now (never throws) or queued so that a session
    // that goes first is not called: EventHandOff's Run and Post.
    virtual void SyncCall(const OrvNotifyEvent& handler) { if (handler) m_handOff.Run(handler, *this); }
    virtual void AsyncCall(const OrvNotifyEvent& handler) { m_handOff.Post(handler, *this); }

    // ---- Keys and connection ----
    // Refuses in history mode; waits up to kAidUnlockWaitMs for a locked keyboard (and goes on
    // either way); records number as the last AID and its name as the current AID text.
    // Sends nothing: the session classes call it and then send.
    virtual void SetAidKey(std::uint8_t number);
    // Types a key string: runs of text into the fields from the cursor field on, tokens in
    // braces ("{ENTER}", "{TAB}", ...) as keys. A text with a single "@" is left to the
    // session classes. Raises EParameterError "Invalid cursor position" when text is to be
    // typed or a token needs the cursor field and no edit field holds the cursor.
    virtual void SendKeys(const std::string& text);
    // Clears the time-out flag, the screen counter and LastErrMsg; opens nothing.
    virtual void Connect();
    // Connect of the session's TOrvSync: true when connected within timeoutMs.
    virtual bool ConnectAndWait(int timeoutMs) { return m_sync->Connect(timeoutMs); }
    virtual void Disconnect() { NotifyEvent(ceDisconnecting); }
    virtual void Refresh() {}
    // parent: a native window to embed the editor in, or null.
    virtual void ShowEditor(void* /*parent*/) {}
    // Closes the editor ShowEditor embedded, keeping its changes when asked.
    virtual void CloseEditor(bool /*applyChanges*/) {}
    // Sends the AID or key of that name; true when it was sent.
    virtual bool SendAid(const std::string& name) = 0;
    // SendAid by number (AttentionKeys), for a key that is numbered already (a keyboard map's):
    // the display sessions send a number their SendAid has a name for and raise
    // EParameterError "Invalid aid key" for any other; a session that sends keys by name sends
    // AidName (number).
    virtual bool SendAttentionKey(std::uint8_t number) { return SendAid(AidName(number)); }
    virtual void SendAidKey(std::uint8_t number) { SetAidKey(number); }
    virtual bool IsConnected() const = 0;
    virtual bool SystemRequest(const std::string& /*command*/) { SendAid(AidName(akSysReq)); return true; }
    // Whether the operator is asked for the system-request command line (a 5250 setting).
    virtual bool AsksSysReqCommand() const { return false; }
    // The text of one 1-based row, with attribute and extended-attribute characters as asked
    // (with eab, two characters a cell). Raises for a row outside the screen.
    virtual std::string GetRowText(int row, bool attr, bool eab) = 0;
    // The same without attributes, under the screen lock.
    virtual std::string GetScreenRow(int row) { std::scoped_lock lock(m_screenLock); return GetRowText(row, false, false); }
    bool Press(const std::string& name) { return SendAid(name); }
    // SendAid, then WaitForUnlock: true when the unlock came in time.
    bool PressAndWait(const std::string& name, int timeoutMs) { SendAid(name); return WaitForUnlock(timeoutMs); }
    void TypeKeys(const std::string& text) { SendKeys(text); }

    // ---- Subscribers (any thread; component registration on the owning thread) ----
    // Order and removal follow NotificationList. A synchronous subscription turns
    // SynchronizeEvents on. subscriber, when given, and the session tell each other when they
    // go; the subscriber's entries go with it.
    void AddNotification(Component* subscriber, std::uint8_t code, std::uint32_t threadMode, std::int32_t priority,
                         bool synchronous, OrvNotifyMethod handler);
    void RemoveNotification(std::uint8_t code, const OrvNotifyMethod& handler) { m_notifications.Remove(code, handler); }
    // Forgets the component in the list of subscribed components; its entries stay.
    void RemoveSubscriber(Component& subscriber) { m_notifications.ForgetSubscriber(subscriber); }
    std::vector<TOrvNotification> Notifications() const { return m_notifications.Entries(); }
    // Live synchronous subscriptions: a subscriber that leaves turns SynchronizeEvents off only
    // when none is left, or other subscribers' GUI handlers would run on the reader thread.
    std::size_t SynchronousNotificationCount() const;
    // False only when raising code would run no subscriber and no published handler.
    bool MayReachHandler(std::uint8_t code) const;

    bool SynchronizeEvents() const { return m_handOff.Synchronize(); }
    void SetSynchronizeEvents(bool value) { m_handOff.SetSynchronize(value); }
    // From now on NotifyEvent does nothing; for the session's last moments.
    void DisableEvents() { m_eventsOff = true; }
    void SetCurrentEvent(std::uint8_t code) { m_currentEvent.store(code, std::memory_order_release); }
    std::uint8_t CurrentEvent() const { return m_currentEvent.load(); }
    // ThreadId of the thread that dispatched last.
    std::uint32_t DispatchThread() const { return m_dispatchThread.load(); }

    // Published handlers, run after the subscribers of their code. Set them before the session
    // raises notifications. OnSendAid is called by the session classes when they send an AID.
    OrvNotifyEvent OnConnect, OnConnectionFail, OnDisconnect, OnSessionState, OnScreenChange, OnSystemLock,
        OnSystemUnLock, OnSendAid;

    // ---- Links (owning thread; std::invalid_argument for an object that is no component) ----
    // Also writes the page text to the trace as a type-2 record when there is one, and binds
    // the own TOrvSync to it.
    void SetOrvTrace(IOrvTrace* trace);
    IOrvTrace* OrvTrace() const { return m_orvTrace.Get(); }
    void SetOrvHotSpots(IOrvHotspots* hotspots) { m_hotspots.Set(hotspots); }
    IOrvHotspots* OrvHotSpots() const { return m_hotspots.Get(); }
    TOrvSync& Sync() const { return *m_sync; }
    // The time the user spent in this session's prompts; a connect wait leaves it out.
    PromptClock& Prompts() { return m_prompts; }

    // ---- State; InactivityTimeout: minutes without an AID after which a keep-alive tick sets
    // TimedOut (SessionActivity) ----
    bool GetIsLocked() const { return m_isLocked.load(); }
    std::int32_t ScreenCounter() const { return m_history.Counter(); }
    const std::string& SessionId() const { return m_sessionId; }
    std::uint8_t LastAidKey() const { return m_lastAidKey.load(); }
    std::int32_t InactivityTimeout() const { return m_activity.InactivityTimeout(); }
    void SetInactivityTimeout(std::int32_t minutes) { m_activity.SetInactivityTimeout(minutes); }
    bool TimedOut() const { return m_activity.TimedOut(); }
    SystemTimePoint ConnectTime() const { return m_activity.ConnectTime(); }
    SystemTimePoint LastActivityTime() const { return m_activity.LastActivity(); }
    void SetLastActivityTime(SystemTimePoint time) { m_activity.SetLastActivity(time); }

    // ---- Screens and field lists (any thread; the rules are ScreenHistory's) ----
    // The lists of the screen the history index selects. Never null.
    std::shared_ptr<THostFields> GetHostFields() const { return m_history.Selected()->Fields(); }
    std::shared_ptr<THostFields> GetEditFields() const { return m_history.Selected()->EditFields(); }
    std::shared_ptr<THostFields> GetJoinedFields() const { return m_history.Selected()->JoinedFields(); }
    std::shared_ptr<THostFields> GetJoinedEditFields() const { return m_history.Selected()->JoinedEditFields(); }
    // Its Lists look at the lists without making the joined ones.
    std::shared_ptr<TOrvFieldsInfo> GetScreenInfo() const { return m_history.Selected(); }

    // History mode: an index above 0 shows an older screen; input is refused meanwhile.
    void SetHistoryIndex(int index) { m_history.SetIndex(index); }
    int HistoryIndex() const { return m_history.Index(); }
    bool IsHistoryMode() const { return HistoryIndex() > 0; }
    int HistoryCount() const { return m_history.Count(); }

    // The new, empty lists of a new screen, for the rebuild to fill.
    std::shared_ptr<TOrvFieldsInfo> NewScreen() { return m_history.NewScreen(); }
    void ResetScreenCounter() { m_history.ResetCounter(); }
    // Data that stands in for a screen without lists (a printer's text): the waits for a new
    // screen see it by the counter.
    void CountScreen() { m_history.CountScreen(); }
    void ClearHistory() { m_history.Clear(); }

    // The derived lists: fields/FieldLists.h.
    static void BuildEditFields(THostFields& fields, THostFields& editFields, bool excludeEmpty, std::uint8_t firstCellIsAttr)
        { orv::BuildEditFields(fields, editFields, excludeEmpty, firstCellIsAttr); }
    static void SplitFields(const THostFields& fields, THostFields& splitList, THostFields& splitEditList)
        { orv::SplitFields(fields, splitList, splitEditList); }
    static void JoinFields(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList)
        { orv::JoinFields(fields, joinedList, joinedEditList); }

    bool IsScreenEmpty() const { return m_history.ScreenEmpty(); }
    static bool IsFieldModified(const TOrvField* field) { return orv::IsFieldModified(field); }
    // A key string with an "@" that is not half of "@@" holds mnemonics, which only the
    // display sessions interpret.
    static bool HasKeyMnemonics(std::string_view text);
    bool AnyFieldModified() const { return orv::AnyFieldModified(*GetEditFields()); }
    std::string GetAidString() const { return GetEditFields()->AidText(); }
    void SetAidString(const std::string& name) { GetEditFields()->SetAidText(name); }
    // The AID number of GetAidString (ENTER 1 ... HELP 38), 0 for any other text.
    std::uint8_t GetAidKey() const;

    // The screen lock, re-entrant; the session classes rebuild under it. LockScreen and
    // UnLockScreen log at level 1 with the lock's depth.
    bool TryLockScreen() { return m_screenLock.try_lock(); }
    void LockScreen();
    void UnLockScreen();
    // Holds the screen lock for a scope.
    class ScreenLockGuard {
    public:
        explicit ScreenLockGuard(TOrvComApi& session) : m_session(session) { m_session.LockScreen(); }
        ~ScreenLockGuard() { m_session.UnLockScreen(); }
        ScreenLockGuard(const ScreenLockGuard&) = delete;
        ScreenLockGuard& operator=(const ScreenLockGuard&) = delete;
    private:
        TOrvComApi& m_session;
    };

    // The text of 1-based positions from..to (from <= 0 means 1; to <= 0 or past the screen
    // means its end); with eab two characters a cell. Read under the screen lock when it is free.
    std::string GetText(int from, int to, bool attr, bool eab);
    void SetText(int to, const std::string& text);
    void PutText(int row, int col, const std::string& text) { orv::PutText(*GetHostFields(), row, col, text); }
    // Column count 0 means 80.
    static void PosToRowCol(int pos, int cols, int& col, int& row) { orv::PosToRowCol(pos, cols, col, row); }
    static int RowColToPos(int row, int col, int cols) { return orv::RowColToPos(row, col, cols); }

    // ---- Waits: those of the own TOrvSync (timeouts in ms, -1 its WaitTimeout) ----
    bool WaitForNewUnlock(int timeoutMs) { return m_sync->WaitForNewUnlock(timeoutMs); }
    bool WaitForNewScreen(int timeoutMs) { return m_sync->WaitForNewScreen(timeoutMs); }
    // Does not reset the screen event first.
    bool WaitForScreen(int timeoutMs) { return m_sync->WaitForScreen(timeoutMs, false); }
    bool WaitForUnlock(int timeoutMs) { return m_sync->WaitForUnlock(timeoutMs); }
    bool WaitForConnect(int timeoutMs) { return m_sync->WaitForConnect(timeoutMs); }
    bool WaitForDisconnect(int timeoutMs) { return m_sync->WaitForDisconnect(timeoutMs); }
    bool Wait(int timeoutMs) { return m_sync->Wait(timeoutMs); }
    bool WaitFor(const std::string& text, int timeoutMs, bool waitNew, int startPos)
        { return m_sync->WaitFor(text, timeoutMs, waitNew, startPos); }
    // The index of the first text found, -1 when none came in time.
    int WaitForEx(std::span<const std::string> texts, int timeoutMs, bool waitNew)
        { return m_sync->WaitForAny(texts, timeoutMs, waitNew); }

    // ---- Logging (any thread; never throws): SessionLogFiles ----
    // True when a line of this level would be written: a line that costs work to make is
    // made only then.
    bool LogOn(int level) const { return m_logs.On(level); }
    // Writes the lines held back for a batch (own and process files); for disconnects,
    // errors and the end of a block of received data.
    void FlushLogs() { m_logs.Flush(); }
    void WriteLog(int level, std::string_view text) {
        if (m_logs.On(level)) m_logs.Write(level, text);
    }
    void LogData(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) {
        m_logs.Data(level, title, ebcdic, bytes);
    }
    void LogDataStr(int level, std::string_view title, bool ebcdic, std::string_view bytes) {
        LogData(level, title, ebcdic,
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    void LogValues(int level, std::string_view title, std::initializer_list<LogParam> params) {
        m_logs.Values(level, title, std::span<const LogParam>(params.begin(), params.size()));
    }
    void LogValues(int level, std::string_view title, std::span<const LogParam> params) {
        m_logs.Values(level, title, params);
    }
    // Logs "Releasing SessionId:%s" at level 9 and gives the session back to its pool.
    void ReleaseToPool();

protected:
    // Set first thing in the destructors of the session classes: dispatch stops at once.
    void MarkDestroying() { m_handOff.Close(); }
    bool IsBeingDestroyed() const { return m_handOff.Closed(); }

    void Notification(Component& component, Operation operation) override;

    void SetScreenEmpty(bool value) { m_history.SetScreenEmpty(value); }
    // UpdateFields with the connected state its caller filled the screen for: a session not
    // connected shows no fields. With a source, the caller left the host fields to it and
    // they are made on the first read, with the edit list (TOrvFieldsInfo::Defer).
    void FinishFields(bool connected, std::shared_ptr<IHostFieldsSource> source = nullptr);
    // Matches the screen against the hotspots, when there are any.
    void ApplyHotspots(const IOrvFieldsInfo& info);
    // True while the newest screen's lists are those the last FinishFields made for that
    // connected state, as it left them: no list changed and no field of them modified since
    // (typing, the cursor, an AID text, a clear, a new screen all count), and the session's
    // size still that of the lists' header. The caller holds the screen lock. Those lists,
    // or null when they are not kept.
    std::shared_ptr<TOrvFieldsInfo> ScreenKept(bool connected);
    // A screen whose record changed nothing the lists were made from, on the lists it has
    // (`kept`, from ScreenKept): counted as a new screen, numbered, out of history mode and
    // matched against the hotspots as a rebuild would, without rebuilding. The caller holds
    // the screen lock, and ScreenKept answered `kept` under that hold.
    void RecountScreen(TOrvFieldsInfo& kept);
    // The keyboard-locked flag, for session classes whose bookkeeping frees the keyboard.
    void SetIsLocked(bool value) { m_isLocked = value; }
    void SetStoredScreenSize(std::int32_t rows, std::int32_t cols) { m_rows = rows; m_cols = cols; }
    void SetStoredSessionState(TSessionState state) { m_sessionState = state; }
    void SetCurrentHostIndex(std::size_t index) { m_profile.SetCurrentHostIndex(index); }
    std::span<std::uint8_t, kScreenCells> ScreenPlane(ScreenPlaneKind plane) { return m_planes.Plane(plane); }
    // The field-attribute mark of screen position 1, without making the flags plane.
    void SetFirstCellMark(std::uint8_t mark) { m_planes.SetFirstCellMark(mark); }

    // Holds back the lines this thread writes until the returned batch ends (see LogBatch).
    [[nodiscard]] SessionLogFiles::Batch BatchLogs() { return SessionLogFiles::Batch(m_logs); }
    // The session's own log files while Debug is on; null closes them.
    void SetSessionLogs(std::unique_ptr<CFechaLogg> text, std::unique_ptr<CFechaLogg> data)
        { m_logs.Set(std::move(text), std::move(data)); }
    // The folder of the own text log, empty while there is none.
    std::string SessionLogDirectory() const { return m_logs.Directory(); }

    // Types a whole key string by policy under the screen lock, so that it sees the lists of
    // one screen, never those of a rebuild half done; the AID it ends with, to send after.
    std::optional<std::uint8_t> TypeUnderScreenLock(const KeyPolicy& policy, std::string_view keys);

    // Loads the store's last used profile, unless a profile is loaded already.
    virtual void LoadDefaultProfile() { m_profileStore.LoadDefault(); }
    // The session type without its leading "TN" (any case): the profile type of the stores.
    std::string ProfileType() const override { return m_settings.ProfileType(); }

private:
    void Bookkeeping(std::uint8_t code);
    // Waits up to kAidUnlockWaitMs until the keyboard is free.
    void AwaitUnlockForAid();
    const OrvNotifyEvent* PublishedHandler(std::uint8_t code) const;

    NotificationList m_notifications;
    EventHandOff m_handOff;
    std::atomic<bool> m_eventsOff{false};
    std::atomic<std::uint8_t> m_currentEvent{ceNoevent};
    std::atomic<std::uint32_t> m_dispatchThread{0};
    std::atomic<bool> m_isLocked{false};
    SessionActivity m_activity;
    PromptClock m_prompts;

    ScreenHistory m_history;
    // The joined fields of screens every holder let go of, made new for later joins.
    const std::shared_ptr<JoinPool> m_joinPool = std::make_shared<JoinPool>();
    RecursiveLock m_screenLock;
    // The lists of the last rebuild and their change counts as it left them.
    struct BuiltScreen {
        std::weak_ptr<TOrvFieldsInfo> info;
        // Fields' and EditFields' counts beside a deferred fill (EditsBesideFill); the joined
        // lists answer for themselves (JoinedAsMade).
        std::array<std::uint32_t, 2> edits{};
        std::uint8_t rows = 0;  // the top list's header, as built
        std::uint8_t cols = 0;
        bool connected = false;
        // The edit list leaves empty fields out by this setting as it stood.
        bool excludeEmpty = false;
    };
    void NoteBuiltScreen(const std::shared_ptr<TOrvFieldsInfo>& info, bool connected);
    BuiltScreen m_built;
    HotspotHandOff m_hotspots;
    ScreenPlanes m_planes;

    BaseProfile m_profile;
    SessionSettings m_settings;
    ProfileStoreUse m_profileStore{m_profile, *this};
    std::atomic<std::uint8_t> m_lastAidKey{0};
    TSessionState m_sessionState = ssNoSession;
    std::int32_t m_cols = 0;
    std::int32_t m_rows = 0;
    SessionTexts m_texts;
    std::string m_sessionId;

    InterfaceLink<IOrvTrace> m_orvTrace;
    std::unique_ptr<TOrvSync> m_sync;
    SessionLogFiles m_logs;
};

template <class T, class... Args>
std::unique_ptr<T> TOrvComApi::Make(Args&&... args) {
    static_assert(std::is_base_of_v<TOrvComApi, T>);
    auto session = std::make_unique<T>(std::forward<Args>(args)...);
    session->Init();
    return session;
}

}  // namespace orv
