#include "emulator/qt/OrvEmulator.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include <array>

#include "emulator/qt/OrvAidHook.h"
#include "engine/base/AttentionKeys.h"
#include "engine/session/SessionSubscriptions.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "platform/ComponentLink.h"

namespace orv {

// The control's side of its links: the session tells it when it goes, and its entries go
// with it; the hook link clears itself.
class TOrvEmulator::Links final : public Component {
public:
    explicit Links(TOrvEmulator& emulator)
        : session(*this, emulator, Subscriptions(), {kThreadMode, kPriority, true}) {}
    static std::span<const SessionSubscription<TOrvEmulator>> Subscriptions();

    SessionLink session;
    ComponentLink<TOrvAidHook> hook;
};

std::span<const SessionSubscription<TOrvEmulator>> TOrvEmulator::Links::Subscriptions() {
    // ceScreenChanged comes through the emulator's own subscription, which calls ScreenChanged
    // and leaves the refresh to it; a second one here would refresh every screen twice.
    static constexpr std::array<SessionSubscription<TOrvEmulator>, 5> kEntries{{
        {ceSessionConnected, &TOrvEmulator::DoConnected},
        {ceSendAid, &TOrvEmulator::DoSendAid},
        {ceSessionDisconnected, &TOrvEmulator::DoDisconnected},
        {ceKbdUnLocked, &TOrvEmulator::DoKbdUnLocked},
        {ceKbdLocked, &TOrvEmulator::DoKbdLocked},
    }};
    return kEntries;
}

TOrvEmulator::TOrvEmulator(QWidget* parent) : TOrvCustomEmulator(parent), m_links(std::make_unique<Links>(*this)) {
    // The system's fixed-pitch face; the font fitter falls back to another fixed one.
    QFont face = font();
    face.setFamily("FixedSys");
    setFont(face);
    SetCursorShown(false);
}

TOrvEmulator::~TOrvEmulator() {
    SetOrvAidHook(nullptr);
    SetOrvCom(nullptr);
}

TOrvAidHook* TOrvEmulator::OrvAidHook() const { return m_links->hook.Get(); }

void TOrvEmulator::SetOrvAidHook(TOrvAidHook* hook) {
    if (hook) {
        if (TOrvComApi* session = m_links->session.Get()) hook->AttachSession(session);
        hook->AidKeyCallback = [this](const AttentionKeyPress& key) {
            return key.number ? Core().SendAttentionKey(*key.number, key.name) : AidKeyPressed(key.name);
        };
        hook->LocalKeyCallback = [this](const std::string& name) { return LocalKeyPressed(name); };
        hook->CharCallback = [this](char32_t ch) { return ch <= 0xFFFF && KeyChar(QChar(static_cast<char16_t>(ch))); };
        hook->SetControl(this);
        hook->SetActive(true);
    } else {
        ForgetHook();
    }
    m_links->hook = hook;
}

void TOrvEmulator::ForgetHook() {
    TOrvAidHook* old = m_links->hook.Get();
    if (old == nullptr) return;
    old->AidKeyCallback = nullptr;
    old->LocalKeyCallback = nullptr;
    old->CharCallback = nullptr;
    old->SetControl(nullptr);
}

void TOrvEmulator::SetOrvCom(TOrvComApi* session) {
    if (TOrvAidHook* hook = m_links->hook.Get()) hook->AttachSession(session);
    TOrvComApi* old = m_links->session.Get();
    if (m_links->session.Set(session) && old) m_screenInfo.reset();
    if (session) session->SetSynchronizeEvents(true);
    TOrvCustomEmulator::SetOrvCom(session);
    // Other synchronous subscribers (a status bar, a transfer) still need the GUI thread.
    if (old && old != session && old->SynchronousNotificationCount() == 0) old->SetSynchronizeEvents(false);
    // An unbound screen would keep showing the fields of a session it no longer follows.
    if (old && !session) {
        Core().MoveCursor(0, false);
        ClearView();
    }
}

// ------------------------------------------------------------------ refresh

void TOrvEmulator::Refresh() {
    TOrvComApi* session = m_links->session.Get();
    if (!session) return;
    const bool shown = CursorShown();
    HideCursor();
    session->Refresh();
    m_screenInfo = session->GetScreenInfo();
    try {
        Core().Refresh();
    } catch (const std::exception& error) {
        LogText(1, std::string("TOrvEmulator.Refresh: ") + error.what());
    }
    if (OnScreenRefreshed) OnScreenRefreshed(*this);
    if (shown) ShowCursor();
}

void TOrvEmulator::HandleRefresh() {
    TOrvComApi* session = m_links->session.Get();
    if (!session) return;
    if (session->GetRows() != Grid().Rows() || session->GetCols() != Grid().Cols()) {
        Grid().SetRows(session->GetRows());
        Grid().SetCols(session->GetCols());
        RefitFonts();
    }
    Refresh();
    ReplayTypeAhead();
    SetCursorPos(GetCursorPos());
}

void TOrvEmulator::ScreenChanged() {
    if (m_links->session && m_updateCount <= 0) HandleRefresh();
}

void TOrvEmulator::BeginUpdate() {
    if (m_updateCount == 0) {
        TOrvComApi* session = m_links->session.Get();
        m_screensAtBegin = session ? session->ScreenCounter() : 0;
    }
    ++m_updateCount;
}

void TOrvEmulator::EndUpdate() {
    if (m_updateCount <= 0) return;
    --m_updateCount;
    if (m_updateCount != 0) return;
    TOrvComApi* session = m_links->session.Get();
    if (session && session->ScreenCounter() != m_screensAtBegin) ScreenChanged();
}

std::shared_ptr<THostFields> TOrvEmulator::GetFields() const {
    return m_screenInfo ? m_screenInfo->Fields() : Grid().OwnFields();
}

std::shared_ptr<THostFields> TOrvEmulator::GetInputFields() const {
    return m_screenInfo ? m_screenInfo->EditFields() : nullptr;
}

// ------------------------------------------------------------------ AID keys

bool TOrvEmulator::CanSendKeys() {
    TOrvComApi* session = m_links->session.Get();
    return session && session->IsConnected();
}

bool TOrvEmulator::AidKeyPressed(const std::string& aid) { return Core().SendAttentionKey(aid); }

// ------------------------------------------------------------------ session notifications

void TOrvEmulator::DoConnected(TOrvComApi& /*sender*/) {
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

void TOrvEmulator::DoSendAid(TOrvComApi& sender) {
    const std::string aid = sender.GetAidString();
    const bool reset = AttentionKeyNumber(aid, KeyReader::Recorded) == akReset;
    if (!Core().TakeOwnAid() && isVisible() && isEnabled()) {
        if (reset)
            Reset();
        else
            PutFields();
    }
    if (!reset && aid.find_first_not_of(' ') != std::string::npos)
        Core().SetWaitingForUnlock(true);
}

void TOrvEmulator::DoDisconnected(TOrvComApi& /*sender*/) {
    Core().MoveCursor(0, false);
    Core().SetInputInhibit("", -1);
    Core().SetKeyListSuspended(false);
    ClearView();
}

void TOrvEmulator::ClearView() {
    m_screenInfo.reset();
    Grid().SetFields(nullptr);
    Grid().SetInputFields(nullptr);
    Grid().ClearScreen();
    TOrvScreen::UpdateScreen();
}

void TOrvEmulator::DoKbdUnLocked(TOrvComApi& /*sender*/) {
    Core().SetKeyListSuspended(false);
    ReplayTypeAhead();
}

void TOrvEmulator::DoKbdLocked(TOrvComApi& /*sender*/) {
    Core().SetKeyListSuspended(true);
    Core().SetWaitingForUnlock(true);
}

// ------------------------------------------------------------------ keys on the control

void TOrvEmulator::keyPressEvent(QKeyEvent* event) {
    TOrvCustomEmulator::keyPressEvent(event);
    if (Core().HexEntry() || !m_links->hook) return;
    if (event->modifiers() != Qt::ControlModifier) return;
    switch (event->key()) {
    case Qt::Key_A: SelectAll(); break;
    case Qt::Key_C: Copy(); break;
    case Qt::Key_N: TOrvScreen::CopyAppend(); break;
    case Qt::Key_X: Cut(); break;
    case Qt::Key_V: Paste(); break;
    case Qt::Key_Z: Undo(); break;
    case Qt::Key_P: TOrvScreen::PrintScreen(); break;
    default: return;
    }
    event->accept();
}

}  // namespace orv
