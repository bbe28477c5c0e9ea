#pragma once
// Hands calls from worker threads to the process's main ("GUI") thread.
//
// Which thread is the main thread: the process has at most one. A program's main() calls
// SetMainThread() before it makes sessions or windows. Code that needs a main thread and may
// run first (the constructor of a session) calls ClaimMainThread(), which names its caller
// only when no thread is named yet. Until one is named, IsMainThread() is false everywhere and
// InvokeBlocking runs its call in the calling thread, since nobody would run a queued one.
//
// When queued calls run: whenever the main thread calls ProcessPending(). A GUI program does
// that from the event its waker posts to its loop; every wait of platform/ (events,
// semaphores, locks, thread joins) does it by itself while it blocks on the main thread, so a
// worker blocked in InvokeBlocking is served even while the main thread waits for that worker.
// A headless program needs no waker. Calls run in the order they were queued.
//
// Every member may be called from any thread unless it says otherwise.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orv {

class WaitBlock;

// Raised in a worker whose blocking call will never run because the dispatcher was shut down.
class DispatcherShutDown final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Dispatcher final {
public:
    using Call = std::function<void()>;
    // Tells the main thread's event loop that calls are queued; it then calls ProcessPending()
    // on the main thread. Runs in the queuing thread, once per queued call; must not throw.
    using Waker = std::function<void()>;

    Dispatcher() = delete;

    // Names the calling thread the main thread. Throws std::logic_error when another thread
    // already is.
    static void SetMainThread();
    // Names the calling thread the main thread when none is named yet; true when the caller
    // is the main thread afterwards.
    static bool ClaimMainThread();
    static bool IsMainThread();
    static bool HasMainThread();

    static void SetWaker(Waker waker);
    static bool HasWaker();

    // Runs call on the main thread and returns when it has run. On the main thread, or while
    // no main thread is named, it runs at once in the caller. Otherwise it is queued, the main
    // thread is woken and the caller blocks; an exception thrown by call is thrown again here.
    // Throws DispatcherShutDown when the dispatcher is or gets shut down before the call ran.
    static void InvokeBlocking(Call call);

    // Queues call for the main thread and returns at once, also on the main thread. An
    // exception thrown by a posted call is discarded: nobody waits for it. After Shutdown the
    // call is dropped unrun.
    static void Post(Call call);

    // Destroys object on the main thread, later (also when called there: an object may be
    // handed over from inside its own handler). After Shutdown it is destroyed at once, in the
    // calling thread.
    template <class T, class D>
    static void DisposeLater(std::unique_ptr<T, D> object);

    // Main thread only (std::logic_error otherwise): runs the calls queued so far, not those
    // they queue in turn, and returns how many ran. A call that waits runs further queued
    // calls inside it; the order stays that of queuing.
    static std::size_t ProcessPending();

    // For process teardown: wakes every worker blocked in InvokeBlocking with
    // DispatcherShutDown, drops the queued calls (disposing what DisposeLater handed over) and
    // makes later calls from workers fail or drop at once. The main thread stays named.
    static void Shutdown();
    // Tests only: Shutdown, then back to the state of a fresh process (no main thread, no waker,
    // not shut down).
    static void Reset();

private:
    friend class WaitRegistration;  // the waits of platform/ watch and run the queue

    static void AddMainWaiter(WaitBlock& block);
    static void RemoveMainWaiter(WaitBlock& block);
    static std::size_t RunPending();
};

template <class T, class D>
void Dispatcher::DisposeLater(std::unique_ptr<T, D> object) {
    if (!object) return;
    // A call must be copyable; the shared holder lets the queue carry a move-only owner.
    auto holder = std::make_shared<std::unique_ptr<T, D>>(std::move(object));
    Post([holder] { holder->reset(); });
}

}  // namespace orv
