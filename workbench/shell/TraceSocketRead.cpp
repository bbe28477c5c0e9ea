#include "workbench/shell/TraceSocketRead.h"

#include "automation/TraceRecord.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/net/TcpTransport.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Thread.h"

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace orv {

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;
// Every wait of the thread ends at the socket's shutdown but a name lookup, which nothing
// interrupts: a reader still looking its host up is left to end alone.
constexpr int kJoinBoundMs = 2000;

enum class ReadEnd : std::uint8_t { Done, Closed, Failed, Stalled };

}  // namespace

struct TTraceSocketRead::Shared {
    Shared(std::string h, int p, TraceReadListener& l, std::chrono::milliseconds t)
        : host(std::move(h)), port(p), connectTimeout(t), listener(&l) {}

    const std::string host;
    const int port;
    const std::chrono::milliseconds connectTimeout;
    TcpTransport transport;
    std::atomic<bool> stop{false};
    std::atomic<bool> connected{false};
    // Main thread only.
    TraceReadListener* listener;  // null once the reader is gone
    int calls = 0;                // listener calls running now

    // Runs call with the listener on the main thread and waits for it; nothing once the
    // reader stopped or went.
    void Deliver(const std::function<void(TraceReadListener&)>& call) {
        Dispatcher::InvokeBlocking([this, &call] {
            if (!listener || stop) return;
            ++calls;
            try {
                call(*listener);
            } catch (...) {
                --calls;
                throw;
            }
            --calls;
        });
    }

    // Fills buffer; between messages (idle) it waits as long as the connection lasts.
    ReadEnd ReadExact(std::span<std::uint8_t> buffer, bool idle) {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const ReadResult result = transport.Read(buffer.subspan(filled));
            if (result.status == IoStatus::Ok) {
                filled += result.count;
                continue;
            }
            if (result.status == IoStatus::Closed) return ReadEnd::Closed;
            if (result.status == IoStatus::Error) return ReadEnd::Failed;
            const TransportWait wait = transport.Wait(true, kTraceStallMs);
            if (wait == TransportWait::Failed) return stop ? ReadEnd::Closed : ReadEnd::Failed;
            if (wait == TransportWait::TimedOut && !(idle && filled == 0)) return ReadEnd::Stalled;
        }
        return ReadEnd::Done;
    }

    TraceCloseReason ReadMessages(std::string& text) {
        std::vector<std::uint8_t> message;
        for (;;) {
            std::array<std::uint8_t, 4> head{};
            ReadEnd end = ReadExact(head, true);
            if (end == ReadEnd::Done) {
                const std::uint32_t length = TraceLengthOf(head.data());
                if (length > kMaxTraceMessageBytes) {
                    text = Format("The trace server %s:%d sent a message of %u bytes; at most %u are taken",
                                  host.c_str(), port, length, kMaxTraceMessageBytes);
                    LogText(1, text);
                    return TraceCloseReason::MessageTooLong;
                }
                message.assign(length, 0);
                end = ReadExact(message, false);
            }
            if (stop) return TraceCloseReason::Stopped;
            if (end == ReadEnd::Closed) return TraceCloseReason::PeerClosed;
            if (end == ReadEnd::Stalled) {
                text = Format("The trace server %s:%d stopped in the middle of a message", host.c_str(), port);
                return TraceCloseReason::Failed;
            }
            if (end == ReadEnd::Failed) {
                text = transport.LastError().text;
                return TraceCloseReason::Failed;
            }
            Deliver([&message](TraceReadListener& l) { l.TraceMessageReceived(message); });
        }
    }
};

TTraceSocketRead::TTraceSocketRead(std::string host, int port, TraceReadListener& listener,
                                   std::chrono::milliseconds connectTimeout)
    : m_shared(std::make_shared<Shared>(std::move(host), port, listener, connectTimeout)) {
    m_thread = std::make_unique<Thread>([shared = m_shared] { Run(shared); }, kStackBytes);
}

TTraceSocketRead::~TTraceSocketRead() {
    m_shared->listener = nullptr;
    Stop();
    // Inside a listener call the thread waits for this very call: it ends by itself.
    if (m_shared->calls > 0 || m_thread->Join(kJoinBoundMs) != WaitResult::Signalled) m_thread->Detach();
}

bool TTraceSocketRead::Send(std::string_view text) {
    if (!m_shared->connected) return false;
    return m_shared->transport.Write(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void TTraceSocketRead::Stop() {
    m_shared->stop = true;
    m_shared->transport.Close();
}

bool TTraceSocketRead::IsConnected() const { return m_shared->connected; }

void TTraceSocketRead::Run(const std::shared_ptr<Shared>& shared) {
    TraceCloseReason reason = TraceCloseReason::ConnectFailed;
    std::string text;
    try {
        if (!shared->transport.Connect(shared->host, shared->port, shared->connectTimeout)) {
            text = shared->transport.LastError().text;
        } else {
            shared->connected = true;
            shared->Deliver([](TraceReadListener& l) { l.TraceConnected(); });
            reason = shared->ReadMessages(text);
        }
    } catch (const DispatcherShutDown&) {
        reason = TraceCloseReason::Stopped;  // the process is ending; nobody listens
    } catch (const std::exception& e) {
        reason = TraceCloseReason::Failed;
        text = e.what();
    } catch (...) {
        reason = TraceCloseReason::Failed;
    }
    if (shared->stop) {
        reason = TraceCloseReason::Stopped;
        text.clear();
    }
    shared->connected = false;
    shared->transport.Close();
    // Posted, not waited for: the listener may destroy the reader in its answer.
    Dispatcher::Post([shared, reason, text] {
        if (TraceReadListener* listener = shared->listener) listener->TraceClosed(reason, text);
    });
}

}  // namespace orv
