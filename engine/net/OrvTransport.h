#pragma once
// The byte pipe under a Telnet session: plain TCP, a SOCKS proxy or TLS, each layered over
// another transport. The session's reader connects, waits, reads and closes; sends come
// from the reader and from the GUI thread.
//
// Threads: Connect, Read, Pending and Wait belong to one thread (the session's reader).
// Write may be called from any thread; each call goes out as one unit, never interleaved
// with another Write. Close may be called from any thread: it wakes a Wait or Read in
// progress, which then reports the end of the connection. LastError may be read from any
// thread.
//
// A transport object serves one connection at a time; the session builds a new one for
// each Connect (see ConnectionPath.h).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

// What went wrong, so that the session can choose the text it shows.
enum class TransportFault : std::uint8_t {
    None,
    InvalidArgument,     // empty host, port outside 1..65535, over-long SOCKS fields
    Resolve,             // the host name did not resolve
    Connect,             // TCP connect refused or failed
    Timeout,             // connect, proxy or handshake took longer than allowed
    Proxy,               // the SOCKS server refused or answered nonsense
    TlsSetup,            // TLS could not be set up here: unavailable method, unreadable root file
    Tls,                 // the TLS handshake or a TLS record failed
    CertificateRefused,  // the host certificate was not accepted
    NotConnected,        // used before Connect succeeded, or after Close
    Closed,              // the peer closed the connection
    Io,                  // a socket read or write failed
};

struct TransportError {
    TransportFault fault = TransportFault::None;
    std::string text;  // never holds a password
    int systemError = 0;  // the errno a failed TCP connect ended with; 0 when there is none
};

enum class IoStatus : std::uint8_t {
    Ok,          // `count` bytes were read
    WouldBlock,  // nothing to read now; Wait and try again
    Closed,      // the peer ended the connection
    Error,       // see LastError
};

struct ReadResult {
    IoStatus status = IoStatus::Error;
    std::size_t count = 0;
};

enum class TransportWait : std::uint8_t {
    Ready,     // readable (or writable): data, end of connection or an error to collect
    TimedOut,  // nothing within the time
    Failed,    // not connected, or the wait itself failed
};

// A peer that takes no byte for this long is treated as gone, so that a send from the GUI
// thread cannot hang for ever.
inline constexpr std::chrono::milliseconds kWriteStallLimit{30000};

// What is left of a deadline, as a poll time-out; 0 once it passed.
inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
}

class OrvTransport {
public:
    virtual ~OrvTransport() = default;

    // Opens the connection to host:port (a name, an IPv4 or an IPv6 address) and runs any
    // negotiation of the layer (proxy request, TLS handshake), all within `timeout`.
    // False on failure, with LastError set; nothing stays open then.
    virtual bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout) = 0;

    // Reads what is available, at most buffer.size() bytes. Never blocks.
    virtual ReadResult Read(std::span<std::uint8_t> buffer) = 0;

    // Sends every byte or fails: false means the connection is unusable (LastError says
    // why); a partial send is never reported as done.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // Bytes that a Read can take now without waiting, counting bytes a lower layer already
    // holds (TLS: decrypted and not yet read). 0 when nothing is known to be there.
    virtual std::size_t Pending() = 0;

    // Waits up to timeoutMs for the connection to become readable (`readable`) or
    // writable. Ready also when the peer closed or a Close came from another thread.
    virtual TransportWait Wait(bool readable, int timeoutMs) = 0;

    // Ends the connection; safe to repeat and to call from any thread.
    virtual void Close() = 0;

    // Connected, not closed by either side as far as this side knows.
    virtual bool IsConnected() const = 0;

    virtual TransportError LastError() const = 0;
};

}  // namespace orv
