/*
 * Takes a session's connections from transport to joined reader and turns the reader's callbacks
 * into session notifications. Ending a reader means terminating it, closing its transport, then
 * joining it now or leaving it to be joined later. Sends go straight to the live transport, or
 * collect in m_held under m_heldLock while the feeding reader holds them. Close acts once per
 * connection, and Start arms it again through m_closing.
 */
#include "engine/session/ConnectionRunner.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/log/LogLevels.h"
#include "engine/net/TlsTransport.h"
#include "engine/telnet/ThSocketRead.h"
#include "platform/Format.h"

namespace orv {

std::unique_ptr<OrvTransport> ConnectionRunner::BuildTransport(const ConnectionPath& path) {
    // An injected transport serves one connect: the move leaves the member null, so the next call
    // builds its own.
    if (m_injectedTransport) return std::move(m_injectedTransport);
    return MakeTransport(path, m_tls, m_tlsClient);
}

void ConnectionRunner::Prune() {
    // False is passed while a reader waits for the call now running, since joining that reader
    // here would leave both waiting for each other.
    for (const auto& reader : m_readers.TakeJoinable(!m_handoff.ServesWaitingReader())) JoinReader(*reader);
}

void ConnectionRunner::Start(std::unique_ptr<OrvTransport> transport, const ConnectionPath& path, int keepAliveMs) {
    m_closing = false;
    m_readers.Start(*this, std::move(transport), path, {kConnectTimeoutMs, keepAliveMs});
}

void ConnectionRunner::Close() {
    // The exchange lets one caller through per connection; later and concurrent calls return at
    // once.
    if (m_closing.exchange(true)) return;
    // Held bytes are written while the transport is still open; after CloseTransport they would be
    // lost.
    if (m_holding.load(std::memory_order_acquire)) {
        std::scoped_lock lock(m_heldLock);
        WriteHeldLocked();
    }
    m_host.Log(kLogEvents, "TOrvTelnet.Close");
    m_host.FlushLog();
    try {
        auto current = m_readers.Current();
        if (!current || current->FailReported()) return;
        const auto reader = m_readers.Take();
        if (reader != current) return;
        reader->Terminate();
        // A reader that runs this call, or waits for it, cannot be waited for: it ends by
        // itself once the call returns and is joined later.
        const bool wait = !reader->IsReaderThread() && !m_handoff.ServesWaitingReader();
        // Take removed the reader from the slot, so one that is not joined here is handed back as
        // retired for a later join.
        if (!wait) m_readers.Retire(reader);
        reader->CloseTransport();
        if (wait) JoinReader(*reader);
    } catch (const std::exception& e) {
        m_host.Log(kLogErrors, std::string("TOrvTelnet.Close. ERROR: ") + e.what());
        m_host.FlushLog();
    }
}

void ConnectionRunner::StopAll() {
    for (const auto& reader : m_readers.TakeAll()) {
        reader->Terminate();
        reader->CloseTransport();
        JoinReader(*reader);
    }
}

// Waits in two steps, 30000 ms and then without limit, so that the log can show a stuck reader
// before the call blocks on it. On return the thread has ended, except when a reader calls this
// for itself.
void ConnectionRunner::JoinReader(TThSocketRead& reader) {
    if (reader.IsReaderThread()) {
        m_host.Log(kLogErrors, "TOrvTelnet: the socket reader cannot wait for itself");
        m_host.FlushLog();
        return;
    }
    if (reader.Join(kDestroyWaitMs) == WaitResult::Signalled) return;
    // Its thread still uses the session: going on without it would leave it with freed memory.
    if (m_host.LogOn(kLogErrors)) {
        m_host.Log(kLogErrors, Format("TOrvTelnet: the socket reader did not end within %d ms; still waiting",
                                      kDestroyWaitMs));
    }
    m_host.FlushLog();
    reader.Join(kInfinite);
}

int ConnectionRunner::Send(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const std::shared_ptr<OrvTransport> transport = m_readers.Transport();
    if (!transport || !transport->IsConnected()) return 0;
    if (!m_holding.load(std::memory_order_acquire)) return WriteTo(*transport, bytes) ? static_cast<int>(bytes.size()) : 0;
    std::scoped_lock lock(m_heldLock);
    // Asked again under the lock, because the hold may have ended since the first look. The
    // feeding reader's own sends are queued; those of other threads are not.
    if (m_holding.load(std::memory_order_relaxed) && m_feeder.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        // The queue belongs to one transport: bytes held for an earlier connection are dealt with
        // before bytes for a new one are added.
        if (m_heldFor != transport) WriteHeldLocked();
        m_heldFor = transport;
        m_held.insert(m_held.end(), bytes.begin(), bytes.end());
        // Queued bytes count as sent; if the later write fails, the connection is closed, but this
        // result no longer tells.
        return static_cast<int>(bytes.size());
    }
    // Another thread's bytes follow what is queued: with 3 bytes held and 5 sent here, the 3 are
    // written first.
    WriteHeldLocked();
    return WriteTo(*transport, bytes) ? static_cast<int>(bytes.size()) : 0;
}

bool ConnectionRunner::WriteTo(OrvTransport& transport, std::span<const std::uint8_t> bytes) {
    if (transport.Write(bytes)) return true;
    // A connection that lost bytes is out of step with the host: it ends here.
    if (m_host.LogOn(kLogErrors)) m_host.Log(kLogErrors, "TOrvTelnet.SendBuffer. ERROR: " + transport.LastError().text);
    m_host.FlushLog();
    transport.Close();
    return false;
}

// The caller holds m_heldLock. Send sets m_heldFor before it adds bytes, so a queue with bytes in
// it has its transport.
void ConnectionRunner::WriteHeldLocked() {
    if (m_held.empty()) return;
    const std::shared_ptr<OrvTransport> transport = std::move(m_heldFor);
    // A send made after the connection ended goes nowhere, as it would have unheld.
    if (transport->IsConnected()) WriteTo(*transport, m_held);
    m_held.clear();
}

void ConnectionRunner::HoldSends() {
    if (m_feeder.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        m_holding.store(true, std::memory_order_release);
    }
}

void ConnectionRunner::ReleaseSends() {
    if (!m_holding.load(std::memory_order_relaxed)) return;
    if (m_feeder.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
    std::scoped_lock lock(m_heldLock);
    m_holding.store(false, std::memory_order_release);
    WriteHeldLocked();
}

bool ConnectionRunner::FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) {
    m_feeder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    struct EndOfBlock {
        ConnectionRunner& runner;
        ~EndOfBlock() {
            try {
                runner.ReleaseSends();
            } catch (...) {
                // The write failed and its line could not be made; the connection is ended.
            }
            // Cleared after ReleaseSends, which does nothing unless the calling thread is still
            // the feeder.
            runner.m_feeder.store({}, std::memory_order_relaxed);
        }
    } endOfBlock{*this};
    return m_host.FeedBlock(block, stop);
}

void ConnectionRunner::Connecting(const ConnectionPath& path) {
    if (path.tls && m_host.LogOn(kLogConnect)) {
        m_host.Log(kLogConnect, "TThSocketRead.Execute. SSLMethod: " + std::string(SSLMethodText(m_tls.SSLMethod)));
        m_host.Log(kLogConnect, "TThSocketRead.Execute. RootCertFile: " + m_tls.SSLRootCertFile);
        m_host.Log(kLogConnect, "TThSocketRead.Execute. CertFile: " + m_tls.SSLCertFile);
        m_host.Log(kLogConnect, "TThSocketRead.Execute. KeyFile: " + m_tls.SSLKeyFile);
    }
    m_host.NotifyEvent(ceConnecting);
}

void ConnectionRunner::Connected(TThSocketRead& reader) {
    KeepTlsResults(reader.Transport());
    m_host.NotifyEvent(ceSessionConnected);
}

void ConnectionRunner::ConnectFailed(TThSocketRead& reader, const TransportError& error) {
    KeepTlsResults(reader.Transport());
    m_host.SetLastErrMsg(ConnectFailureMessage(error));
    // Forgotten before the notification, so that a handler may connect again.
    const bool current = m_readers.Detach(reader);
    if (current && !m_host.DispatchStopped()) m_host.NotifyEvent(ceSessionConnectFail);
    if (m_host.LogOn(kLogConnect)) m_host.Log(kLogConnect, "TThSocketRead.Execute. ERROR: " + error.text);
    m_host.FlushLog();
}

void ConnectionRunner::KeepTlsResults(const OrvTransport& transport) {
    if (const auto* tls = dynamic_cast<const TlsTransport*>(&transport)) m_tlsResults.Store(tls->Results());
}

void ConnectionRunner::Ended(TThSocketRead& reader) {
    if (m_host.DispatchStopped()) return;
    // A reader superseded by a later Connect leaves the stream and the notifications to it.
    if (!m_readers.Detach(reader)) return;
    // The stream is reset just for an end that was asked for through Terminate; a connection that
    // ended otherwise leaves it as it is.
    if (reader.Terminated()) m_host.ResetStream();
    m_host.NotifyEvent(ceSessionDisconnected);
    m_host.FlushLog();
}

}  // namespace orv
