/*
 * Moves each socket reader from current to retired to handed out for joining, with one mutex over
 * every step. Start fills the slot, Take or Detach empties it, and Retire and Detach feed the list
 * that TakeJoinable drains. The generation counter only grows, so Detach can tell the latest
 * connection's reader from an earlier one.
 */
#include "engine/telnet/ReaderSlot.h"

#include <algorithm>
#include <utility>

namespace orv {

ReaderSlot::ReaderPtr ReaderSlot::Start(ISocketReaderHost& host, std::shared_ptr<OrvTransport> transport,
                                        ConnectionPath path, TThSocketRead::Timing timing) {
    std::scoped_lock lock(m_lock);
    m_transport = transport;
    m_reader = std::make_shared<TThSocketRead>(host, std::move(transport), std::move(path), timing, ++m_generation,
                                               m_retired);
    m_reader->Start();
    return m_reader;
}

ReaderSlot::ReaderPtr ReaderSlot::Current() const {
    std::scoped_lock lock(m_lock);
    return m_reader;
}

std::shared_ptr<OrvTransport> ReaderSlot::Transport() const {
    std::scoped_lock lock(m_lock);
    return m_transport;
}

bool ReaderSlot::IsConnected() const {
    std::scoped_lock lock(m_lock);
    return m_reader && m_transport && m_transport->IsConnected();
}

ReaderSlot::ReaderPtr ReaderSlot::Take() {
    std::scoped_lock lock(m_lock);
    return std::exchange(m_reader, nullptr);
}

void ReaderSlot::Retire(ReaderPtr reader) {
    std::scoped_lock lock(m_lock);
    m_retired.push_back(std::move(reader));
}

bool ReaderSlot::Detach(const TThSocketRead& reader) {
    std::scoped_lock lock(m_lock);
    // A reader that Take already removed no longer matches, so it is not retired a second time
    // here.
    if (m_reader.get() == &reader) m_retired.push_back(std::exchange(m_reader, nullptr));
    // A later Start may hold the next connection's transport already.
    if (m_transport.get() == &reader.Transport()) m_transport.reset();
    // Numbers decide, not pointers: after a Take without a later Start the slot is empty, yet this
    // still returns true.
    return reader.Generation() == m_generation;
}

std::vector<ReaderSlot::ReaderPtr> ReaderSlot::TakeJoinable(bool mayWait) {
    std::scoped_lock lock(m_lock);
    // The readers to keep move to the front. With `mayWait` only the calling thread's own
    // unfinished reader stays, since a thread cannot join itself.
    auto keep = std::partition(m_retired.begin(), m_retired.end(), [&](const ReaderPtr& reader) {
        return !reader->Finished() && (!mayWait || reader->IsReaderThread());
    });
    std::vector<ReaderPtr> joinable(std::make_move_iterator(keep), std::make_move_iterator(m_retired.end()));
    m_retired.erase(keep, m_retired.end());
    return joinable;
}

std::vector<ReaderSlot::ReaderPtr> ReaderSlot::TakeAll() {
    std::scoped_lock lock(m_lock);
    m_transport.reset();
    std::vector<ReaderPtr> all = std::exchange(m_retired, {});
    if (m_reader) all.insert(all.begin(), std::exchange(m_reader, nullptr));
    return all;
}

}  // namespace orv
