#pragma once
// TTraceSocketRead: the workbench's client of a trace server. Its thread connects (bounded,
// so the caller's thread never waits for an unreachable host), then reads the server's
// messages (a 4-byte little-endian length, then that many bytes) and hands each to the
// listener on the main thread, waiting until it was handled: messages are handled one at a
// time and in order. A length above kMaxTraceMessageBytes (2^31 and more included) ends the
// connection with a level-1 log line, before anything is allocated.
//
// Threads: make, Send, Stop and destroy on the main thread (Dispatcher); the listener's
// members run there too. Destruction shuts the socket down, then joins the thread with the
// join that runs the dispatcher's queue, so a thread waiting in its hand-off is released;
// no listener member runs after the destructor returns. Destroying the reader from inside
// one of its own listener calls is allowed too, and so is destroying it while the host name
// is being looked up (which nothing can interrupt): the thread then ends on its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class Thread;

inline constexpr std::chrono::milliseconds kTraceConnectTimeout{10000};
// A message is one trace record or the session list; none comes near this.
inline constexpr std::uint32_t kMaxTraceMessageBytes = 16u * 1024 * 1024;
// Once a message has begun, its bytes may pause this long before the connection is dropped.
inline constexpr int kTraceStallMs = 10000;

enum class TraceCloseReason : std::uint8_t {
    ConnectFailed,   // the connect failed or ran out of time; nothing was received
    PeerClosed,      // the server ended the connection (also in the middle of a message)
    MessageTooLong,  // a length above kMaxTraceMessageBytes
    Failed,          // a read failed, a message stalled or a listener call threw
    Stopped,         // Stop was called
};

class TraceReadListener {
public:
    virtual ~TraceReadListener() = default;
    // The connection is open; the session list comes next.
    virtual void TraceConnected() = 0;
    // One whole message; the bytes are the reader's, valid for the call.
    virtual void TraceMessageReceived(std::span<const std::uint8_t> message) = 0;
    // The connection ended (after TraceConnected, or instead of it); the last call. text says
    // why in a person's words (empty for Stopped and PeerClosed).
    virtual void TraceClosed(TraceCloseReason reason, const std::string& text) = 0;
};

class TTraceSocketRead final {
public:
    // Starts connecting to host (a name, an IPv4 or an IPv6 address) and port at once.
    TTraceSocketRead(std::string host, int port, TraceReadListener& listener,
                     std::chrono::milliseconds connectTimeout = kTraceConnectTimeout);
    ~TTraceSocketRead();

    TTraceSocketRead(const TTraceSocketRead&) = delete;
    TTraceSocketRead& operator=(const TTraceSocketRead&) = delete;

    // Sends text as it stands (no length, no line end); false when not connected or the
    // send failed.
    bool Send(std::string_view text);
    // Closes the connection and returns at once; no further message is handed over and
    // TraceClosed(Stopped) follows. Safe inside a listener call and when repeated.
    void Stop();
    bool IsConnected() const;

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;  // shared with the thread, which may outlive a detached reader
    std::unique_ptr<Thread> m_thread;
};

}  // namespace orv
