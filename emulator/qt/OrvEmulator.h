#pragma once
// The published emulator control: the emulator bound to an AID keyboard hook, with the
// clipboard shortcuts, a screen refresh driven by the session's notifications and a
// deferred-refresh bracket (BeginUpdate, EndUpdate), and the AID keys sent through the session.
//
// Its own subscriptions (thread mode 1, priority 0, synchronous) run before the emulator's
// (priority 5); the emulator's ceScreenChanged calls ScreenChanged, which refreshes.
//
// Threads: the GUI thread only, as the screen.
#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "emulator/qt/OrvCustomEmulator.h"
#include "platform/Component.h"

namespace orv {

class IOrvFieldsInfo;
class THostFields;
class TOrvAidHook;

// A component too, so that controls and pages can name it by handle and link to it.
class TOrvEmulator : public TOrvCustomEmulator, public Component {
public:
    static constexpr std::uint32_t kThreadMode = 1;
    static constexpr std::int32_t kPriority = 0;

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
    void keyPressEvent(QKeyEvent* event) override;
    // $5B3: ScreenChanged handles it at once, the local function "Restore" posts it.
    void RefreshFromSession() override { HandleRefresh(); }

private:
    class Links;
    void HandleRefresh();
    void DoConnected(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void DoDisconnected(TOrvComApi& sender);
    void DoKbdUnLocked(TOrvComApi& sender);
    void DoKbdLocked(TOrvComApi& sender);
    void ClearView();
    void ForgetHook();

    std::unique_ptr<Links> m_links;
    int m_updateCount = 0;
    std::int32_t m_screensAtBegin = 0;
    bool m_inRefresh = false;
    std::shared_ptr<IOrvFieldsInfo> m_screenInfo;
};

}  // namespace orv
