#include "emulator/qt/OrvAidHook.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/KeyEventData.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "platform/KeyState.h"
#include "platform/KeyboardLayout.h"
#include "platform/RecursiveLock.h"
#include "platform/ScanCodes.h"

namespace orv {
namespace {

// Sees every event of the application before its receiver; acts on key events at the widget
// Qt delivers them to, so a key that travels on to the parents is looked at once.
class AidHookFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget != QApplication::focusWidget()) return false;
        return TOrvAidHook::ProcessKey(*static_cast<QKeyEvent*>(event), widget);
    }
};

struct ThreadFilter {
    std::thread::id thread;
    int count = 0;
    std::unique_ptr<AidHookFilter> filter;
    KeyState keys;
    bool lastDownSwallowed = false;
};

struct HookLists {
    std::vector<TOrvAidHook*> hooks;  // creation order
    std::vector<std::unique_ptr<ThreadFilter>> filters;
};

// The handlers run under the lock and may pump, so the lock must let its owner in again.
RecursiveLock& HookListLock() {
    static RecursiveLock lock;
    return lock;
}

HookLists& Lists() {
    static HookLists lists;
    return lists;
}

ThreadFilter* FilterOfThisThread() {
    const auto id = std::this_thread::get_id();
    auto& filters = Lists().filters;
    // From the end, as the newest entry of a thread is the likeliest.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->thread == id) return it->get();
    }
    return nullptr;
}

bool IsModifierKey(int scanCode, const QKeyEvent& event) {
    if (ModifierVirtualKey(scanCode) != 0) return true;
    const int key = event.key();
    return scanCode == 0 && (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt);
}

}  // namespace

TOrvAidHook::TOrvAidHook(Component* owner)
    : Component(owner),
      m_map3270(std::make_unique<TOrv3270KeyboardMap>()),
      m_map5250(std::make_unique<TOrv5250KeyboardMap>()),
      m_currentMap(m_map3270.get()) {
    std::scoped_lock lock(HookListLock());
    HookLists& lists = Lists();
    if (ThreadFilter* entry = FilterOfThisThread()) {
        ++entry->count;
    } else {
        auto made = std::make_unique<ThreadFilter>();
        made->thread = std::this_thread::get_id();
        made->count = 1;
        made->filter = std::make_unique<AidHookFilter>();
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(made->filter.get());
        lists.filters.push_back(std::move(made));
    }
    lists.hooks.push_back(this);
}

TOrvAidHook::~TOrvAidHook() {
    BeginDestroy();
    m_active = false;
    std::scoped_lock lock(HookListLock());
    HookLists& lists = Lists();
    if (ThreadFilter* entry = FilterOfThisThread(); entry && --entry->count == 0) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(entry->filter.get());
        std::erase_if(lists.filters, [entry](const auto& item) { return item.get() == entry; });
    }
    std::erase(lists.hooks, this);
}

int TOrvAidHook::ThreadFilterCount() {
    std::scoped_lock lock(HookListLock());
    const ThreadFilter* entry = FilterOfThisThread();
    return entry ? entry->count : 0;
}

int TOrvAidHook::HookCount() {
    std::scoped_lock lock(HookListLock());
    return static_cast<int>(Lists().hooks.size());
}

KeyStates TOrvAidHook::TrackedKeyStates() {
    std::scoped_lock lock(HookListLock());
    const ThreadFilter* entry = FilterOfThisThread();
    return entry ? entry->keys.States() : KeyStates{};
}

// ------------------------------------------------------------------ properties

std::string TOrvAidHook::SubKey() const {
    const TOrvProfiles* store = m_profiles.Get();
    return store && store->StreamingType() == TStreamingType::stXML ? std::string(kKeyboardMapsSection) : m_subKey;
}

bool TOrvAidHook::Active() const { return m_active && m_session && m_session->IsConnected(); }

TOrvProfiles* TOrvAidHook::OrvProfiles() const { return m_profiles.Get(); }

void TOrvAidHook::SetOrvProfiles(TOrvProfiles* store) {
    m_profiles = store;
    if (store && store->StreamingType() == TStreamingType::stXML) m_subKey = kKeyboardMapsSection;
    m_currentMap->SetProfiles(store);
}

