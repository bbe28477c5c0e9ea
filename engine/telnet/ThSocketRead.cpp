#include "engine/telnet/ThSocketRead.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/stream/OrvStreamBase.h"
#include "engine/session/OrvTelnet.h"
#include "engine/telnet/TelnetMachine.h"
#include "engine/net/TlsTransport.h"
#include "platform/Format.h"

namespace orv {

namespace {


constexpr const char* kReceivedEbcdic = "TN STREAM RECEIVED (EBCDIC): %d BYTES";
constexpr const char* kReceivedAscii = "TN STREAM RECEIVED (ASCII): %d BYTES";

using SteadyClock = std::chrono::steady_clock;

long long MsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

}  // namespace

TThSocketRead::TThSocketRead(TOrvTelnet& session, std::shared_ptr<OrvTransport> transport, ConnectionPath path,
                             std::uint64_t generation, std::vector<std::shared_ptr<TThSocketRead>> predecessors)
    : m_session(session),
      m_transport(std::move(transport)),
      m_path(std::move(path)),
      m_generation(generation),
      m_predecessors(std::move(predecessors)) {}

TThSocketRead::~TThSocketRead() = default;

void TThSocketRead::Start() {
    m_thread = std::make_unique<Thread>([this] { Execute(); });
}

void TThSocketRead::CloseTransport() {
    if (m_transport) m_transport->Close();
}

bool TThSocketRead::IsReaderThread() const { return m_thread && m_thread->IsCurrent(); }

WaitResult TThSocketRead::Join(int timeoutMs) { return m_thread ? m_thread->Join(timeoutMs) : WaitResult::Signalled; }

void TThSocketRead::PostEvent(std::uint8_t code) { m_session.NotifyEvent(code); }

void TThSocketRead::Execute() {
    try {
        Run();
    } catch (...) {
        // Nothing may leave the thread; the session hears of the end through Leave.
    }
    m_finished = true;
    m_ended.Set();
}

void TThSocketRead::Run() {
    // The readers of earlier connections still use the stream and the byte machine.
    for (const auto& earlier : m_predecessors) earlier->m_ended.Wait(kInfinite);
    m_predecessors.clear();

    TOrvTelnet& s = m_session;
    if (m_path.tls) {
        s.WriteLog(kLogConnect, "TThSocketRead.Execute. SSLMethod: " + std::string(SSLMethodText(s.SSLMethod())));
        s.WriteLog(kLogConnect, "TThSocketRead.Execute. RootCertFile: " + s.SSLRootCertFile());
        s.WriteLog(kLogConnect, "TThSocketRead.Execute. CertFile: " + s.SSLCertFile());
        s.WriteLog(kLogConnect, "TThSocketRead.Execute. KeyFile: " + s.SSLKeyFile());
    }
    m_keepAliveMs = std::max(1, s.KeepAliveTime());
    PostEvent(ceConnecting);
    // A Close before the connect began cancels it.
    if (Terminated()) {
        ReportConnectFailure({TransportFault::NotConnected, "The connection was closed while connecting."});
        return;
    }
    if (!ConnectTransport()) {
        ReportConnectFailure(m_transport->LastError());
        return;
    }
    PostEvent(ceSessionConnected);
    Leave(ReadLoop());
}

bool TThSocketRead::ConnectTransport() {
    const bool connected =
        m_transport->Connect(m_path.host, m_path.port, std::chrono::milliseconds(TOrvTelnet::kConnectTimeoutMs));
    if (const auto* tls = dynamic_cast<const TlsTransport*>(m_transport.get())) {
        m_session.StoreTlsResults(tls->Results());
    }
    return connected;
}

void TThSocketRead::ReportConnectFailure(const TransportError& error) {
    TOrvTelnet& s = m_session;
    m_failReported = true;
    s.SetLastErrMsg(ConnectFailureMessage(error));
    m_transport->Close();
    // Forgotten before the notification, so that a handler may connect again.
    const bool current = s.DetachReader(*this);
    if (current && !s.IsBeingDestroyed()) PostEvent(ceSessionConnectFail);
    s.WriteLog(kLogConnect, "TThSocketRead.Execute. ERROR: " + error.text);
}

int TThSocketRead::ReadLoop() {
    auto lastTraffic = SteadyClock::now();
    m_windowStart = Clock::Now();
    m_windowCount = 0;
    m_quickWakes = 0;
    while (!Terminated()) {
        int code = kNone;
        try {
            code = ReadTurn(lastTraffic);
        } catch (const std::exception& e) {
            m_session.WriteLog(kLogExits, std::string("TThSocketRead.Execute. Break: 11 -> Connected: ") +
                                              (m_session.IsConnected() ? "True" : "False") + " - Message: " + e.what());
            return kError;
        }
        if (code != kNone) return code;
        if (m_session.TimedOut()) return kTimedOut;
    }
    return kNone;
}

int TThSocketRead::WaitMs(SteadyClock::time_point lastTraffic) const {
    // Wakes in time for the keep-alive check, which comes after more than m_keepAliveMs.
    const long long untilCheck = m_keepAliveMs + 1 - MsSince(lastTraffic);
    return static_cast<int>(std::clamp<long long>(untilCheck, 0, kSocketWaitMs));
}

int TThSocketRead::ReadTurn(SteadyClock::time_point& lastTraffic) {
    OrvTransport& transport = *m_transport;
    const auto started = SteadyClock::now();
    TransportWait wait = TransportWait::Ready;
    if (transport.Pending() == 0) wait = transport.Wait(true, WaitMs(lastTraffic));
    if (wait == TransportWait::Failed) return kNotConnected;
    ReadResult read{IoStatus::WouldBlock, 0};
    if (wait == TransportWait::Ready) read = transport.Read(m_readBuf);
    if (Terminated()) return kNone;

    if (read.status == IoStatus::WouldBlock) {
        if (!transport.IsConnected()) return kNotConnected;
        if (wait == TransportWait::Ready && MsSince(started) < kQuickWakeMs && ++m_quickWakes > kMaxQuickWakes) {
            return kQuickWakes;
        }
        if (MsSince(lastTraffic) > m_keepAliveMs) {
            if (!m_session.CheckAlive()) return kAliveFailed;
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
    try {
        const std::span<const std::uint8_t> block(m_readBuf.data(), read.count);
        const bool ebcdic = block[0] != telnet::kIac && m_session.BinaryMode();
        m_session.LogData(kLogDumps, Format(ebcdic ? kReceivedEbcdic : kReceivedAscii, static_cast<int>(read.count)),
                          ebcdic, block);
        if (!ProcessBuffer(read.count)) {
            m_session.WriteLog(kLogErrors, "Receive error(loop).");
            Terminate();
            return kLoop;
        }
        AfterBlock();
    } catch (const std::exception& e) {
        m_session.WriteLog(kLogErrors, Format("Exception in TThSocketRead.Execute. ERROR: %s", e.what()));
    }
    return kNone;
}

bool TThSocketRead::ProcessBuffer(std::size_t count) {
    if (count == 0) return true;
    const std::span<const std::uint8_t> block(m_readBuf.data(), count);
    if (m_session.Feed(block, &m_terminated)) PostEvent(ceScreenChanged);
    const SystemTimePoint now = Clock::Now();
    if (now - m_windowStart >= std::chrono::milliseconds(kLoopWindowMs)) {
        m_windowStart = now;
        m_windowCount = 0;
        return true;
    }
    if (++m_windowCount < kLoopLimit) return true;
    LogDataDump(kLogDumps, Format(kReceivedAscii, static_cast<int>(count)), block);
    return false;
}

void TThSocketRead::AfterBlock() {
    if (Terminated()) return;
    const TOrvStreamBase* stream = m_session.Stream();
    if (stream && stream->PendingCount() != 0) return;
    // The lock indicator waits for the end of a burst of records.
    if (m_transport->Pending() != 0) return;
    if (m_transport->Wait(true, m_session.XLockDelay()) != TransportWait::TimedOut) return;
    m_session.RefreshStatus();
}

void TThSocketRead::Leave(int code) {
    TOrvTelnet& s = m_session;
    if (code != kNone && code != kError) s.WriteLog(kLogExits, Format("TThSocketRead.Execute. Break: %d", code));
    m_transport->Close();
    if (s.IsBeingDestroyed()) return;
    // A reader superseded by a later Connect leaves the stream and the notifications to it.
    if (!s.DetachReader(*this)) return;
    if (Terminated()) s.ResetStream();
    PostEvent(ceSessionDisconnected);
}

}  // namespace orv
