#include "platform/Event.h"

namespace orv {

Event::Event(ResetMode mode, bool signalled) : m_mode(mode), m_signalled(signalled) {}

void Event::Set() {
    // A manual event that is set has woken its waiters already: sessions set theirs on
    // every screen.
    if (m_mode == ResetMode::Manual && m_signalled.load(std::memory_order_acquire)) return;
    std::scoped_lock lock(m_mutex);
    m_signalled = true;
    WakeWaitersLocked();
}

void Event::Reset() {
    std::scoped_lock lock(m_mutex);
    m_signalled = false;
}

bool Event::TryTakeLocked() {
    if (!m_signalled) return false;
    if (m_mode == ResetMode::Auto) m_signalled = false;
    return true;
}

}  // namespace orv
