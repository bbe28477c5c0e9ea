/*
 * Runs one connection from connect to close on a thread of its own. Run waits for the earlier
 * readers, connects, and stays in ReadLoop, which repeats ReadTurn (wait, read, feed one block)
 * until a turn gives a break code or m_terminated is set; Leave then closes the transport and
 * tells the host. The read buffer and the loop's counters belong to the reader thread alone, so
 * they need no lock. Other threads act on it through the atomics, the event and the transport.
 */
#include "engine/telnet/ThSocketRead.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Format.h"

namespace orv {

namespace {

constexpr const char* kReceivedAscii = "TN STREAM RECEIVED (ASCII): %d BYTES";

using SteadyClock = std::chrono::steady_clock;

long long MsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

}  // namespace

TThSocketRead::TThSocketRead(ISocketReaderHost& host, std::shared_ptr<OrvTransport> transport, ConnectionPath path,
                             Timing timing, std::uint64_t generation,
                             std::vector<std::shared_ptr<TThSocketRead>> predecessors)
    : m_host(host),
      m_transport(std::move(transport)),
      m_path(std::move(path)),
      m_timing(timing),
      m_generation(generation),
      m_predecessors(std::move(predecessors)) {}

TThSocketRead::~TThSocketRead() = default;

void TThSocketRead::Start() {
    m_thread = std::make_unique<Thread>([this] { Execute(); }, kStackBytes);
}

void TThSocketRead::CloseTransport() {
    if (m_transport) m_transport->Close();
}

bool TThSocketRead::IsReaderThread() const { return m_thread && m_thread->IsCurrent(); }

// A reader that was never started has no thread and counts as ended at once.
WaitResult TThSocketRead::Join(int timeoutMs) { return m_thread ? m_thread->Join(timeoutMs) : WaitResult::Signalled; }

void TThSocketRead::Execute() {
    try {
        Run();
    } catch (...) {
        // Nothing may leave the thread; the host hears of the end through Leave.
    }
    // Set before the event, so whoever wakes from m_ended already finds Finished() true. Both are
    // reached after an exception too; a successor waits on m_ended without a time limit.
    m_finished = true;
    m_ended.Set();
}

void TThSocketRead::Run() {
    // The readers of earlier connections still use the stream and the byte machine.
    for (const auto& earlier : m_predecessors) earlier->m_ended.Wait(kInfinite);
    // Dropped here so that a chain of reconnects does not keep each earlier reader alive through
    // the next one.
    m_predecessors.clear();

    // A negative setting would make WaitMs give 0 every time and the loop spin.
    m_keepAliveMs = std::max(1, m_timing.keepAliveMs);
    m_host.Connecting(m_path);
    // A Close before the connect began cancels it.
    if (Terminated()) {
        ReportConnectFailure({TransportFault::NotConnected, "The connection was closed while connecting."});
        return;
    }
    if (!m_transport->Connect(m_path.host, m_path.port, std::chrono::milliseconds(m_timing.connectTimeoutMs))) {
        ReportConnectFailure(m_transport->LastError());
        return;
    }
    m_host.Connected(*this);
    Leave(ReadLoop());
}

// The flag is set first, so FailReported() is already true inside ConnectFailed. Run returns after
// this without Leave: a failed connect is reported by ConnectFailed and not by Ended.
void TThSocketRead::ReportConnectFailure(const TransportError& error) {
    m_failReported = true;
    m_transport->Close();
    m_host.ConnectFailed(*this, error);
}

int TThSocketRead::ReadLoop() {
    m_readBuf = std::make_unique_for_overwrite<std::uint8_t[]>(kReadSize);
    auto lastTraffic = SteadyClock::now();
    m_windowStart = Clock::Now();
    m_windowCount = 0;
    m_quickWakes = 0;
    while (!Terminated()) {
        int code = kNone;
        try {
            code = ReadTurn(lastTraffic);
        } catch (const std::exception& e) {
            m_host.Log(kLogExits, std::string("TThSocketRead.Execute. Break: 11 -> Connected: ") +
                                      (m_transport->IsConnected() ? "True" : "False") + " - Message: " + e.what());
            // The exit line was written just above, which is why Leave logs nothing for kError.
            return kError;
        }
        if (code != kNone) return code;
        if (m_host.TimedOut()) return kTimedOut;
    }
    return kNone;
}

int TThSocketRead::WaitMs(SteadyTime lastTraffic) const {
    // Wakes in time for the keep-alive check, which comes after more than m_keepAliveMs.
    const long long untilCheck = m_keepAliveMs + 1 - MsSince(lastTraffic);
    // With 60000 ms allowed and 55000 passed the wait is 5001 ms; right after traffic 60001 is cut
    // to 10000, and an overdue check gives 0 instead of a negative timeout.
    return static_cast<int>(std::clamp<long long>(untilCheck, 0, kSocketWaitMs));
}

int TThSocketRead::ReadTurn(SteadyTime& lastTraffic) {
    OrvTransport& transport = *m_transport;
    const auto started = SteadyClock::now();
    // A wait sees data a lower layer holds too, so no separate look at what is pending.
    TransportWait wait = TransportWait::Ready;
    // When AfterBlock already saw the connection readable, this turn reads without waiting. The
    // exchange clears the mark, so it serves one turn.
    if (!std::exchange(m_readable, false)) wait = transport.Wait(true, WaitMs(lastTraffic));
    if (wait == TransportWait::Failed) return kNotConnected;
    ReadResult read{IoStatus::WouldBlock, 0};
    if (wait == TransportWait::Ready) read = transport.Read({m_readBuf.get(), static_cast<std::size_t>(kReadSize)});
    // Bytes read while the reader was being asked to end are not fed to the host.
    if (Terminated()) return kNone;

    if (read.status == IoStatus::WouldBlock) {
        if (!transport.IsConnected()) return kNotConnected;
        // Ten quick empty wakes are tolerated and the eleventh ends the reader; a wait that timed
        // out is not counted, and arriving data sets the count back to 0.
        if (wait == TransportWait::Ready && MsSince(started) < kQuickWakeMs && ++m_quickWakes > kMaxQuickWakes) {
            return kQuickWakes;
        }
        if (wait == TransportWait::Ready && !CountFruitlessTurn()) return EndLoop({});
        if (MsSince(lastTraffic) > m_keepAliveMs) {
            if (!m_host.CheckAlive()) return kAliveFailed;
            lastTraffic = SteadyClock::now();
        }
        return kNone;
    }

    m_quickWakes = 0;
    if (read.status != IoStatus::Ok || read.count == 0) {
        Terminate();
        return kReadFailed;
    }
    lastTraffic = SteadyClock::now();
    const std::span<const std::uint8_t> block(m_readBuf.get(), read.count);
    try {
        if (m_host.FeedBlock(block, m_terminated)) m_host.NotifyEvent(ceScreenChanged);
        AfterBlock();
    } catch (const std::exception& e) {
        m_host.Log(kLogErrors, Format("Exception in TThSocketRead.Execute. ERROR: %s", e.what()));
        // One block that fails is logged and the reader goes on; only failures that add up to the
        // loop guard's limit end the connection.
        if (!CountFruitlessTurn()) return EndLoop(block);
    }
    return kNone;
}

// The window restarts at the first fruitless turn 5000 ms or more after its start; the 1000th turn
// counted within one window returns false.
bool TThSocketRead::CountFruitlessTurn() {
    const SystemTimePoint now = Clock::Now();
    if (now - m_windowStart >= std::chrono::milliseconds(kLoopWindowMs)) {
        m_windowStart = now;
        m_windowCount = 0;
    }
    return ++m_windowCount < kLoopLimit;
}

int TThSocketRead::EndLoop(std::span<const std::uint8_t> lastBlock) {
    if (!lastBlock.empty()) LogDataDump(kLogDumps, Format(kReceivedAscii, static_cast<int>(lastBlock.size())), lastBlock);
    m_host.Log(kLogErrors, "Receive error(loop).");
    Terminate();
    return kLoop;
}

void TThSocketRead::AfterBlock() {
    if (Terminated()) return;
    if (m_host.RecordPending()) return;
    // The lock indicator waits for the end of a burst of records. A wait that ends with the
    // next bytes there spares the next turn its own.
    const TransportWait wait = m_transport->Wait(true, m_host.StatusDelayMs());
    // A failed wait leaves this false, so the next turn waits again and finds the failure itself.
    m_readable = wait == TransportWait::Ready;
    if (wait != TransportWait::TimedOut) return;
    m_host.RefreshStatus();
}

void TThSocketRead::Leave(int code) {
    if (code != kNone && code != kError) m_host.Log(kLogExits, Format("TThSocketRead.Execute. Break: %d", code));
    m_transport->Close();
    m_host.Ended(*this);
}

}  // namespace orv
