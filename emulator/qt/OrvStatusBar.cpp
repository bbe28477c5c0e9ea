/*
 * Turns session and emulator events into short texts on a row of labels. Session events come
 * through the subscription table of Links and emulator events through three handlers, and both end
 * in SetPanel, which stores the text in m_panels and has ShowPanel copy it to the label of the
 * same index. The lock panel is shared by both sources, and its current text also decides whether
 * a keyboard event of the session may change it. SetOrvCom replays the state of a session that is
 * already running, so the bar does not wait for the next event.
 */
#include "emulator/qt/OrvStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include <array>
#include <cstdio>

#include "emulator/qt/OrvEmulator.h"
#include "engine/base/AttentionKeys.h"
#include "engine/session/SessionSubscriptions.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvTelnet.h"
#include "platform/ComponentLink.h"

namespace orv {
namespace {

// These are positions in m_panels and must keep the order of DefaultStatusPanels; kMessage is also
// the place where UpgradeStatusPanels inserts.
enum PanelIndex { kState = 0, kTls = 1, kLock = 2, kInsert = 3, kCursor = 4, kMessage = 5, kError = 6 };

constexpr auto kRaised = TStatusPanelBevel::pbRaised;
constexpr auto kLowered = TStatusPanelBevel::pbLowered;

// An empty text counts as blank too.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::vector<TStatusPanel> DefaultStatusPanels() {
    using A = TPanelAlignment;
    return {
        {"OFF-LINE", 80, A::taLeftJustify, kLowered}, {"", 30, A::taCenter, kLowered},
        {"", 80, A::taCenter, kLowered},              {"Insert", 60, A::taCenter, kLowered},
        {"", 50, A::taCenter, kLowered},              {"", 28, A::taCenter, kLowered},
        {"", 200, A::taLeftJustify, kLowered},
    };
}

void UpgradeStatusPanels(std::vector<TStatusPanel>& panels) {
    // Only a list of exactly six is changed, so a second call finds seven and does nothing. The
    // insertion moves the error panel from index 5 to 6, where kError expects it.
    if (panels.size() != 6) return;
    panels.insert(panels.begin() + kMessage, TStatusPanel{"", 28, TPanelAlignment::taCenter, kLowered});
}

// The bar's side of the session link; the session drops its entries when the bar goes.
class TOrvStatusBar::Links final : public Component {
public:
    explicit Links(TOrvStatusBar& bar) : session(*this, bar, Subscriptions(), {kThreadMode, kPriority, true}) {}
    static std::span<const SessionSubscription<TOrvStatusBar>> Subscriptions();

    SessionLink session;
};

std::span<const SessionSubscription<TOrvStatusBar>> TOrvStatusBar::Links::Subscriptions() {
    using Entry = SessionSubscription<TOrvStatusBar>;
    // Static storage keeps the returned span valid after the call. The array size must follow the
    // entries: one entry too many does not compile, while one too few leaves an empty entry with a
    // null handler.
    static constexpr std::array<Entry, 9> kEntries{{
        {ceKbdUnLocked, &TOrvStatusBar::DoKbdUnLocked},
        {ceKbdLocked, &TOrvStatusBar::DoKbdLocked},
        {ceSessionConnected, &TOrvStatusBar::DoConnected},
        {ceSessionDisconnected, &TOrvStatusBar::DoDisconnected},
        {ceSessionConnectFail, &TOrvStatusBar::DoConnectFail},
        {ceSessionState, &TOrvStatusBar::DoSessionState},
        {ceSendAid, &TOrvStatusBar::DoSendAid},
        {ceMessageWaitingTurnOn, &TOrvStatusBar::DoMessageWaitingOn},
        {ceMessageWaitingTurnOff, &TOrvStatusBar::DoMessageWaitingOff},
    }};
    return kEntries;
}

TOrvStatusBar::TOrvStatusBar(QWidget* parent) : QWidget(parent), m_links(std::make_unique<Links>(*this)) {
    // Rebuild fetches this layout again through layout() and casts it to QHBoxLayout, so it must
    // exist first and keep its type.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    m_panels = DefaultStatusPanels();
    Rebuild();
}

TOrvStatusBar::~TOrvStatusBar() {
    // The session is let go while the panels and labels still exist.
    SetOrvCom(nullptr);
    // The emulator may outlive the bar; its handlers must not call into a freed one.
    ClearEmulatorHandlers();
}

void TOrvStatusBar::SetPanels(std::vector<TStatusPanel> panels) {
    m_panels = std::move(panels);
    Rebuild();
}

void TOrvStatusBar::Loaded() {
    // The upgrade has to come before the rebuild, or the new panel would have no label.
    UpgradeStatusPanels(m_panels);
    Rebuild();
}

void TOrvStatusBar::Rebuild() {
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Deleting a layout item does not delete its widget, so the labels are deleted here and the
    // items left in the box afterwards.
    for (QLabel* label : m_labels) delete label;
    m_labels.clear();
    while (QLayoutItem* item = box->takeAt(0)) delete item;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setMargin(1);
        // The last panel takes its width as a minimum and gets the only stretch, so it absorbs the
        // spare width of the bar; the others stay fixed.
        const bool last = i + 1 == m_panels.size();
        if (last)
            label->setMinimumWidth(m_panels[i].Width);
        else
            label->setFixedWidth(m_panels[i].Width);
        box->addWidget(label, last ? 1 : 0);
        m_labels.push_back(label);
        // ShowPanel checks against m_labels, so the label must be in the list by now.
        ShowPanel(static_cast<int>(i));
    }
}

