#include "workbench/shell/qt/W6StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include <array>
#include <cstdio>

#include "emulator/qt/OrvEmulator.h"
#include "engine/base/OrvConsts.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "engine/tn3270/Orv3270E.h"

namespace orv {
namespace w6bar {

enum PanelIndex { kState = 0, kImage = 1, kLock = 2, kInsert = 3, kCursor = 4, kMessage = 5, kError = 6 };

struct PanelLayout {
    int width;
    Qt::Alignment alignment;
};

constexpr std::array<PanelLayout, TW6StatusBar::kPanelCount> kPanels{{
    {60, Qt::AlignLeft},
    {50, Qt::AlignLeft},
    {80, Qt::AlignHCenter},
    {60, Qt::AlignHCenter},
    {50, Qt::AlignHCenter},
    {28, Qt::AlignHCenter},
    {200, Qt::AlignLeft},
}};

}  // namespace w6bar

using namespace w6bar;

class TW6StatusBar::Links final : public Component {
public:
    explicit Links(TW6StatusBar& bar) : session(*this, bar, Subscriptions(), {kThreadMode, kPriority, true}) {}
    static std::span<const SessionSubscription<TW6StatusBar>> Subscriptions();

    SessionLink session;
};

std::span<const SessionSubscription<TW6StatusBar>> TW6StatusBar::Links::Subscriptions() {
    using Entry = SessionSubscription<TW6StatusBar>;
    static constexpr std::array<Entry, 10> kEntries{{
        {ceKbdUnLocked, &TW6StatusBar::ShowUnlocked},
        {ceKbdLocked, &TW6StatusBar::ShowLocked},
        {ceScreenChanged, &TW6StatusBar::ShowScreenChanged},
        {ceSessionConnected, &TW6StatusBar::ShowConnected},
        {ceSessionDisconnected, &TW6StatusBar::ShowDisconnected},
        {ceSessionConnectFail, &TW6StatusBar::ShowConnectFailed},
        {ceSessionState, &TW6StatusBar::ShowSessionState},
        {ceSendAid, &TW6StatusBar::ShowAidSent},
        {ceMessageWaitingTurnOn, &TW6StatusBar::ShowMessageWaitingOn},
        {ceMessageWaitingTurnOff, &TW6StatusBar::ShowMessageWaitingOff},
    }};
    return kEntries;
}

TW6StatusBar::TW6StatusBar(QWidget* parent) : QWidget(parent), m_links(std::make_unique<Links>(*this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMargin(1);
        label->setAlignment(Qt::AlignVCenter | kPanels[i].alignment);
        const bool last = i + 1 == kPanels.size();
        if (last)
            label->setMinimumWidth(kPanels[i].width);
        else
            label->setFixedWidth(kPanels[i].width);
        layout->addWidget(label, last ? 1 : 0);
        m_labels.push_back(label);
    }
}

TW6StatusBar::~TW6StatusBar() {
    SetOrvCom(nullptr);
    // The emulator may outlive the bar; its callbacks must not reach a freed one.
    ClearEmulatorHandlers();
}

std::string TW6StatusBar::PanelText(int index) const {
    return m_labels.at(static_cast<std::size_t>(index))->text().toStdString();
}

bool TW6StatusBar::PanelFramed(int index) const {
    return m_labels.at(static_cast<std::size_t>(index))->frameShape() != QFrame::NoFrame;
}

void TW6StatusBar::SetPanel(int index, std::string text) {
    m_labels[static_cast<std::size_t>(index)]->setText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void TW6StatusBar::SetPanel(int index, std::string text, bool framed) {
    m_labels[static_cast<std::size_t>(index)]->setFrameShape(framed ? QFrame::Panel : QFrame::NoFrame);
    SetPanel(index, std::move(text));
}

// ------------------------------------------------------------------ session

TOrvComApi* TW6StatusBar::OrvCom() const { return m_links->session.Get(); }
TOrvEmulator* TW6StatusBar::OrvEmulator() const { return m_emulator.data(); }

void TW6StatusBar::SetOrvCom(TOrvComApi* session) {
    if (!m_links->session.Set(session) || !session) return;
    SetPanel(kState, "OFF LINE");
    SetPanel(kImage, "");
    if (session->IsConnected()) ShowConnected(*session);
    if (session->GetIsLocked()) ShowLocked(*session);
    ShowSessionState(*session);
}

void TW6StatusBar::ShowConnected(TOrvComApi& /*sender*/) {
    SetPanel(kState, "ON LINE", false);
    SetPanel(kLock, "");
    SetPanel(kMessage, "", true);
    SetPanel(kError, "");
}

void TW6StatusBar::ShowConnectFailed(TOrvComApi& sender) {
    SetPanel(kState, "OFF LINE", true);
    SetPanel(kMessage, "", true);
    SetPanel(kError, sender.LastErrMsg());
}

void TW6StatusBar::ShowDisconnected(TOrvComApi& /*sender*/) {
    SetPanel(kState, "OFF LINE", true);
    SetPanel(kImage, "");
    SetPanel(kLock, "");
    SetPanel(kMessage, "", true);
    SetPanel(kError, "");
}

void TW6StatusBar::ShowLocked(TOrvComApi& /*sender*/) {
    // Our sessions lock the keyboard just after ceSendAid; the host is then working on that
    // AID, which "X-SYSTEM" already says until the unlock.
    if (PanelText(kLock) == "X-SYSTEM") return;
    SetPanel(kLock, "X-WAIT", false);
}

void TW6StatusBar::ShowAidSent(TOrvComApi& sender) {
    if (sender.GetAidString() != "RESET") SetPanel(kLock, "X-SYSTEM", false);
}

void TW6StatusBar::ShowUnlocked(TOrvComApi& /*sender*/) {
    const std::string lock = PanelText(kLock);
    if (lock == "X-SYSTEM" || lock == "X-WAIT") SetPanel(kLock, "", true);
}

void TW6StatusBar::ShowScreenChanged(TOrvComApi& /*sender*/) {
    if (PanelText(kLock) == "X-SYSTEM") SetPanel(kLock, "", true);
}

void TW6StatusBar::ShowSessionState(TOrvComApi& sender) {
    switch (sender.GetSessionState()) {
    case ssSscpLu: SetPanel(kState, "SSCP"); break;
    case ssLuLu: SetPanel(kState, dynamic_cast<TOrv3270E*>(&sender) ? "LU-LU" : "ON LINE"); break;
    default: SetPanel(kState, sender.IsConnected() ? "ON LINE" : "OFF LINE"); break;
    }
}

void TW6StatusBar::ShowMessageWaitingOn(TOrvComApi& /*sender*/) { SetPanel(kMessage, "MW", false); }
void TW6StatusBar::ShowMessageWaitingOff(TOrvComApi& /*sender*/) { SetPanel(kMessage, "", true); }

// ------------------------------------------------------------------ emulator

void TW6StatusBar::ClearEmulatorHandlers() {
    TOrvEmulator* emulator = m_emulator.data();
    if (!emulator) return;
    emulator->OnBarInputInhibitChange = nullptr;
    emulator->OnBarInsertModeChange = nullptr;
    emulator->OnCursorMove = nullptr;
}

void TW6StatusBar::SetOrvEmulator(TOrvEmulator* emulator) {
    if (emulator == m_emulator.data()) return;
    ClearEmulatorHandlers();
    m_emulator = emulator;
    if (!emulator) return;
    emulator->OnBarInputInhibitChange = [this](TOrvCustomEmulator&) { ShowInputInhibit(); };
    emulator->OnBarInsertModeChange = [this](TOrvCustomEmulator&) { ShowInsertMode(); };
    emulator->OnCursorMove = [this](TOrvCustomEmulator&) { ShowCursorPos(); };
    ShowInsertMode();
}

void TW6StatusBar::ShowInputInhibit() {
    if (!m_emulator) return;
    SetPanel(kLock, m_emulator->Core().InhibitText().empty() ? "" : "X-LOCK", true);
}

void TW6StatusBar::ShowInsertMode() {
    if (!m_emulator) return;
    if (m_emulator->InsertMode())
        SetPanel(kInsert, "Insert", false);
    else
        SetPanel(kInsert, "Overwrite", true);
}

void TW6StatusBar::ShowCursorPos() {
    if (!m_emulator) return;
    const int cols = m_emulator->Grid().GetCols();
    const int offset = m_emulator->GetCursorPos();
    const int row = cols > 0 ? offset / cols + 1 : 0;
    const int col = cols > 0 ? offset % cols + 1 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d,%.2d", row, col);
    SetPanel(kCursor, text);
}

}  // namespace orv
