#pragma once
// The socket readers of one session: the reader of the current connection and the readers
// of earlier connections that still end (a Close that could not wait for its reader retires
// it; it is joined later). Each connection gets the next generation, so that a reader can
// tell whether a later Connect superseded it. The slot also holds the live transport, the
// one sends go through, until the reader of its connection ended.
//
// Joining is left to the caller: the slot hands out the readers to join and never waits.
// Threads: every member may be called from any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/telnet/ThSocketRead.h"

namespace orv {

class ReaderSlot final {
public:
    using ReaderPtr = std::shared_ptr<TThSocketRead>;

    // Makes the reader of a new connection the current one and starts it. The readers
    // retired so far are its predecessors: it waits for them before it calls its host.
    // Started under the lock, so that no thread sees the reader before its thread exists.
    ReaderPtr Start(ISocketReaderHost& host, std::shared_ptr<OrvTransport> transport, ConnectionPath path,
                    TThSocketRead::Timing timing);

    ReaderPtr Current() const;
    bool HasReader() const { return Current() != nullptr; }
    // The transport of the last Start; null once its reader was detached.
    std::shared_ptr<OrvTransport> Transport() const;
    // A current reader whose transport reports connected.
    bool IsConnected() const;
    // The current reader, which the slot forgets; the caller ends it.
    ReaderPtr Take();
    // Keeps a reader that ends by itself until it is joined.
    void Retire(ReaderPtr reader);
    // Forgets `reader` as the current one and lets go of its transport (it ended); false when
    // a later connection superseded it, which then owns the stream and the notifications.
    bool Detach(const TThSocketRead& reader);
    // The retired readers that can be joined now: those that finished, and with `mayWait`
    // also those still running, unless the calling thread is their own.
    std::vector<ReaderPtr> TakeJoinable(bool mayWait);
    // Every reader, current and retired; the slot is empty afterwards, the transport gone.
    std::vector<ReaderPtr> TakeAll();

private:
    mutable std::mutex m_lock;
    ReaderPtr m_reader;
    std::shared_ptr<OrvTransport> m_transport;
    std::vector<ReaderPtr> m_retired;
    std::uint64_t m_generation = 0;
};

}  // namespace orv
