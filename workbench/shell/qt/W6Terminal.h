#pragma once
// The workbench's live terminal: one host session at a time out of a 3270, a 5250, an XML
// virtual session and a virtual session playing a host-application model, shown by an
// emulator with its keyboard hook, hotspots, trace, wait object, macro recorder and file
// transfer, and six profile stores in one folder ("Connections.xml",
// "Macros.xml", "ScreenStyles.xml", "HotSpots.xml", "Keyboards.xml", "Transfers.xml").
//
// The connection list holds the stored connections of all session kinds, sorted; connecting
// by name makes that connection's session current and connects it behind the modal
// "Connecting..." box. A connections file that does not load lists nothing (one level-1 log
// line) and is never written: the last used connection is then not recorded.
//
// Owner callbacks run on the GUI thread: OnConnect, OnDisconnect, OnConnectionFail after the
// session's event.
//
// Threads: the GUI thread only.
#include <QPoint>
#include <QWidget>

#include <functional>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"

class QMenu;

namespace orv {

class TfrmConnectingDlg;
class TOrv3270E;
class TOrv5250;
class TOrvAidHook;
class TOrvComApi;
class TOrvEmulator;
class TOrvHotspots;
class TOrvIndFile;
class TOrvMacro;
class TOrvPanel;
class TOrvProfiles;
class TOrvSync;
class TOrvTrace;
class TOrvXmlVirtual;
class TOrvVirtual;
class TW6StatusBar;

class TW6Terminal final : public QWidget, public Component {
public:
    using NotifyEvent = std::function<void(TW6Terminal& sender)>;
    using ScreenEvent = std::function<void(TOrvComApi& session)>;
    // clientPoint: where the menu was asked for, in the emulator's client pixels.
    using ContextPopupEvent = std::function<void(TOrvEmulator& emulator, QMenu& menu, QPoint clientPoint)>;
    // One connection name and the session that serves it.
    using ConnectionEntry = std::pair<std::string, TOrvComApi*>;

    // storeFolder: where the six stores live.
    TW6Terminal(QWidget* parent, const std::string& storeFolder);
    ~TW6Terminal() override;

    TOrvComApi* Session() const { return m_session; }
    int SessionKind() const { return m_sessionKind; }
    const std::vector<ConnectionEntry>& ConnectionList() const { return m_connectionList; }

    void SetSession(TOrvComApi* session);
    static constexpr int kKind3270 = 0, kKind5250 = 1, kKindVirtual = 2, kKindXmlVirtual = 4;
    // kKind3270, kKindVirtual (a model played), kKindXmlVirtual; any other: 5250.
    void SetSessionKind(int kind);
    std::string GetSessionKindText() const;
    void LoadConnectionList();
    // An empty name connects the current session; a name not listed does nothing.
    void ConnectByName(const std::string& name);
    void ConnectCurrent();
    void Disconnect();

    void EditConnections(const std::string& text);
    void EditKeyboard(const std::string& text);
    void EditScreenStyle();
    void EditHotspots();
    void CopyScreen();
    void PasteScreen();
    void PrintScreen();

    TOrv3270E& Session3270() const { return *m_3270; }
    TOrv5250& Session5250() const { return *m_5250; }
    TOrvXmlVirtual& XmlVirtualSession() const { return *m_xmlVirtual; }
    TOrvVirtual& VirtualSession() const { return *m_virtual; }
    TOrvEmulator& Emulator() const { return *m_emulator; }
    TOrvTrace& Trace() const { return *m_trace; }
    TOrvSync& Sync() const { return *m_sync; }
    TOrvAidHook& AidHook() const { return *m_aidHook; }
    TOrvMacro& Macro() const { return *m_macro; }
    TOrvHotspots& Hotspots() const { return *m_hotspots; }
    TOrvIndFile& IndFile() const { return *m_indFile; }
    TOrvProfiles& ProfilesC() const { return *m_profilesC; }
    TW6StatusBar& StatusBar() const { return *m_statusBar; }
    TfrmConnectingDlg& ConnectingBox() const { return *m_connectingBox; }

    NotifyEvent OnConnect, OnDisconnect, OnConnectionFail, OnMacroStateChanged;
    ScreenEvent OnScreenChange;
    ContextPopupEvent OnContextPopup;

private:
    enum class ConnectOutcome { None, Connected, Failed };

    std::unique_ptr<TOrvProfiles> MakeStore(const std::string& folder, const char* file);
    void WireSession(TOrvComApi& session);
    void BindComponents(TOrvComApi* session);
    void ListConnections(const std::string& type, TOrvComApi& session);
    // Why a location's connections file does not load; empty when every one does.
    std::string ConnectionsUnreadable() const;
    void EndConnectingBox(ConnectOutcome outcome);
    void pmContextPopup();

    void OrvComApiConnect(TOrvComApi& session);
    void OrvComApiConnectionFail(TOrvComApi& session);
    void OrvComApiDisconnect(TOrvComApi& session);
    // Every session the terminal owns, of each kind.
    std::array<TOrvComApi*, 4> Sessions() const;

    std::unique_ptr<TOrvProfiles> m_profilesC, m_profilesM, m_profilesS, m_profilesH, m_profilesK, m_profilesF;
    std::unique_ptr<TOrv3270E> m_3270;
    std::unique_ptr<TOrv5250> m_5250;
    std::unique_ptr<TOrvXmlVirtual> m_xmlVirtual;
    std::unique_ptr<TOrvVirtual> m_virtual;  // kind 2: a model played as a host
    std::unique_ptr<TOrvTrace> m_trace;
    std::unique_ptr<TOrvSync> m_sync;
    std::unique_ptr<TOrvAidHook> m_aidHook;
    std::unique_ptr<TOrvMacro> m_macro;
    std::unique_ptr<TOrvHotspots> m_hotspots;
    std::unique_ptr<TOrvIndFile> m_indFile;
    TOrvPanel* m_panel;
    TOrvEmulator* m_emulator;
    TW6StatusBar* m_statusBar = nullptr;
    QMenu* m_pmContext;
    QPoint m_popupPoint;
    TfrmConnectingDlg* m_connectingBox;
    TOrvComApi* m_session = nullptr;
    int m_sessionKind = 1;
    std::vector<ConnectionEntry> m_connectionList;
    ConnectOutcome m_outcome = ConnectOutcome::None;
};

}  // namespace orv
