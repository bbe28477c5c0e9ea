/*
 * Adds queues bound to the owning server and deletes them by index; an index past the end changes
 * nothing.
 */
#include "printing/lpd/OrvLPDQueues.h"

namespace orv {

TOrvLPDQueue& TOrvLPDQueues::Add() {
    m_items.push_back(std::make_shared<TOrvLPDQueue>(&m_owner));
    return *m_items.back();
}

void TOrvLPDQueues::Delete(std::size_t index) {
    if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace orv
