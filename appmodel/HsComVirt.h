#pragma once
// The player of a virtual session: loads a host-application model through a private model
// administrator (load mode 2), shows its screens as the session's screen, follows screen
// actions on attention keys and fires timed actions (AidKey NONE) by itself.
//
// Threads: the player thread only loads the model and keeps time. Everything that changes the
// current screen, the armed action or the session's field lists runs on the main thread
// (Dispatcher): the start's screen, keys (PressKey on the caller, the main thread in a program)
// and the firing of a timed action, which the player hands over and waits for. No lock is held
// across a hand-off.
#include "platform/Event.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace orv {

class THostNode;
class TOVAdmin;
class TOrvComApi;

// The 34 AidKey names: "PF01" .. "PF24", "ENTER", "CLEAR", "SYSREQ", "ATTN", "PA1" .. "PA3",
// "PAGE-UP", "PAGE-DOWN", "NONE"; an index outside gives "".
std::string AidKeyName(int index);
// "PF" with 1..24 or "PA" with 1..3 (upper case) as a mnemonic: "@1".."@9", "@a".."@o",
// "@x".."@z"; "" for any other name.
std::string PfPaMnemonic(const std::string& upper);
// A screen action's AidKey name as a key mnemonic ("ENTER" "@E", "PF08" "@8"); "NONE" and
// unknown names stay as they are.
std::string PlayerMnemonic(const std::string& aidName);

class THostComVirt {
public:
    // kind: 0 connected, 1 start failed, 4 screen changed, 5 keyboard locked, 6 unlocked,
    // 8 AID sent.
    using EventCallback = std::function<bool(THostComVirt& player, int kind)>;

    explicit THostComVirt(TOrvComApi& session);
    // Stops the player.
    ~THostComVirt();
    THostComVirt(const THostComVirt&) = delete;
    THostComVirt& operator=(const THostComVirt&) = delete;

    std::string ModelPath() const;
    void SetModelPath(std::string path);
    void SetEventCallback(EventCallback callback) { m_callback = std::move(callback); }

    // Starts the player thread the first time; later calls do nothing.
    void Resume();
    bool Started() const { return m_thread != nullptr; }
    // True once the thread body has returned (a failed start, or Stop).
    bool Ended() const { return m_ended.load(); }
    // Sets the terminate flag, wakes the player and joins it (serving the main thread's
    // queued calls meanwhile, so a player waiting in a hand-off is served).
    void Stop();

    // Follows the key mnemonic from the current screen: 0, or 0xFFFF without a model or screen.
    int PressKey(const std::string& mnemonic);
    // Shows the current screen (the model's InitialScreen when there is none yet).
    void ShowScreen();

    THostNode* CurrentScreen() const { return m_current; }
    TOVAdmin* Admin() const { return m_admin.get(); }

private:
    void Execute();
    void WaitLoop();
    void Raise(int kind, bool handOff);
    void FireTimed(unsigned generation);
    void Arm(THostNode* target, int remainingMs);
    THostNode* FindAction(THostNode* node, const std::string& mnemonic) const;

    TOrvComApi& m_session;
    EventCallback m_callback;
    mutable std::mutex m_lock;  // the model path and the armed action
    std::string m_modelPath;
    std::unique_ptr<TOVAdmin> m_admin;
    THostNode* m_current = nullptr;
    THostNode* m_pending = nullptr;
    int m_remaining = 0;
    unsigned m_armGeneration = 0;
    Semaphore m_semaphore{0, 255};
    Event m_wakeUp{ResetMode::Auto};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_ended{false};
    std::unique_ptr<Thread> m_thread;
};

}  // namespace orv