void TOrvStatusBar::ShowPanel(int index) {
    const std::size_t i = static_cast<std::size_t>(index);
    if (i >= m_labels.size()) return;
    const TStatusPanel& panel = m_panels[i];
    QLabel* label = m_labels[i];
    label->setText(QString::fromLatin1(panel.Text.data(), static_cast<qsizetype>(panel.Text.size())));
    label->setAlignment(Qt::AlignVCenter |
                        (panel.Alignment == TPanelAlignment::taCenter ? Qt::AlignHCenter : Qt::AlignLeft));
    label->setFrameShadow(panel.Bevel == kRaised ? QFrame::Raised : QFrame::Sunken);
    if (panel.Bevel == TStatusPanelBevel::pbNone) label->setFrameShape(QFrame::NoFrame);
}

void TOrvStatusBar::SetPanel(int index, std::string text) {
    // A stored list may be shorter than seven; a text for a panel it lacks is dropped.
    if (index >= PanelCount()) return;
    m_panels[static_cast<std::size_t>(index)].Text = std::move(text);
    ShowPanel(index);
}

void TOrvStatusBar::SetPanel(int index, std::string text, TStatusPanelBevel bevel) {
    if (index >= PanelCount()) return;
    // The bevel is stored first because the call below redraws the label, which then shows both
    // changes at once.
    m_panels[static_cast<std::size_t>(index)].Bevel = bevel;
    SetPanel(index, std::move(text));
}

// ------------------------------------------------------------------ session

TOrvComApi* TOrvStatusBar::OrvCom() const { return m_links->session.Get(); }

void TOrvStatusBar::SetOrvCom(TOrvComApi* session) {
    // Nothing is replayed when the link reports false or the session was taken away.
    if (!m_links->session.Set(session) || !session) return;
    // The order matters. DoConnected writes "ON LINE" and empties the lock panel, DoSessionState
    // may then replace the text with "SSCP" or "IN SESSION", and the lock comes last so that it is
    // not wiped again.
    if (session->IsConnected()) DoConnected(*session);
    DoSessionState(*session);
    if (session->GetIsLocked()) DoKbdLocked(*session);
}

void TOrvStatusBar::DoKbdUnLocked(TOrvComApi& /*sender*/) {
    const std::string& lock = Panel(kLock).Text;
    // Only the session's own texts are cleared; an "X-LOCK" set by the emulator's input inhibit
    // outlives the unlock.
    if (lock == "X-SYSTEM" || lock == "X-WAIT") SetPanel(kLock, "", kLowered);
}

void TOrvStatusBar::DoKbdLocked(TOrvComApi& /*sender*/) {
    // The sessions lock the keyboard after ceSendAid; the host is then working on that AID,
    // which "X-SYSTEM" already says until the unlock.
    if (Panel(kLock).Text == "X-SYSTEM") return;
    SetPanel(kLock, "X-WAIT", kRaised);
}

void TOrvStatusBar::DoConnected(TOrvComApi& sender) {
    SetPanel(kState, "ON LINE", kRaised);
    // Any other kind of session gives null here and leaves the TLS panel empty.
    const auto* telnet = dynamic_cast<const TOrvTelnet*>(&sender);
    SetPanel(kTls, telnet && telnet->SSL() ? "SSL" : "");
    SetPanel(kLock, "");
    SetPanel(kMessage, "", kLowered);
    SetPanel(kError, "");
}

