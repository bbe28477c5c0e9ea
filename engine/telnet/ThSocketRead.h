#pragma once
// TThSocketRead: the socket reader of one connection of a Telnet session. It connects the
// transport it is given, reads up to 16384 bytes per wake, hands each block to its host,
// keeps the line alive, guards against a loop that makes no progress, and tells the host
// when the connection ends. It knows its session only as an ISocketReaderHost, which must outlive
// the reader's thread; the session owns the reader (a shared pointer) and joins it.
//
// Threads: Start, Join and the destructor belong to the session's threads; Terminate,
// CloseTransport and the queries may be called from any thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/ConnectionPath.h"
#include "engine/net/OrvTransport.h"
#include "engine/telnet/ISocketReaderHost.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace orv {

class TThSocketRead final {
public:
    static constexpr int kReadSize = 16384;
    static constexpr int kSocketWaitMs = 10000;  // longest wait for data in one turn
    static constexpr int kQuickWakeMs = 250;     // a wake without data sooner than this is counted
    static constexpr int kMaxQuickWakes = 10;    // more of them since the last data end the reader
    // The loop guard: this many turns without progress within one window end the connection.
    // A turn without progress is a wake that read nothing or a block whose processing
    // failed; a host that keeps sending, however fast or however slowly, is never cut off.
    static constexpr int kLoopWindowMs = 5000;
    static constexpr int kLoopLimit = 1000;
    // The reader's stack. Its deepest paths are a TLS handshake, name resolution, and a
    // record whose notifications run user handlers on this thread (SynchronizeEvents off)
    // that type keys and send again. Every test passes with 64 KB; four times that leaves
    // room for deeper user handlers and the sanitizers' larger frames. The default 8 MB
    // would reserve 80 GB of address space for 10,000 sessions.
    static constexpr std::size_t kStackBytes = 256 * 1024;

    // Why the reader left its loop, as the level-9 line names it.
    enum BreakCode : int {
        kNone = 0,
        kNoConnection = 1,
        kReadFailed = 4,
        kLoop = 5,
        kNotConnected = 7,
        kQuickWakes = 8,
        kAliveFailed = 9,
        kTimedOut = 10,
        kError = 11,
    };

    // Taken from the session's settings when the connection is made.
    struct Timing {
        int connectTimeoutMs = 20000;
        int keepAliveMs = 60000;  // quiet time before the keep-alive check
    };

    // `predecessors`: readers of earlier connections that still end; this one calls its
    // host only after they did.
    TThSocketRead(ISocketReaderHost& host, std::shared_ptr<OrvTransport> transport, ConnectionPath path,
                  Timing timing, std::uint64_t generation,
                  std::vector<std::shared_ptr<TThSocketRead>> predecessors);
    // Waits for the thread (joined already by the session in practice).
    ~TThSocketRead();
    TThSocketRead(const TThSocketRead&) = delete;
    TThSocketRead& operator=(const TThSocketRead&) = delete;

    void Start();
    // Asks the reader to end; it does after the block it is processing.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated.load(); }
    // Ends the connection; wakes a connect, wait or read in progress.
    void CloseTransport();
    // The transport of this connection (what a TLS connect learnt stays readable there).
    const OrvTransport& Transport() const { return *m_transport; }
    bool FailReported() const { return m_failReported.load(); }
    // True once the thread no longer calls its host.
    bool Finished() const { return m_finished.load(); }
    std::uint64_t Generation() const { return m_generation; }
    bool IsReaderThread() const;
    // Waits for the thread to end (running queued calls on the main thread).
    WaitResult Join(int timeoutMs);

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    void Execute();
    void Run();
    void ReportConnectFailure(const TransportError& error);
    int ReadLoop();
    int ReadTurn(SteadyTime& lastTraffic);
    // False once the loop guard's limit is reached.
    bool CountFruitlessTurn();
    // Logs the guard's end (with the last block's dump, when there was one) and stops.
    int EndLoop(std::span<const std::uint8_t> lastBlock);
    void AfterBlock();
    void Leave(int code);
    int WaitMs(SteadyTime lastTraffic) const;

    ISocketReaderHost& m_host;
    std::shared_ptr<OrvTransport> m_transport;
    ConnectionPath m_path;
    const Timing m_timing;
    const std::uint64_t m_generation;
    std::vector<std::shared_ptr<TThSocketRead>> m_predecessors;

    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_failReported{false};
    std::atomic<bool> m_finished{false};
    Event m_ended{ResetMode::Manual};
    std::unique_ptr<Thread> m_thread;

    // Made by the reader thread when the connection is up, and never zero-filled: a read
    // writes what it returns, so the pages of a quiet connection stay untouched.
    std::unique_ptr<std::uint8_t[]> m_readBuf;
    bool m_readable = false;  // the last wait after a block ended with the connection readable
    int m_keepAliveMs = 0;
    int m_quickWakes = 0;
    SystemTimePoint m_windowStart{};
    int m_windowCount = 0;
};

}  // namespace orv
