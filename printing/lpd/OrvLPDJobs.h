#pragma once
// The jobs of one queue that are connected now. Job threads add and remove; the main
// thread reads. Every member takes the list's own lock for its whole run.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

class TOrvLPDJob;
class TOrvLPDQueue;

class TOrvLPDJobs final {
public:
    explicit TOrvLPDJobs(TOrvLPDQueue& queue) : m_queue(queue) {}
    TOrvLPDJobs(const TOrvLPDJobs&) = delete;
    TOrvLPDJobs& operator=(const TOrvLPDJobs&) = delete;

    TOrvLPDQueue& Queue() const { return m_queue; }
    std::size_t Count() const;
    // Null for an index outside the list. A job stays valid until it leaves the list.
    TOrvLPDJob* Items(std::size_t index) const;
    // The job at index as a weak pointer taken under the list's lock; empty outside the list
    // or for a job not held by a shared pointer.
    std::weak_ptr<TOrvLPDJob> Weak(std::size_t index) const;
    // -1 when job is not listed.
    int IndexOf(const TOrvLPDJob* job) const;
    void Add(TOrvLPDJob* job);
    // An index outside the list removes nothing.
    void Delete(std::size_t index);
    // Removes job when listed.
    void Remove(const TOrvLPDJob* job);

private:
    TOrvLPDQueue& m_queue;
    mutable std::mutex m_lock;
    std::vector<TOrvLPDJob*> m_items;  // not owned: each job removes itself when it ends
};

}  // namespace orv
