#include "platform/Dispatcher.h"

#include "platform/Event.h"
#include "platform/NeverDestroyed.h"
#include "platform/WaitBlock.h"

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace orv {
namespace {

// How a blocking call reports back to the worker that queued it.
struct Completion {
    Event done{ResetMode::Manual};
    std::exception_ptr error;
    bool dropped = false;  // never ran: the dispatcher was shut down
};

struct QueuedCall {
    Dispatcher::Call call;
    std::shared_ptr<Completion> completion;  // none for a posted call
};

struct State {
    std::mutex mutex;
    std::deque<QueuedCall> queue;
    WaiterList mainWaiters;  // waits running on the main thread, woken by every queued call
    Dispatcher::Waker waker;
    bool shutDown = false;
};

State& TheState() {
    static NeverDestroyed<State> state;
    return state.Get();
}

std::atomic<std::thread::id>& MainThread() {
    static std::atomic<std::thread::id> id;
    return id;
}

// False when shut down; the call is then dropped by the caller, outside the lock, because
// destroying it may run arbitrary destructors.
bool Enqueue(QueuedCall& item) {
    State& state = TheState();
    Dispatcher::Waker waker;
    {
        std::scoped_lock lock(state.mutex);
        if (state.shutDown) return false;
        state.queue.push_back(std::move(item));
        state.mainWaiters.WakeAll();
        waker = state.waker;
    }
    if (waker) waker();
    return true;
}

void RequireCall(const Dispatcher::Call& call) {
    if (!call) throw std::invalid_argument("Dispatcher: empty call");
}

void Run(QueuedCall& item) {
    try {
        item.call();
    } catch (...) {
        if (item.completion) item.completion->error = std::current_exception();
    }
    if (item.completion) item.completion->done.Set();
}

}  // namespace

void Dispatcher::SetMainThread() {
    if (!ClaimMainThread()) throw std::logic_error("Dispatcher: another thread is the main thread");
}

bool Dispatcher::ClaimMainThread() {
    const auto self = std::this_thread::get_id();
    auto expected = std::thread::id();
    MainThread().compare_exchange_strong(expected, self);
    return MainThread().load() == self;
}

bool Dispatcher::IsMainThread() { return MainThread().load() == std::this_thread::get_id(); }

bool Dispatcher::HasMainThread() { return MainThread().load() != std::thread::id(); }

void Dispatcher::SetWaker(Waker waker) {
    State& state = TheState();
    std::scoped_lock lock(state.mutex);
    std::swap(state.waker, waker);  // the old waker dies outside the lock
}

bool Dispatcher::HasWaker() {
    State& state = TheState();
    std::scoped_lock lock(state.mutex);
    return static_cast<bool>(state.waker);
}

void Dispatcher::InvokeBlocking(Call call) {
    RequireCall(call);
    if (IsMainThread() || !HasMainThread()) {
        call();
        return;
    }
    QueuedCall item{std::move(call), std::make_shared<Completion>()};
    const auto completion = item.completion;
    if (!Enqueue(item)) throw DispatcherShutDown("Dispatcher: shut down, the call was not run");
    completion->done.Wait(kInfinite);
    if (completion->dropped) throw DispatcherShutDown("Dispatcher: shut down, the call was not run");
    // Taken out so that the last reference to the exception lives in this thread.
    if (auto error = std::exchange(completion->error, nullptr)) std::rethrow_exception(error);
}

void Dispatcher::Post(Call call) {
    RequireCall(call);
    QueuedCall item{std::move(call), nullptr};
    Enqueue(item);
}

std::size_t Dispatcher::ProcessPending() {
    if (!IsMainThread()) throw std::logic_error("Dispatcher::ProcessPending: not the main thread");
    return RunPending();
}

std::size_t Dispatcher::RunPending() {
    State& state = TheState();
    std::size_t budget = 0;
    {
        std::scoped_lock lock(state.mutex);
        budget = state.queue.size();
    }
    // One at a time from the shared queue, so that calls run by a nested wait keep the order.
    std::size_t ran = 0;
    while (ran < budget) {
        QueuedCall item;
        {
            std::scoped_lock lock(state.mutex);
            if (state.queue.empty()) break;
            item = std::move(state.queue.front());
            state.queue.pop_front();
        }
        Run(item);
        ++ran;
    }
    return ran;
}

void Dispatcher::Shutdown() {
    State& state = TheState();
    std::deque<QueuedCall> dropped;
    {
        std::scoped_lock lock(state.mutex);
        state.shutDown = true;
        dropped.swap(state.queue);
    }
    for (QueuedCall& item : dropped) {
        if (!item.completion) continue;
        item.completion->dropped = true;
        item.completion->done.Set();
    }
}

void Dispatcher::Reset() {
    Shutdown();
    State& state = TheState();
    Waker oldWaker;
    {
        std::scoped_lock lock(state.mutex);
        state.shutDown = false;
        std::swap(oldWaker, state.waker);
    }
    MainThread().store(std::thread::id());
}

void Dispatcher::AddMainWaiter(WaitBlock& block) {
    State& state = TheState();
    std::scoped_lock lock(state.mutex);
    state.mainWaiters.Add(block);
}

void Dispatcher::RemoveMainWaiter(WaitBlock& block) {
    State& state = TheState();
    std::scoped_lock lock(state.mutex);
    state.mainWaiters.Remove(block);
}

}  // namespace orv
