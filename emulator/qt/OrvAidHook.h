#pragma once
// The AID keyboard hook: takes the keys typed into a watched widget before the widget sees
// them, looks them up in the selected keyboard of the current keyboard map and turns a mapped
// key into an AID key for the host or a local function; an unmapped key that gives a
// character is handed on as that character, and the key itself goes on to the widget.
//
// The hook is one event filter on the application, shared by every hook of the thread and
// counted like the original per-thread hooks. It looks at each key event once, where Qt
// delivers it (the focus widget), and acts for every hook that is active and whose watched
// widget lies inside the focus widget. A key that produced a function keeps its releases,
// the modifiers' too, from the widget.
//
// Threads: the main (GUI) thread. One process-wide recursive lock covers the list of hooks
// and every pass over it; it is held while the callbacks and events run, which may pump and
// come back in, but must not create or destroy hooks.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "emulator/keyboard/OrvKeyboard.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"
#include "platform/KeyState.h"

class QKeyEvent;

namespace orv {

class MemoryStream;
class TOrvComApi;
class TOrvCustomKeyboardMap;
class TOrv3270KeyboardMap;
class TOrv5250KeyboardMap;
class TOrvKeybMap;
class TOrvProfiles;

enum class TKbdKind { kbd5250 = 0, kbd3270 = 1 };

class TOrvAidHook : public Component {
public:
    using TStringNotify = std::function<bool(const std::string&)>;
    using TCharNotify = std::function<bool(char32_t)>;

    explicit TOrvAidHook(Component* owner = nullptr);
    ~TOrvAidHook() override;

    // ---- Published properties ----
    // "KeyboardMaps" with an XML store, else the stored value.
    std::string SubKey() const;
    void SetSubKey(std::string key) { m_subKey = std::move(key); }
    const std::string& KeyboardFile() const { return m_keyboardFile; }
    // Reads the INI keyboard file into a new keyboard of the current map and selects it;
    // EOrvException with the reader's message when the file is not one (the map unchanged).
    void SetKeyboardFile(const std::string& path);
    TKbdKind KbdKind() const { return m_kbdKind; }
    void SetKbdKind(TKbdKind kind);
    // True only while switched on and bound to a connected session.
    bool Active() const;
    bool ActiveSwitch() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    QWidget* Control() const { return m_control.data(); }
    void SetControl(QWidget* control) { m_control = control; }
    TOrvProfiles* OrvProfiles() const;
    void SetOrvProfiles(TOrvProfiles* store);
    TOrv3270KeyboardMap& Map3270() { return *m_map3270; }
    TOrv5250KeyboardMap& Map5250() { return *m_map5250; }
    TOrvCustomKeyboardMap& CurrentMap() { return *m_currentMap; }

    // Asked, in this order: OnKeyPressed with the key's character before any mapping (false
    // lets the key pass untouched); OnAidKey or OnLocalKey before a function runs (false
    // cancels it); OnProcessChar before an unmapped character is handed on (false keeps it).
    TCharNotify OnKeyPressed;
    TStringNotify OnAidKey;
    TStringNotify OnLocalKey;
    TCharNotify OnProcessChar;

    // ---- The emulator's routes ----
    // The key's number with its code; a route that takes a name alone reads the code.
    std::function<bool(const AttentionKeyPress&)> AidKeyCallback;
    TStringNotify LocalKeyCallback;
    TCharNotify CharCallback;

    void AttachSession(TOrvComApi* session);
    TOrvComApi* Session() const;
    std::string GetProfile();
    void SetProfile(const std::string& name);
    void ShowEditor();
    void LoadMap3270(MemoryStream& stream);
    void SaveMap3270(MemoryStream& stream) const;
    void LoadMap5250(MemoryStream& stream);
    void SaveMap5250(MemoryStream& stream) const;
    // An explicit widget to watch (the component layer's); null when none.
    void SetWindowHandle(QWidget* widget) { m_windowHandle = widget; }
    QWidget* GetWindowHandle() const;

    bool KeyHandled() const { return m_keyHandled; }

    // Reset the saved shift state, ask the event (with the code), then take the route when it
    // is set.
    virtual void DoAidKey(const AttentionKeyPress& key);
    virtual void DoLocalKey(const std::string& name);

    // How many hooks of the calling thread share its filter (0: none installed).
    static int ThreadFilterCount();
    // Every live hook, in creation order.
    static int HookCount();
    // The keys the calling thread's hooks have seen held; all up while no hook lives there.
    static KeyStates TrackedKeyStates();

    // The key procedure, for the filter: true swallows the event. focus is the widget
    // the event is delivered to.
    static bool ProcessKey(QKeyEvent& event, QWidget* focus);

protected:
    void Notification(Component& component, Operation operation) override;

private:
    enum class Step { Next, Pass, Swallow };
    bool Watches(QWidget* focus) const;
    Step KeyUp(int scanCode, bool modifier);
    Step KeyDown(int scanCode, bool modifier, const QKeyEvent& event);
    const TOrvKeybMap* Find(int scanCode);
    void Dispatch(const TOrvKeybMap& map);
    char32_t Translate(int scanCode, bool withAlt, const QKeyEvent& event) const;

    std::unique_ptr<TOrv3270KeyboardMap> m_map3270;
    std::unique_ptr<TOrv5250KeyboardMap> m_map5250;
    TOrvCustomKeyboardMap* m_currentMap = nullptr;
    ComponentLink<TOrvComApi> m_session;
    ComponentLink<TOrvProfiles> m_profiles;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_windowHandle;
    std::string m_subKey = "OrvAidHook";
    std::string m_keyboardFile;
    TKbdKind m_kbdKind = TKbdKind::kbd3270;
    bool m_active = false;
    bool m_keyHandled = false;
    // The modifiers and the key state at the last key-down.
    ShiftState m_savedShift;
    KeyStates m_savedKeys{};
};

}  // namespace orv