void TOrvAidHook::SetKbdKind(TKbdKind kind) {
    m_kbdKind = kind;
    m_currentMap = kind == TKbdKind::kbd3270 ? static_cast<TOrvCustomKeyboardMap*>(m_map3270.get()) : m_map5250.get();
    m_currentMap->SetProfiles(m_profiles.Get());
}

void TOrvAidHook::SetKeyboardFile(const std::string& path) {
    TOrvKeyboards& keyboards = m_currentMap->Keyboards();
    TOrvKeyboard& keyboard = keyboards.Add();
    try {
        keyboard.LoadFromKbdFile(path);
    } catch (const std::exception& error) {
        keyboards.Remove(keyboard);
        throw EOrvException(error.what());
    }
    keyboards.Select(static_cast<int>(keyboards.Count()) - 1);
    m_keyboardFile = path;
}

void TOrvAidHook::AttachSession(TOrvComApi* session) {
    if (IsDestroying()) return;
    if (session && session != m_session.Get())
        SetKbdKind(SameText(session->GetSessionType(), "TN3270") ? TKbdKind::kbd3270 : TKbdKind::kbd5250);
    m_session = session;
}

TOrvComApi* TOrvAidHook::Session() const { return m_session.Get(); }

std::string TOrvAidHook::GetProfile() { return m_currentMap->CurrentKeyboardName(); }

void TOrvAidHook::SetProfile(const std::string& name) { m_currentMap->SelectKeyboard(name); }

void TOrvAidHook::LoadMap3270(MemoryStream& stream) { m_map3270->LoadBinary(stream); }
void TOrvAidHook::SaveMap3270(MemoryStream& stream) const { m_map3270->SaveBinary(stream); }
void TOrvAidHook::LoadMap5250(MemoryStream& stream) { m_map5250->LoadBinary(stream); }
void TOrvAidHook::SaveMap5250(MemoryStream& stream) const { m_map5250->SaveBinary(stream); }

void TOrvAidHook::ShowEditor() { CurrentMap().ShowEditor(GetWindowHandle()); }

QWidget* TOrvAidHook::GetWindowHandle() const {
    if (m_windowHandle || !m_control) return m_windowHandle.data();
    return m_control.data();
}

void TOrvAidHook::Notification(Component& component, Operation operation) {
    // The session and store links clear themselves; the maps hold links of their own.
    Component::Notification(component, operation);
}

void TOrvAidHook::DoAidKey(const AttentionKeyPress& key) {
    m_savedShift = {};
    if (OnAidKey && !OnAidKey(key.name)) return;
    if (AidKeyCallback) AidKeyCallback(key);
}

void TOrvAidHook::DoLocalKey(const std::string& name) {
    m_savedShift = {};
    if (OnLocalKey && !OnLocalKey(name)) return;
    if (LocalKeyCallback) LocalKeyCallback(name);
}

// ------------------------------------------------------------------ the key procedure

bool TOrvAidHook::Watches(QWidget* focus) const {
    if (focus == nullptr) return false;
    auto inside = [focus](QWidget* watched) { return watched && (watched == focus || focus->isAncestorOf(watched)); };
    return inside(m_control.data()) || inside(GetWindowHandle());
}

const TOrvKeybMap* TOrvAidHook::Find(int scanCode) {
    const TOrvKeyboard* keyboard = m_currentMap->CurrentKeyboard();
    return keyboard ? keyboard->FindKeyMap(scanCode, &m_savedKeys, m_savedShift) : nullptr;
}

void TOrvAidHook::Dispatch(const TOrvKeybMap& map) {
    const TOrvKeybFunction* function = map.Collection() ? map.Collection()->Owner() : nullptr;
    if (function == nullptr) return;
    if (function->SendToHost())
        DoAidKey(function->Press());
    else
        DoLocalKey(function->AidKey());
}

