#include "platform/Semaphore.h"

#include <stdexcept>

namespace orv {

Semaphore::Semaphore(int initialCount, int maximumCount) : m_maximum(maximumCount), m_count(initialCount) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) {
        throw std::invalid_argument("Semaphore: counts out of range");
    }
}

bool Semaphore::Release(int count) {
    if (count < 1) throw std::invalid_argument("Semaphore::Release: count must be at least 1");
    std::scoped_lock lock(m_mutex);
    if (count > m_maximum - m_count) return false;
    m_count += count;
    WakeWaitersLocked();
    return true;
}

bool Semaphore::TryTakeLocked() {
    if (m_count == 0) return false;
    --m_count;
    return true;
}

}  // namespace orv
