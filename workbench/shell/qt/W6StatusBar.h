#pragma once
// The workbench terminal's status bar: seven panels (connection and SNA state, an empty one,
// the keyboard lock, insert mode, the cursor as row,column, message waiting, the last
// connection error). A panel showing an active state is drawn flat, one showing nothing or a
// passive state framed.
//
// It subscribes ten session notifications (thread mode 2, priority 0, synchronous) and takes
// over an emulator's input-inhibit, insert-mode and cursor-moved callbacks, which it clears
// again when it lets the emulator go or is destroyed.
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

class TW6StatusBar final : public QWidget, public Component {
public:
    static constexpr std::uint32_t kThreadMode = 2;
    static constexpr std::int32_t kPriority = 0;
    static constexpr int kPanelCount = 7;

    explicit TW6StatusBar(QWidget* parent = nullptr);
    ~TW6StatusBar() override;

    std::string PanelText(int index) const;
    // True while the panel is drawn with a frame.
    bool PanelFramed(int index) const;

    TOrvComApi* OrvCom() const;
    void SetOrvCom(TOrvComApi* session);
    TOrvEmulator* OrvEmulator() const;
    void SetOrvEmulator(TOrvEmulator* emulator);

private:
    class Links;
    void SetPanel(int index, std::string text);
    void SetPanel(int index, std::string text, bool framed);

    void ShowUnlocked(TOrvComApi& sender);
    void ShowLocked(TOrvComApi& sender);
    void ShowScreenChanged(TOrvComApi& sender);
    void ShowConnected(TOrvComApi& sender);
    void ShowDisconnected(TOrvComApi& sender);
    void ShowConnectFailed(TOrvComApi& sender);
    void ShowSessionState(TOrvComApi& sender);
    void ShowAidSent(TOrvComApi& sender);
    void ShowMessageWaitingOn(TOrvComApi& sender);
    void ShowMessageWaitingOff(TOrvComApi& sender);

    void ShowInputInhibit();
    void ShowInsertMode();
    void ShowCursorPos();
    void ClearEmulatorHandlers();

    std::unique_ptr<Links> m_links;
    QPointer<TOrvEmulator> m_emulator;
    std::vector<QLabel*> m_labels;
};

}  // namespace orv
