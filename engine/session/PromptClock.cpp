/*
 * Adds up the time during which at least one prompt is open.
 */
#include "engine/session/PromptClock.h"

namespace orv {

void PromptClock::Begin() {
    std::scoped_lock lock(m_lock);
    if (m_open++ == 0) m_openedAt = Clock::now();
}

void PromptClock::End() {
    std::scoped_lock lock(m_lock);
    if (m_open == 0) return;
    // Prompts open from 0 to 5 s and from 3 to 8 s add 8 s, not 10.
    if (--m_open == 0) m_closed += Clock::now() - m_openedAt;
}

std::chrono::milliseconds PromptClock::Spent() const {
    std::scoped_lock lock(m_lock);
    const Clock::duration spent = m_open > 0 ? m_closed + (Clock::now() - m_openedAt) : m_closed;
    return std::chrono::duration_cast<std::chrono::milliseconds>(spent);
}

}  // namespace orv
