#pragma once
// The connections of one session: it builds the transport a connect takes, starts the
// socket reader (TThSocketRead) and hosts it, keeps the current and the ending readers and
// the live transport in a ReaderSlot, sends through that transport, and ends and joins the
// readers. What the reader delivers for the session goes on to IConnectionRunnerHost.
//
// Destruction: the session calls StopAll first thing in its destructor (see
// TOrvTelnet::ShutDown): every reader ends and is waited for, running queued main-thread
// calls meanwhile, so that no reader call reaches a part of the session that is gone.
//
// Threads:
//   - Start and StopAll on the owner thread; the settings they read are not changed while
//     a connection runs.
//   - Close from any thread, also from inside a notification handler: a Close that the
//     reader would otherwise wait for (a handler the reader runs, or a main-thread call the
//     reader waits on, NotificationHandoff::ServesWaitingReader) ends the reader without
//     waiting; it is joined at the next Start or at StopAll.
//   - Send from any thread; each call goes out as one unit. A failed write ends the
//     connection. While the reader feeds a block, the sends it makes after HoldSends wait and
//     go out in one write (a host's run of options is answered in one segment instead of one
//     each); they go at ReleaseSends, at the end of the block, at Close, and before any send
//     of another thread, so the order of the bytes never changes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/net/ConnectionPath.h"
#include "engine/net/ITlsClientHost.h"
#include "engine/net/OrvTransport.h"
#include "engine/net/TlsResultsStore.h"
#include "engine/net/TlsSettings.h"
#include "engine/session/IConnectionRunnerHost.h"
#include "engine/session/NotificationHandoff.h"
#include "engine/telnet/ISocketReaderHost.h"
#include "engine/telnet/ReaderSlot.h"

namespace orv {

class ConnectionRunner final : public ISocketReaderHost {
public:
    // Below kDestroyWaitMs, so that a session being destroyed outwaits a connect in progress.
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kDestroyWaitMs = 30000;

    // Every reference outlives the runner. `tls` is read at each Start; what a TLS connect
    // learns of the host goes to `tlsResults`.
    ConnectionRunner(IConnectionRunnerHost& host, const NotificationHandoff& handoff, ITlsClientHost& tlsClient,
                     const TlsSettings& tls, TlsResultsStore& tlsResults)
        : m_host(host), m_handoff(handoff), m_tlsClient(tlsClient), m_tls(tls), m_tlsResults(tlsResults) {}

    bool HasReader() const { return m_readers.HasReader(); }
    // The transport reports connected and a reader exists.
    bool IsConnected() const { return m_readers.IsConnected(); }

    // The next BuildTransport hands out this transport instead of building one.
    void UseTransport(std::unique_ptr<OrvTransport> transport) { m_injectedTransport = std::move(transport); }
    std::unique_ptr<OrvTransport> BuildTransport(const ConnectionPath& path);
    // Joins the retired readers that can be joined now.
    void Prune();
    // Starts the reader of a new connection over `transport`.
    void Start(std::unique_ptr<OrvTransport> transport, const ConnectionPath& path, int keepAliveMs);
    // Ends the current connection, once per connection (see Threads).
    void Close();
    // Ends every reader and waits for each.
    void StopAll();
    // The count written, or 0 when nothing could be sent (no connection, or the write failed).
    int Send(std::span<const std::uint8_t> bytes);
    // See Threads. Only the reader, inside FeedBlock, holds; elsewhere these do nothing.
    void HoldSends();
    void ReleaseSends();

private:
    // ---- ISocketReaderHost (the reader's thread) ----
    void Connecting(const ConnectionPath& path) override;
    void Connected(TThSocketRead& reader) override;
    void ConnectFailed(TThSocketRead& reader, const TransportError& error) override;
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) override;
    void Ended(TThSocketRead& reader) override;
    void NotifyEvent(std::uint8_t code) override { m_host.NotifyEvent(code); }
    bool CheckAlive() override { return m_host.CheckAlive(); }
    bool TimedOut() const override { return m_host.TimedOut(); }
    bool RecordPending() const override { return m_host.RecordPending(); }
    int StatusDelayMs() const override { return m_host.StatusDelayMs(); }
    void RefreshStatus() override { m_host.RefreshStatus(); }
    void Log(int level, const std::string& text) override { m_host.Log(level, text); }

    void JoinReader(TThSocketRead& reader);
    bool WriteTo(OrvTransport& transport, std::span<const std::uint8_t> bytes);
    void WriteHeldLocked();
    void KeepTlsResults(const OrvTransport& transport);

    IConnectionRunnerHost& m_host;
    const NotificationHandoff& m_handoff;
    ITlsClientHost& m_tlsClient;
    const TlsSettings& m_tls;
    TlsResultsStore& m_tlsResults;
    ReaderSlot m_readers;
    std::unique_ptr<OrvTransport> m_injectedTransport;
    std::atomic<bool> m_closing{false};

    std::mutex m_heldLock;
    std::atomic<bool> m_holding{false};  // written by the feeding reader only
    std::atomic<std::thread::id> m_feeder{};  // the reader inside FeedBlock
    std::shared_ptr<OrvTransport> m_heldFor;
    std::vector<std::uint8_t> m_held;
};

}  // namespace orv
