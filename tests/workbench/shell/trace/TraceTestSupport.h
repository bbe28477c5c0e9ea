#pragma once
// The workbench's trace client against peers: a listener that records what it is handed and
// the scripted trace server tests/support/tracepeer.py. Header-only.
#include "platform/Dispatcher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitBounds.h"
#include "workbench/shell/TraceSocketRead.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class RecordingTraceListener final : public TraceReadListener {
public:
    void TraceConnected() override { ++connected; }
    void TraceMessageReceived(std::span<const std::uint8_t> message) override {
        messages.emplace_back(message.begin(), message.end());
        if (onMessage) onMessage(messages.back());
    }
    void TraceClosed(TraceCloseReason reason, const std::string& text) override {
        closed = reason;
        closedText = text;
        ++closedCount;
    }

    int connected = 0;
    std::vector<std::vector<std::uint8_t>> messages;
    std::optional<TraceCloseReason> closed;
    std::string closedText;
    int closedCount = 0;
    std::function<void(const std::vector<std::uint8_t>&)> onMessage;
};

// A port on 127.0.0.1 that nothing listens on now: bound, then closed.
inline int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs the main thread's queue until done() holds; false when it did not within boundMs.
inline bool RunQueueUntil(const std::function<bool()>& done, int boundMs = kBoundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// tracepeer.py with steps; Port() is 0 when it did not start.
class TracePeer final {
public:
    explicit TracePeer(std::vector<std::string> steps) : m_process(Arguments(std::move(steps))) {
        if (const auto line = m_process.ReadLine(std::chrono::milliseconds(kBoundMs)); line && line->starts_with("PORT "))
            m_port = std::stoi(line->substr(5));
    }
    int Port() const { return m_port; }
    // The next line the peer prints, or "(none)".
    std::string Line() { return m_process.ReadLine(std::chrono::milliseconds(kBoundMs)).value_or("(none)"); }

private:
    static std::vector<std::string> Arguments(std::vector<std::string> steps) {
        std::vector<std::string> args{"python3", ORV_SOURCE_DIR "/tests/support/tracepeer.py"};
        args.insert(args.end(), steps.begin(), steps.end());
        return args;
    }

    ChildProcess m_process;
    int m_port = 0;
};

// The bytes tracepeer.py sends for "message:N".
inline std::vector<std::uint8_t> PeerBody(std::size_t count) {
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < count; ++i) body.push_back(i == 0 ? 2 : static_cast<std::uint8_t>((i * 7 + 3) % 256));
    return body;
}

}  // namespace orv::test
