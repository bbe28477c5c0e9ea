#include "platform/Event.h"

namespace orv {

Event::Event(ResetMode mode, bool signalled) : m_mode(mode), m_signalled(signalled) {}

void Event::Set() {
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
