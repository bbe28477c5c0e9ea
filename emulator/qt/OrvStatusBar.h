#pragma once
// The session's operator information in seven panels: connection and SNA state, TLS, the
// keyboard lock ("X-WAIT", "X-SYSTEM", "X-LOCK"), insert mode, the cursor, message waiting
// and the last connection error. A raised panel marks an active indicator, a lowered one an
// idle one.
//
// The bar subscribes to the session (thread mode 2, priority 10, synchronous) and takes over
// three notifications of an emulator: input inhibit, insert mode and the cursor move.
//
// Threads: the GUI thread only.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

class QLabel;

namespace orv {

class TOrvComApi;
class TOrvEmulator;

enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum class TPanelAlignment { taLeftJustify, taCenter };

struct TStatusPanel {
    std::string Text;
    int Width = 50;
    TPanelAlignment Alignment = TPanelAlignment::taLeftJustify;
    TStatusPanelBevel Bevel = TStatusPanelBevel::pbLowered;
};

// The seven panels of a new bar.
std::vector<TStatusPanel> DefaultStatusPanels();
// A bar stored before the message-waiting panel existed (six panels) gets it at index 5.
void UpgradeStatusPanels(std::vector<TStatusPanel>& panels);

// A component too, so that controls can name it by handle.
class TOrvStatusBar : public QWidget, public Component {
public:
    static constexpr std::uint32_t kThreadMode = 2;
    static constexpr std::int32_t kPriority = 10;

    explicit TOrvStatusBar(QWidget* parent = nullptr);
    ~TOrvStatusBar() override;

    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    const TStatusPanel& Panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }
    std::string PanelText(int index) const { return Panel(index).Text; }
    TStatusPanelBevel PanelBevel(int index) const { return Panel(index).Bevel; }
    // The panels of a stored form; Loaded then upgrades a six-panel list.
    void SetPanels(std::vector<TStatusPanel> panels);
    void Loaded();

    TOrvComApi* OrvCom() const;
    void SetOrvCom(TOrvComApi* session);
    TOrvEmulator* OrvEmulator() const { return m_emulator.data(); }
    void SetOrvEmulator(TOrvEmulator* emulator);

private:
    class Links;
    void SetPanel(int index, std::string text);
    void SetPanel(int index, std::string text, TStatusPanelBevel bevel);
    void Rebuild();
    void ShowPanel(int index);

    void DoKbdUnLocked(TOrvComApi& sender);
    void DoKbdLocked(TOrvComApi& sender);
    void DoConnected(TOrvComApi& sender);
    void DoDisconnected(TOrvComApi& sender);
    void DoConnectFail(TOrvComApi& sender);
    void DoSessionState(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void DoMessageWaitingOn(TOrvComApi& sender);
    void DoMessageWaitingOff(TOrvComApi& sender);

    void InputInhibitChanged();
    void InsertModeChanged();
    void CursorMoved();
    void ClearEmulatorHandlers();

    std::unique_ptr<Links> m_links;
    QPointer<TOrvEmulator> m_emulator;
    std::vector<TStatusPanel> m_panels;
    std::vector<QLabel*> m_labels;
};

}  // namespace orv