char32_t TOrvAidHook::Translate(int scanCode, bool withAlt, const QKeyEvent& event) const {
    KeyModifiers modifiers;
    modifiers.shift = IsKeyDown(m_savedKeys, kVkShift);
    modifiers.control = IsKeyDown(m_savedKeys, kVkControl);
    modifiers.alt = withAlt && IsKeyDown(m_savedKeys, kVkMenu);
    const KeyChars chars = CurrentKeyboardLayout().Translate(scanCode, modifiers);
    if (chars.dead) return 0;
    if (!chars.text.empty()) return chars.text.front();
    // A layout without characters (no XKB data): the platform's own text stands in.
    const QString text = event.text();
    return text.isEmpty() ? 0 : static_cast<char32_t>(text.toUcs4().value(0));
}

TOrvAidHook::Step TOrvAidHook::KeyUp(int scanCode, bool modifier) {
    if (m_keyHandled) return Step::Swallow;
    if (!modifier) return Step::Pass;
    // A modifier pressed and released alone may be a key of its own (Reset on left Ctrl).
    m_keyHandled = true;
    const TOrvKeybMap* map = Find(scanCode);
    m_keyHandled = false;
    if (map == nullptr) return Step::Next;
    Dispatch(*map);
    return Step::Swallow;
}

TOrvAidHook::Step TOrvAidHook::KeyDown(int scanCode, bool modifier, const QKeyEvent& event) {
    if (modifier) {
        m_keyHandled = false;
        return Step::Next;
    }
    char32_t ch = Translate(scanCode, true, event);
    if (OnKeyPressed && !OnKeyPressed(ch)) return Step::Next;
    const TOrvKeybMap* map = Find(scanCode);
    m_keyHandled = false;
    if (map) {
        Dispatch(*map);
        m_keyHandled = true;
        return Step::Swallow;
    }
    ch = Translate(scanCode, true, event);
    const bool controlOrAlt = IsKeyDown(m_savedKeys, kVkControl) || IsKeyDown(m_savedKeys, kVkMenu) ||
                              m_savedShift.ctrl || m_savedShift.alt;
    if (ch == 0 && controlOrAlt) return Step::Pass;
    // The same character without Alt: an Alt shortcut of the window, not typing.
    if (IsKeyDown(m_savedKeys, kVkMenu) && Translate(scanCode, false, event) == ch) return Step::Pass;
    if (!OnProcessChar || OnProcessChar(ch)) {
        if (CharCallback) CharCallback(ch);
    }
    return Step::Next;
}

bool TOrvAidHook::ProcessKey(QKeyEvent& event, QWidget* focus) {
    std::scoped_lock lock(HookListLock());
    ThreadFilter* entry = FilterOfThisThread();
    if (entry == nullptr) return false;
    const bool down = event.type() == QEvent::KeyPress;
    // The original platform repeats only the key-down; a repeated key's release goes the
    // way of its press.
    if (!down && event.isAutoRepeat()) return entry->lastDownSwallowed;
    const int scanCode = ScanCodeOfKeyEvent(event);
    const Qt::KeyboardModifiers reported = event.modifiers();
    entry->keys.Reconcile(reported.testFlag(Qt::ShiftModifier), reported.testFlag(Qt::ControlModifier),
                          reported.testFlag(Qt::AltModifier));
    if (down) {
        entry->keys.KeyDown(scanCode);
        if (scanCode < kScanExtended && IsNumLockKey(scanCode)) {
            const QString text = event.text();
            entry->keys.KeypadKey(!text.isEmpty() && (text[0].isDigit() || text[0] == u'.' || text[0] == u','));
        }
    } else {
        entry->keys.KeyUp(scanCode);
    }
    const bool modifier = IsModifierKey(scanCode, event);
    bool swallow = false;
    auto& hooks = Lists().hooks;
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        TOrvAidHook* hook = hooks[i];
        if (!hook->Active() || !hook->Watches(focus)) continue;
        Step step;
        if (down) {
            hook->m_savedKeys = entry->keys.States();
            hook->m_savedShift = {entry->keys.Down(kVkShift), entry->keys.Down(kVkControl), entry->keys.Down(kVkMenu)};
            step = hook->KeyDown(scanCode, modifier, event);
        } else {
            step = hook->KeyUp(scanCode, modifier);
        }
        if (step == Step::Next) continue;
        swallow = step == Step::Swallow;
        break;
    }
    if (down) entry->lastDownSwallowed = swallow;
    return swallow;
}

}  // namespace orv
