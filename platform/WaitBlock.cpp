#include "platform/WaitBlock.h"

#include <algorithm>
#include <utility>

namespace orv {

void WaitBlock::Arm() {
    std::scoped_lock lock(m_mutex);
    m_isWoken = false;
}

void WaitBlock::Wake() {
    {
        std::scoped_lock lock(m_mutex);
        // Woken already since the last Arm: that wake's notify reaches the sleeper.
        if (std::exchange(m_isWoken, true)) return;
    }
    // Outside the block's lock, so that the woken thread does not stop on it at once. The
    // block cannot go meanwhile: every caller holds the lock that guards its removal.
    m_woken.notify_one();
}

void WaitBlock::SleepUntil(const WaitDeadline& deadline) {
    std::unique_lock lock(m_mutex);
    if (!deadline) {
        m_woken.wait(lock, [this] { return m_isWoken; });
        return;
    }
    m_woken.wait_until(lock, *deadline, [this] { return m_isWoken; });
}

void WaiterList::Remove(WaitBlock& block) {
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), &block);
    if (it != m_blocks.end()) m_blocks.erase(it);
}

}  // namespace orv