void TOrvStatusBar::DoDisconnected(TOrvComApi& /*sender*/) {
    SetPanel(kState, "OFF LINE", kLowered);
    SetPanel(kTls, "");
    SetPanel(kLock, "");
    SetPanel(kMessage, "", kLowered);
    SetPanel(kError, "");
}

void TOrvStatusBar::DoConnectFail(TOrvComApi& sender) {
    SetPanel(kState, "OFF LINE", kLowered);
    SetPanel(kTls, "");
    SetPanel(kMessage, "", kLowered);
    // The message stays until a connect or disconnect clears it or another failure replaces it.
    SetPanel(kError, sender.LastErrMsg());
}

void TOrvStatusBar::DoSessionState(TOrvComApi& sender) {
    // Only the text changes here; the bevel stays as the last connect, disconnect or failure set
    // it.
    switch (sender.GetSessionState()) {
    case ssSscpLu: SetPanel(kState, "SSCP"); break;
    case ssLuLu: SetPanel(kState, "IN SESSION"); break;
    default: SetPanel(kState, sender.IsConnected() ? "ON LINE" : "OFF LINE"); break;
    }
}

void TOrvStatusBar::DoSendAid(TOrvComApi& sender) {
    const std::string aid = sender.GetAidString();
    // The reset key and a blank AID leave the lock panel alone. For other keys "X-SYSTEM" goes up
    // here, and DoKbdLocked then keeps it instead of showing "X-WAIT".
    if (AttentionKeyNumber(aid, KeyReader::Recorded) != akReset && !Blank(aid)) SetPanel(kLock, "X-SYSTEM", kRaised);
}

void TOrvStatusBar::DoMessageWaitingOn(TOrvComApi& /*sender*/) { SetPanel(kMessage, "MW", kRaised); }
void TOrvStatusBar::DoMessageWaitingOff(TOrvComApi& /*sender*/) { SetPanel(kMessage, "", kLowered); }

// ------------------------------------------------------------------ emulator

void TOrvStatusBar::ClearEmulatorHandlers() {
    // The QPointer is null once the emulator is destroyed, and then there is nothing to detach.
    TOrvEmulator* emulator = m_emulator.data();
    if (!emulator) return;
    emulator->OnBarInputInhibitChange = nullptr;
    emulator->OnBarInsertModeChange = nullptr;
    emulator->OnCursorMove = nullptr;
}

void TOrvStatusBar::SetOrvEmulator(TOrvEmulator* emulator) {
    if (emulator == m_emulator.data()) return;
    // The old emulator is reached through m_emulator, so its handlers must go before the pointer
    // changes; they capture this bar.
    ClearEmulatorHandlers();
    m_emulator = emulator;
    if (!emulator) return;
    emulator->OnBarInputInhibitChange = [this](TOrvCustomEmulator&) { InputInhibitChanged(); };
    emulator->OnBarInsertModeChange = [this](TOrvCustomEmulator&) { InsertModeChanged(); };
    emulator->OnCursorMove = [this](TOrvCustomEmulator&) { CursorMoved(); };
    // Insert mode is shown at once, while the lock and cursor panels wait for their first
    // notification.
    InsertModeChanged();
}

void TOrvStatusBar::InputInhibitChanged() {
    if (!m_emulator) return;
    // Only whether there is an inhibit text counts, not what it says. When it is empty the panel
    // is blanked, whichever lock text stood there.
    if (!m_emulator->Core().InhibitText().empty())
        SetPanel(kLock, "X-LOCK", kLowered);
    else
        SetPanel(kLock, "", kLowered);
}

void TOrvStatusBar::InsertModeChanged() {
    if (!m_emulator) return;
    if (m_emulator->InsertMode())
        SetPanel(kInsert, "Insert", kRaised);
    else
        SetPanel(kInsert, "Overwrite", kLowered);
}

void TOrvStatusBar::CursorMoved() {
    if (!m_emulator) return;
    // A grid without columns shows "00,00" and the cursor is not asked for.
    const bool hasCols = m_emulator->Grid().GetCols() > 0;
    const int col = hasCols ? m_emulator->GetCursorCol() : 0;
    const int row = hasCols ? m_emulator->GetCursorRow() : 0;
    char text[32];
    // The column comes first, each number with at least two digits: column 5 and row 12 give
    // "05,12", column 132 keeps all three. Two ints and a comma need at most 23 characters, so the
    // buffer is large enough.
    std::snprintf(text, sizeof text, "%.2d,%.2d", col, row);
    SetPanel(kCursor, text);
}

}  // namespace orv
