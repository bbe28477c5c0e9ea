#include "workbench/shell/qt/W6Terminal.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "automation/OrvTrace.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/macro/OrvMacro.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "automation/transfer/OrvIndFile.h"
#include "automation/xml/OrvXmlVirtual.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/base/TextCase.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Prompter.h"
#include "workbench/shell/qt/FrmConnectingDlg.h"
#include "workbench/shell/qt/W6StatusBar.h"
#include "appmodel/OrvVirtual.h"

namespace orv {
namespace w6term {

constexpr const char* kConnectionsSubKey = "Connections";
constexpr const char* kCodePage = "United States [CP037/2]";
constexpr int kSyncWaitMs = 60000;
constexpr int k3270XLockDelayMs = 100;
constexpr int k5250XLockDelayMs = 10;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void ShowError(const std::string& caption, const std::string& text) {
    if (Prompter* prompter = CurrentPrompter()) prompter->ShowError(caption, text);
}

}  // namespace w6term

using namespace w6term;

std::unique_ptr<TOrvProfiles> TW6Terminal::MakeStore(const std::string& folder, const char* file) {
    auto store = std::make_unique<TOrvProfiles>();
    store->SetKey(TOrvProfiles::kXmlKey);
    store->SetStreamingType(TStreamingType::stXML);
    store->SetFileName((std::filesystem::path(folder) / file).string());
    return store;
}

TW6Terminal::TW6Terminal(QWidget* parent, const std::string& storeFolder) : QWidget(parent) {
    m_profilesC = MakeStore(storeFolder, "Connections.xml");
    m_profilesM = MakeStore(storeFolder, "Macros.xml");
    m_profilesS = MakeStore(storeFolder, "ScreenStyles.xml");
    m_profilesH = MakeStore(storeFolder, "HotSpots.xml");
    m_profilesK = MakeStore(storeFolder, "Keyboards.xml");
    m_profilesF = MakeStore(storeFolder, "Transfers.xml");

    m_3270 = TOrvComApi::Make<TOrv3270E>();
    m_3270->SetKeepAlive(true);
    m_3270->SetExtended(true);
    m_3270->SetCodePage(kCodePage);
    m_3270->SetTerminalType(TOrv3270TerminalType::tt3278m2);
    m_3270->SetSubKey(kConnectionsSubKey);
    m_3270->SetXLockDelay(k3270XLockDelayMs);
    m_3270->SetEnableGE(true);
    m_5250 = TOrvComApi::Make<TOrv5250>();
    m_5250->SetKeepAlive(false);
    m_5250->SetExtended(true);
    m_5250->SetCodePage(kCodePage);
    m_5250->SetSubKey(kConnectionsSubKey);
    m_5250->SetXLockDelay(k5250XLockDelayMs);
    // The sessions' own files (dumps) stay off: the program's folder is no place for them.
    m_3270->SetOrvProfiles(m_profilesC.get());
    m_5250->SetOrvProfiles(m_profilesC.get());
    m_xmlVirtual = TOrvComApi::Make<TOrvXmlVirtual>();
    m_xmlVirtual->SetOrvProfiles(m_profilesC.get());
    m_virtual = TOrvComApi::Make<TOrvVirtual>();
    m_virtual->SetOrvProfiles(m_profilesC.get());
    m_virtual->SetSubKey(kConnectionsSubKey);
    for (TOrvComApi* session : Sessions()) WireSession(*session);

    m_hotspots = std::make_unique<TOrvHotspots>();
    m_hotspots->SetOrvProfiles(m_profilesH.get());
    m_trace = std::make_unique<TOrvTrace>();
    m_trace->SetHidePasswordFields(true);
    m_trace->SetPurgeTraceFiles(false);
    m_trace->SetPort(2067);
    m_sync = std::make_unique<TOrvSync>();
    m_sync->SetWaitTimeout(kSyncWaitMs);
    m_sync->SetOrvTrace(m_trace.get());
    m_aidHook = std::make_unique<TOrvAidHook>();
    m_aidHook->SetSubKey("KeyboardMaps");
    m_aidHook->SetKbdKind(TKbdKind::kbd3270);
    m_aidHook->SetOrvProfiles(m_profilesK.get());
    m_macro = std::make_unique<TOrvMacro>();
    m_macro->SetOrvProfiles(m_profilesM.get());
    const auto macroState = [this](TOrvMacro&) {
        if (OnMacroStateChanged) OnMacroStateChanged(*this);
    };
    m_macro->OnStartRecording = macroState;
    m_macro->OnStopRecording = macroState;
    m_macro->OnStartPlaying = macroState;
    m_macro->OnStopPlaying = macroState;
    m_indFile = std::make_unique<TOrvIndFile>();
    m_indFile->SetSubKey("OrvIndFile");
    m_indFile->SetRecfm(rfDefault);
    m_indFile->SetFtCommand("IND$FILE");
    m_indFile->SetOrvProfiles(m_profilesF.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new TOrvPanel(this);
    m_emulator = new TOrvEmulator(m_panel);
    m_emulator->SetStyleSubKey("ScreenStyles");
    m_emulator->SetOrvProfiles(m_profilesS.get());
    m_emulator->SetInsertMode(false);
    m_emulator->SetOrvHotSpots(m_hotspots.get());
    m_emulator->SetOrvAidHook(m_aidHook.get());
    m_emulator->Loaded();
    m_panel->Loaded();
    m_aidHook->SetControl(m_emulator);
    m_pmContext = new QMenu(this);
    m_emulator->setContextMenuPolicy(Qt::CustomContextMenu);
    // Filled before it opens: a menu left empty does not open at all.
    connect(m_emulator, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popupPoint = at;
        pmContextPopup();
        if (!m_pmContext->isEmpty()) m_pmContext->popup(m_emulator->mapToGlobal(at));
    });
    layout->addWidget(m_panel, 1);

    m_connectingBox = new TfrmConnectingDlg(this);
    m_connectingBox->SetHostText("Connecting to ");
    SetSessionKind(kKind5250);
    m_statusBar = new TW6StatusBar(this);
    layout->addWidget(m_statusBar);
    m_statusBar->SetOrvEmulator(m_emulator);
    m_statusBar->SetOrvCom(m_session);
    LoadConnectionList();
}

TW6Terminal::~TW6Terminal() {
    m_connectionList.clear();
    TOrvComApi* session = m_session;
    BindComponents(nullptr);
    m_statusBar->SetOrvCom(nullptr);
    if (session && session->IsConnected()) session->Disconnect();
    // A notification still queued (the disconnect above) may run while a session's thread is
    // joined below, after the parts it reaches are gone.
    for (TOrvComApi* each : Sessions()) {
        each->OnConnect = nullptr;
        each->OnConnectionFail = nullptr;
        each->OnDisconnect = nullptr;
        each->OnScreenChange = nullptr;
    }
    // The widgets hold links to the sessions and stores: they go first.
    delete m_statusBar;
    delete m_panel;
}

std::array<TOrvComApi*, 4> TW6Terminal::Sessions() const {
    return {m_3270.get(), m_5250.get(), m_xmlVirtual.get(), m_virtual.get()};
}

void TW6Terminal::WireSession(TOrvComApi& session) {
    session.OnConnect = [this](TOrvComApi& s) { OrvComApiConnect(s); };
    session.OnConnectionFail = [this](TOrvComApi& s) { OrvComApiConnectionFail(s); };
    session.OnDisconnect = [this](TOrvComApi& s) { OrvComApiDisconnect(s); };
    session.OnScreenChange = [this](TOrvComApi& s) {
        if (OnScreenChange) OnScreenChange(s);
    };
}

void TW6Terminal::BindComponents(TOrvComApi* session) {
    m_emulator->SetOrvCom(session);
    m_aidHook->AttachSession(session);
    m_trace->SetOrvCom(session);
    m_indFile->SetOrvCom(session);
    m_macro->SetOrvCom(session);
    m_sync->SetOrvCom(session);
}

void TW6Terminal::SetSession(TOrvComApi* session) {
    m_session = session;
    BindComponents(session);
    if (m_statusBar) m_statusBar->SetOrvCom(session);
}

void TW6Terminal::SetSessionKind(int kind) {
    m_sessionKind = kind;
    TOrvComApi* session = m_5250.get();
    TKbdKind keyboard = TKbdKind::kbd5250;
    std::string hotspots = "5250";
    if (kind == kKind3270) {
        session = m_3270.get();
        keyboard = TKbdKind::kbd3270;
        hotspots = "3270";
    } else if (kind == kKindXmlVirtual) {
        session = m_xmlVirtual.get();
    } else if (kind == kKindVirtual) {
        session = m_virtual.get();
    }
    SetSession(session);
    m_aidHook->SetKbdKind(keyboard);
    if (m_hotspots->OrvProfiles()) {
        try {
            m_hotspots->LoadFromProfile(hotspots);
        } catch (const std::exception&) {
            // A missing or broken set leaves the emulator without hotspots, as before.
        }
    }
    BindComponents(session);
}

std::string TW6Terminal::GetSessionKindText() const {
    if (dynamic_cast<TOrv3270E*>(m_session)) return "3270";
    if (dynamic_cast<TOrv5250*>(m_session)) return "5250";
    if (dynamic_cast<TOrvXmlVirtual*>(m_session)) return "XmlVirtual";
    if (dynamic_cast<TOrvVirtual*>(m_session)) return kVirtualSessionType;
    return {};
}

std::string TW6Terminal::ConnectionsUnreadable() const {
    for (int i = 0; i < m_profilesC->GetLocationCount(); ++i) {
        const auto document = ProfileDocument::Load(m_profilesC->GetLocation(i).FileName());
        if (document->Failed()) return document->FailureText();
    }
    return {};
}

void TW6Terminal::ListConnections(const std::string& type, TOrvComApi& session) {
    for (std::string& name : m_profilesC->GetItems(session.GetSubKey(), type))
        m_connectionList.emplace_back(std::move(name), &session);
}

void TW6Terminal::LoadConnectionList() {
    m_connectionList.clear();
    const auto byName = [](const ConnectionEntry& a, const ConnectionEntry& b) { return a.first < b.first; };
    try {
        if (const std::string failure = ConnectionsUnreadable(); !failure.empty()) {
            LogText(1, "Connections not listed: " + failure);
            m_profilesC->SetLocationIndex(0);
            return;
        }
        const std::string lastUsed = m_profilesC->GetCurrent(m_session->GetSubKey());
        // Each listing walks every location already: one pass lists each name once.
        ListConnections("3270", *m_3270);
        ListConnections("5250", *m_5250);
        std::ranges::stable_sort(m_connectionList, byName);
        ListConnections("XMLVirtual", *m_xmlVirtual);
        ListConnections(kVirtualSessionType, *m_virtual);
        std::ranges::stable_sort(m_connectionList, byName);
        for (const ConnectionEntry& entry : m_connectionList)
            if (entry.first == lastUsed) SetSession(entry.second);
    } catch (const std::exception& e) {
        LogText(1, std::string("Connections not listed: ") + e.what());
    }
    m_profilesC->SetLocationIndex(0);
}

void TW6Terminal::ConnectByName(const std::string& name) {
    if (name.empty()) {
        ConnectCurrent();
        return;
    }
    const auto entry = std::ranges::find_if(m_connectionList,
                                            [&](const ConnectionEntry& e) { return SameText(e.first, name); });
    if (entry == m_connectionList.end()) return;
    SetSession(entry->second);
    m_session->SetConnectionName(entry->first);
    ConnectCurrent();
}

void TW6Terminal::ConnectCurrent() {
    m_connectingBox->SetHostText("Connecting to " + m_session->GetConnectionName());
    m_outcome = ConnectOutcome::None;
    try {
        m_session->Connect();
    } catch (const std::exception& e) {
        ShowError("Connect", e.what());
        return;
    }
    // A session may report its connect or failure before Connect returns: no box then.
    if (m_outcome != ConnectOutcome::None) return;
    if (m_connectingBox->exec() == QDialog::Rejected && m_outcome == ConnectOutcome::None) m_session->Disconnect();
}

void TW6Terminal::Disconnect() {
    if (m_session) m_session->Disconnect();
}

void TW6Terminal::EndConnectingBox(ConnectOutcome outcome) {
    m_outcome = outcome;
    if (m_connectingBox->isVisible()) m_connectingBox->done(QDialog::Accepted);
}

void TW6Terminal::OrvComApiConnect(TOrvComApi& session) {
    EndConnectingBox(ConnectOutcome::Connected);
    m_aidHook->SetActive(true);
    if (auto* store = dynamic_cast<TOrvProfiles*>(session.OrvProfiles()); store && ConnectionsUnreadable().empty()) {
        store->SetCurrent(session.GetSubKey(), session.GetConnectionName(), GetSessionKindText());
        try {
            store->Save();
        } catch (const std::exception& e) {
            LogText(1, std::string("The last used connection was not saved: ") + e.what());
        }
    }
    if (OnConnect) OnConnect(*this);
}

void TW6Terminal::OrvComApiConnectionFail(TOrvComApi& /*session*/) {
    EndConnectingBox(ConnectOutcome::Failed);
    if (OnConnectionFail) OnConnectionFail(*this);
}

void TW6Terminal::OrvComApiDisconnect(TOrvComApi& /*session*/) {
    m_aidHook->SetActive(false);
    if (OnDisconnect) OnDisconnect(*this);
}

void TW6Terminal::EditConnections(const std::string& text) {
    TOrvComApi* session = m_session;
    const std::string lower = LowerAscii(text);
    if (Contains(text, "3270"))
        session = m_3270.get();
    else if (Contains(text, "5250"))
        session = m_5250.get();
    else if (Contains(lower, "virtual") && !Contains(lower, "xml"))
        session = m_virtual.get();
    else if (Contains(lower, "xml"))
        session = m_xmlVirtual.get();
    session->ShowEditor(nullptr);
    LoadConnectionList();
}

void TW6Terminal::EditKeyboard(const std::string& text) {
    if (Contains(text, "3270"))
        m_aidHook->Map3270().ShowEditor();
    else
        m_aidHook->Map5250().ShowEditor();
}

void TW6Terminal::EditScreenStyle() { m_emulator->ShowEditor(); }
void TW6Terminal::EditHotspots() { ShowHotSpotsDlg(*m_hotspots, nullptr); }
void TW6Terminal::CopyScreen() { m_emulator->Copy(); }
void TW6Terminal::PasteScreen() { m_emulator->Paste(); }
void TW6Terminal::PrintScreen() { m_emulator->TOrvScreen::PrintScreen(); }

void TW6Terminal::pmContextPopup() {
    if (OnContextPopup) OnContextPopup(*m_emulator, *m_pmContext, m_popupPoint);
}

}  // namespace orv
