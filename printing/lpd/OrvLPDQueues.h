#pragma once
// The server's owned collection of queues, in index order; index 0 is the default queue.
// A job keeps its queue alive (shared) until it ends, even when the queue leaves the list.
//
// Threads: changed on the main thread under the server's settings lock; job threads read
// it under that lock.
#include <cstddef>
#include <memory>
#include <vector>

#include "printing/lpd/OrvLPDQueue.h"

namespace orv {

class TOrvLPD;

class TOrvLPDQueues final {
public:
    explicit TOrvLPDQueues(TOrvLPD& owner) : m_owner(owner) {}
    TOrvLPDQueues(const TOrvLPDQueues&) = delete;
    TOrvLPDQueues& operator=(const TOrvLPDQueues&) = delete;

    TOrvLPD& Owner() const { return m_owner; }
    std::size_t Count() const { return m_items.size(); }
    // std::out_of_range outside 0 .. Count() - 1.
    TOrvLPDQueue& Items(std::size_t index) const { return *m_items.at(index); }
    std::shared_ptr<TOrvLPDQueue> Shared(std::size_t index) const { return m_items.at(index); }
    // A new queue with the owner's defaults, at the end.
    TOrvLPDQueue& Add();
    void Delete(std::size_t index);
    void Clear() { m_items.clear(); }

private:
    TOrvLPD& m_owner;
    std::vector<std::shared_ptr<TOrvLPDQueue>> m_items;
};

}  // namespace orv
