#pragma once
// The published emulator control: the emulator bound to an AID keyboard hook, with the
// clipboard shortcuts, a screen refresh driven by the session's notifications and a
// deferred-refresh bracket (BeginUpdate, EndUpdate), and the AID keys sent through the session.
//
// Its own subscriptions (thread mode 1, priority 0, synchronous) run before the emulator's
// (priority 5); the emulator's ceScreenChanged calls ScreenChanged, which refreshes. Event $5B3 (the refresh) is the Qt event kRefreshEvent; ScreenChanged handles
// it at once, the local function "Restore" posts it.
//
// Threads: the GUI thread only, as the screen.
#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "emulator/qt/OrvCustomEmulator.h"

namespace orv {

class IOrvFieldsInfo;
class THostFields;
class TOrvAidHook;

class TOrvEmulator : public TOrvCustomEmulator {
public:
    static constexpr std::uint32_t kThreadMode = 1;
    static constexpr std::int32_t kPriority = 0;
    static constexpr QEvent::Type kRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 0x5B3);

    explicit TOrvEmulator(QWidget* parent = nullptr);
    ~TOrvEmulator() override;

    TOrvAidHook* OrvAidHook() const;
    // Attaches the hook to the bound session and points its three routes here; null lets the
    // previous hook go (its routes cleared, left switched on).
    void SetOrvAidHook(TOrvAidHook* hook);
    void SetOrvCom(TOrvComApi* session);

    // The session's current screen into the view, the cursor at the host's.
    void Refresh();
    void BeginUpdate();
    // The outermost end shows, in one refresh, the screens that came meanwhile.
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // The lists of the screen taken at the last refresh, else the screen's own.
    std::shared_ptr<THostFields> GetFields() const;
    std::shared_ptr<THostFields> GetInputFields() const;

    bool CanSendKeys() override;
    // The emulator's check, then the session's SendAid; a session error answers false.
    bool AidKeyPressed(const std::string& aid) override;
    // ceScreenChanged: a refresh now, unless an update bracket is open.
    void ScreenChanged() override;
    bool OwnsRefresh() const override { return true; }

    // Called at the end of each screen refresh (not published).
    std::function<void(TOrvEmulator&)> OnScreenRefreshed;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Links;
    void Subscribe(TOrvComApi& session, bool add);
    void HandleRefresh();
    void DoConnected(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void DoDisconnected(TOrvComApi& sender);
    void DoKbdUnLocked(TOrvComApi& sender);
    void DoKbdLocked(TOrvComApi& sender);
    void ClearView();
    void ForgetHook();
    // The emulator's keys: local functions, reset, type-ahead and the pending key list.
    bool LocalKey(const std::string& name);
    void ResetKeyboard();
    void WaitForUnlock();
    void ResumeKeyList();
    void SuspendKeyList();
    void ReplayTypeAhead();

    std::unique_ptr<Links> m_links;
    int m_updateCount = 0;
    std::int32_t m_screensAtBegin = 0;
    bool m_ownAid = false;
    bool m_inRefresh = false;
    std::shared_ptr<IOrvFieldsInfo> m_screenInfo;
};

}  // namespace orv
