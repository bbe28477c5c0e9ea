#pragma once
// TTraceServerThread: one client connection of the trace server, on its own thread, ended
// with its connection and never reused. It holds the trace file it reads until it ends.
//
// Threads: made and stopped by the server's accepting thread or by CloseSocket; Stop may be
// called from any thread and returns at once, the destructor joins.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class Thread;
class TTraceInfo;
class TTraceServer;

class TTraceServerThread final {
public:
    // Takes the connected socket fd; the server outlives the thread.
    TTraceServerThread(int fd, TTraceServer& server);
    ~TTraceServerThread();

    TTraceServerThread(const TTraceServerThread&) = delete;
    TTraceServerThread& operator=(const TTraceServerThread&) = delete;

    // Ends the connection: the thread leaves its receive or wait and ends.
    void Stop();
    bool Finished() const { return m_finished.load(); }

private:
    void ClientExecute();
    // Sends one message: its length, then body. False when the connection failed.
    bool SendMessage(const std::vector<std::uint8_t>& body);
    // One receive of at most 256 bytes; none when the client closed or the connection failed.
    std::optional<std::string> Receive();
    // Follows trace until the connection or the trace ends; false when the connection ended.
    bool Follow(const std::shared_ptr<TTraceInfo>& trace);

    const int m_fd;
    TTraceServer& m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_traceLock;
    std::shared_ptr<TTraceInfo> m_trace;  // the file read now, guarded by m_traceLock for Stop
    std::unique_ptr<Thread> m_thread;
};

}  // namespace orv
