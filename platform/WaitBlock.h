#pragma once
// Internal to the wait machinery of platform/: how one waiting thread is woken.
// Waitable objects and the dispatcher keep lists of the waits that watch them; every change
// that may let a wait finish wakes those waits, which then look again for themselves.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace orv {

using WaitDeadline = std::optional<std::chrono::steady_clock::time_point>;  // none: no limit

// The wake-up flag of one wait call, living on the waiting thread's stack for that call.
class WaitBlock final {
public:
    // Clears the flag before the waiter looks at what it waits for, so that a change made
    // after the look still wakes it.
    void Arm();
    // Call with the lock of the list that holds the block (WaiterList).
    void Wake();
    // Returns when woken since the last Arm() or when the deadline passed.
    void SleepUntil(const WaitDeadline& deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_isWoken = false;
};

// The waits registered with one source. Guarded by the source's own lock; a wait leaves the
// list under that lock before its block goes, so Wake never reaches a dead block.
class WaiterList final {
public:
    void Add(WaitBlock& block) { m_blocks.push_back(&block); }
    void Remove(WaitBlock& block);
    void WakeAll() const {
        for (WaitBlock* block : m_blocks) block->Wake();
    }

private:
    std::vector<WaitBlock*> m_blocks;
};

}  // namespace orv
