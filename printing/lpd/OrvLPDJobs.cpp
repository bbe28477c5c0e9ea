/*
 * Keeps raw job pointers in the order they were added; removing one shifts the later ones down, so
 * an index holds only until the next removal.
 */
#include "printing/lpd/OrvLPDJobs.h"

#include <algorithm>

#include "printing/lpd/OrvLPDJob.h"

namespace orv {

std::size_t TOrvLPDJobs::Count() const {
    std::scoped_lock guard(m_lock);
    return m_items.size();
}

TOrvLPDJob* TOrvLPDJobs::Items(std::size_t index) const {
    std::scoped_lock guard(m_lock);
    return index < m_items.size() ? m_items[index] : nullptr;
}

std::weak_ptr<TOrvLPDJob> TOrvLPDJobs::Weak(std::size_t index) const {
    std::scoped_lock guard(m_lock);
    // The lock is still held here, so a job cannot leave the list between the lookup and
    // weak_from_this.
    return index < m_items.size() ? m_items[index]->weak_from_this() : std::weak_ptr<TOrvLPDJob>{};
}

int TOrvLPDJobs::IndexOf(const TOrvLPDJob* job) const {
    std::scoped_lock guard(m_lock);
    const auto found = std::find(m_items.begin(), m_items.end(), job);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

void TOrvLPDJobs::Add(TOrvLPDJob* job) {
    std::scoped_lock guard(m_lock);
    m_items.push_back(job);
}

void TOrvLPDJobs::Delete(std::size_t index) {
    std::scoped_lock guard(m_lock);
    if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

void TOrvLPDJobs::Remove(const TOrvLPDJob* job) {
    std::scoped_lock guard(m_lock);
    // Erases every equal entry, so a job added twice is gone after one call.
    std::erase(m_items, job);
}

}  // namespace orv
