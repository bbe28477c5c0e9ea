#pragma once
// TOrvSync: blocking waits for host conditions of one session (connected, disconnected,
// keyboard unlocked, a new screen, a text on the screen, a printed document starting or
// ending), and key strings sent in parts with a settle wait at each wait mark.
//
// The session's notifications set and reset seven manual-reset events; the waits block on
// them. A wait on the main thread runs the calls queued for it while it blocks, so a session
// that hands its notifications to the main thread still reaches a waiter there.
//
// Time-outs are in milliseconds: -1 stands for WaitTimeout, any other value below 1 waits for
// nothing. A wait answers false (WaitForAny -1) when its condition did not come, never raises
// for a time-out, and writes "Entering"/"Leaving" lines at log level 5 through the session
// and call records to the bound trace. Without a session every wait answers false at once.
//
// Threads: waits and Cancel from any thread; the notification handlers run on the thread that
// dispatches the session's notifications. SetOrvCom and SetOrvTrace belong to the thread that
// owns the components, and must not run while a wait uses the object.
#include "engine/base/InterfaceLink.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"
#include "platform/Event.h"
#include "platform/RecursiveLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class IOrvTrace;
class TOrvComApi;

// What a connect that ran out of time leaves as the session's error when the connection gave
// none of its own.
inline constexpr const char* kConnectTimedOut = "The connection was not established in the time allowed.";

class TOrvSync final : public Component {
public:
    static constexpr int kDefaultWaitTimeout = 60000;
    static constexpr int kScreenStepMs = 10;       // step of a screen wait, which also watches the counter
    static constexpr int kFirstUnlockMs = 10000;   // settle wait for the first unlock after connecting
    static constexpr std::int32_t kPriority = 50;  // after the trace (100), before the display controls

    explicit TOrvSync(Component* owner = nullptr);
    ~TOrvSync() override;

    // Step of the empty-screen phase of Wait; 0 or less switches that phase off.
    int EmptyScreenDelay() const { return m_emptyScreenDelay.load(); }
    void SetEmptyScreenDelay(int ms) { m_emptyScreenDelay = ms; }
    int WaitTimeout() const { return m_waitTimeout.load(); }
    void SetWaitTimeout(int ms) { m_waitTimeout = ms; }

    // Moves the subscriptions from the session bound so far to session; null only unbinds
    // (and forgets the trace).
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const;
    // The trace that receives the call records (std::invalid_argument unless a component).
    void SetOrvTrace(IOrvTrace* trace);
    IOrvTrace* OrvTrace() const;

    bool IsConnected() const;

    // Connection, then (in the time left) the first session-state or unlock signal. Time the
    // user spends in the session's prompts (the certificate form) does not count.
    bool WaitForConnect(int timeoutMs);
    // True when the session is no longer connected.
    bool WaitForDisconnect(int timeoutMs);
    // The screen event or a move of the session's screen counter; with reset the event is
    // cleared on success.
    bool WaitForScreen(int timeoutMs, bool reset);
    // A screen the session's counter shows after the last snapshot (an AID or a wait's end).
    bool WaitForNewScreen(int timeoutMs);
    bool WaitForData(int timeoutMs) { return WaitForNewScreen(timeoutMs); }
    bool WaitForUnlock(int timeoutMs);
    bool WaitForNewUnlock(int timeoutMs);
    // The settle wait: connected, the first unlock after connecting, the keyboard unlocked,
    // and (with EmptyScreenDelay) a screen that is not empty.
    bool Wait(int timeoutMs);
    // value on any screen row, ignoring ASCII case; startPos is only logged.
    bool WaitFor(std::string_view value, int timeoutMs, bool waitNew, int startPos);
    // The index of the first of values found on the screen, -1 when none came in time.
    int WaitForAny(std::span<const std::string> values, int timeoutMs, bool waitNew);
    bool WaitForStartDoc(int timeoutMs);
    bool WaitForEndDoc(int timeoutMs);

    // Sends the parts of keys between the wait marks "@W" (not after "@") and "{WAIT}" to the
    // session's SendKeys, a Wait(-1) at each mark. False when not connected or a wait failed.
    // Typed text is logged and traced as "*" where it may go into a non-display field.
    bool SendKeys(std::string_view keys);
    // The session's Connect, then WaitForConnect; a wait that ran out leaves kConnectTimedOut
    // as the session's error unless the connection set one.
    bool Connect(int timeoutMs);
    // A connect begins: a failure of an earlier one no longer ends WaitForConnect.
    void ConnectStarting();
    // The session's Disconnect when it is connected, then WaitForDisconnect.
    bool Disconnect(int timeoutMs);
    // Ends the waits that run now, with their results as they stand.
    void Cancel();
    // A hook every wait of every sync object calls each kPumpStepMs while it blocks on the main
    // thread (a window's event pump during a script run); empty for none. Main thread only.
    static constexpr int kPumpStepMs = 10;
    static void SetWaitPump(std::function<void()> pump);

protected:
    void Notification(Component& component, Operation operation) override;

private:
    class CallRecord;
    class Frame;
    enum class Outcome { Signalled, Timeout, Cancelled };

    // onlyNew: the screen event counts only when the counter moved since the snapshot.
    bool AwaitScreen(int timeoutMs, bool reset, bool onlyNew);

    void DoConnect(TOrvComApi& sender);
    void DoConnectFail(TOrvComApi& sender);
    void DoDisconnect(TOrvComApi& sender);
    void DoSessionState(TOrvComApi& sender);
    void DoScreenAvailable(TOrvComApi& sender);
    void DoLock(TOrvComApi& sender);
    void DoUnlock(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void DoStartDocument(TOrvComApi& sender);
    void DoEndDocument(TOrvComApi& sender);

    Outcome WaitEvents(std::initializer_list<Event*> events, int timeoutMs);
    bool Cancelled() const { return m_cancelled.load(); }
    bool WaitDocument(const char* name, Event& document, int timeoutMs);
    int Search(TOrvComApi& session, std::span<const std::string> values, bool reportEach);
    static std::span<const SessionSubscription<TOrvSync>> Subscriptions();

    std::atomic<int> m_emptyScreenDelay{0};
    std::atomic<int> m_waitTimeout{kDefaultWaitTimeout};
    SessionLink m_orvCom;
    InterfaceLink<IOrvTrace> m_orvTrace;

    Event m_connected{ResetMode::Manual};
    Event m_connectFailed{ResetMode::Manual};  // the last connect failed; reset as the next begins
    Event m_unlocked{ResetMode::Manual};
    Event m_screen{ResetMode::Manual};
    Event m_sessionState{ResetMode::Manual};
    Event m_disconnected{ResetMode::Manual, true};
    Event m_startDocument{ResetMode::Manual};
    Event m_endDocument{ResetMode::Manual};
    Event m_cancel{ResetMode::Manual};

    RecursiveLock m_waitLock;  // held by WaitForScreen for its whole wait
    std::atomic<bool> m_locked{false};
    std::atomic<std::int32_t> m_snapshot{0};  // the screen counter as last observed
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_depth{0};  // waits running; the outermost one clears the cancel request
};

}  // namespace orv
