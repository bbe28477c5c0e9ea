#pragma once

// A scripted transport for tests of what sits above the transport seam (SOCKS, the Telnet
// session): what a Read returns is queued by the test, every Write is recorded, and the
// faults are injected on purpose: connect failure, end of connection, would-block, read
// error, write error.
//
//     auto wire = std::make_shared<FakeTransportControl>();
//     wire->QueueData("\xFF\xFD\x18");
//     wire->QueueWouldBlock();
//     wire->QueueEof();
//     session.UseTransport(std::make_unique<FakeTransport>(wire));
//     ... wire->Written() ...
//
// The control is shared, so the test keeps its handle after handing the transport over.
// Every member may be called from any thread. Header-only, no test framework needed (the
// fuzz targets use it too).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/OrvTransport.h"

namespace orv {

class FakeTransportControl final {
public:
    // The next Connect fails with this error.
    void FailConnect(std::string text, TransportFault fault = TransportFault::Connect) {
        std::scoped_lock lock(m_lock);
        m_connectError = {fault, std::move(text)};
    }

    // Bytes for the reads; a Read takes at most its buffer's size and leaves the rest.
    // No bytes queue nothing.
    void QueueData(std::span<const std::uint8_t> bytes) {
        if (!bytes.empty()) Queue({Step::Kind::Data, {bytes.begin(), bytes.end()}, {}});
    }
    void QueueData(std::string_view bytes) {
        QueueData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // One Read that finds nothing (as a non-blocking socket would).
    void QueueWouldBlock() { Queue({Step::Kind::WouldBlock, {}, {}}); }
    // The peer closes: this and every later Read report the end.
    void QueueEof() { Queue({Step::Kind::Eof, {}, {}}); }
    // One Read that fails.
    void QueueReadError(std::string text) { Queue({Step::Kind::Error, {}, std::move(text)}); }

    // Writes after the first `okWrites` fail, and the connection is then unusable.
    void FailWritesAfter(std::size_t okWrites, std::string text) {
        std::scoped_lock lock(m_lock);
        m_okWrites = okWrites;
        m_writeError = std::move(text);
    }

    std::vector<std::uint8_t> Written() const {
        std::scoped_lock lock(m_lock);
        return m_written;
    }
    std::string WrittenText() const {
        std::scoped_lock lock(m_lock);
        return {m_written.begin(), m_written.end()};
    }
    // Waits up to `limit` until at least `count` bytes were written.
    bool WaitWritten(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return m_written.size() >= count; });
    }
    std::size_t WriteCalls() const {
        std::scoped_lock lock(m_lock);
        return m_writeCalls;
    }

    std::string ConnectedHost() const {
        std::scoped_lock lock(m_lock);
        return m_host;
    }
    int ConnectedPort() const {
        std::scoped_lock lock(m_lock);
        return m_port;
    }
    bool CloseCalled() const {
        std::scoped_lock lock(m_lock);
        return m_closed;
    }

private:
    friend class FakeTransport;

    struct Step {
        enum class Kind { Data, WouldBlock, Eof, Error } kind;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };

    void Queue(Step step) {
        std::scoped_lock lock(m_lock);
        m_steps.push_back(std::move(step));
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    TransportError m_connectError;
    TransportError m_error;
    std::size_t m_okWrites = SIZE_MAX;
    std::string m_writeError;
    std::size_t m_writeCalls = 0;
    std::vector<std::uint8_t> m_written;
    std::string m_host;
    int m_port = 0;
    bool m_connected = false;
    bool m_broken = false;  // a read or write failed
    bool m_closed = false;
};

class FakeTransport final : public OrvTransport {
public:
    explicit FakeTransport(std::shared_ptr<FakeTransportControl> control) : m_control(std::move(control)) {}

    bool Connect(const std::string& host, int port, std::chrono::milliseconds /*timeout*/) override {
        auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        c.m_host = host;
        c.m_port = port;
        if (c.m_connectError.fault != TransportFault::None) {
            c.m_error = c.m_connectError;
            return false;
        }
        c.m_connected = true;
        return true;
    }

    ReadResult Read(std::span<std::uint8_t> buffer) override {
        auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        if (!c.m_connected) return Failure(c, TransportFault::NotConnected, "Not connected.");
        if (c.m_steps.empty()) return {c.m_closed ? IoStatus::Closed : IoStatus::WouldBlock, 0};
        auto& step = c.m_steps.front();
        switch (step.kind) {
            case FakeTransportControl::Step::Kind::Data: {
                const std::size_t count = std::min(buffer.size(), step.bytes.size());
                if (count == 0) return {IoStatus::Ok, 0};
                std::memcpy(buffer.data(), step.bytes.data(), count);
                step.bytes.erase(step.bytes.begin(), step.bytes.begin() + static_cast<std::ptrdiff_t>(count));
                if (step.bytes.empty()) c.m_steps.pop_front();
                return {IoStatus::Ok, count};
            }
            case FakeTransportControl::Step::Kind::WouldBlock:
                c.m_steps.pop_front();
                return {IoStatus::WouldBlock, 0};
            case FakeTransportControl::Step::Kind::Eof:
                c.m_error = {TransportFault::Closed, "The host closed the connection."};
                return {IoStatus::Closed, 0};
            case FakeTransportControl::Step::Kind::Error: {
                std::string text = std::move(step.text);
                c.m_steps.pop_front();
                c.m_broken = true;
                return Failure(c, TransportFault::Io, std::move(text));
            }
        }
        return {IoStatus::Error, 0};
    }

    bool Write(std::span<const std::uint8_t> bytes) override {
        auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        ++c.m_writeCalls;
        if (!c.m_connected || c.m_closed) {
            c.m_error = {TransportFault::NotConnected, "Not connected."};
            return false;
        }
        if (c.m_broken || c.m_okWrites == 0) {
            c.m_broken = true;
            c.m_error = {TransportFault::Io, c.m_writeError};
            return false;
        }
        if (c.m_okWrites != SIZE_MAX) --c.m_okWrites;
        c.m_written.insert(c.m_written.end(), bytes.begin(), bytes.end());
        c.m_changed.notify_all();
        return true;
    }

    std::size_t Pending() override {
        auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        std::size_t count = 0;
        for (const auto& step : c.m_steps) {
            if (step.kind != FakeTransportControl::Step::Kind::Data) break;
            count += step.bytes.size();
        }
        return count;
    }

    // Blocks (bounded) until a step is queued or Close is called, as poll would.
    TransportWait Wait(bool readable, int timeoutMs) override {
        auto& c = *m_control;
        std::unique_lock lock(c.m_lock);
        if (!c.m_connected) return TransportWait::Failed;
        if (!readable) return TransportWait::Ready;
        const bool ready = c.m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                                [&] { return !c.m_steps.empty() || c.m_closed; });
        return ready ? TransportWait::Ready : TransportWait::TimedOut;
    }

    void Close() override {
        auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        c.m_closed = true;
        c.m_changed.notify_all();
    }

    bool IsConnected() const override {
        const auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        return c.m_connected && !c.m_closed && !c.m_broken;
    }

    TransportError LastError() const override {
        const auto& c = *m_control;
        std::scoped_lock lock(c.m_lock);
        return c.m_error;
    }

private:
    static ReadResult Failure(FakeTransportControl& c, TransportFault fault, std::string text) {
        c.m_error = {fault, std::move(text)};
        return {IoStatus::Error, 0};
    }

    std::shared_ptr<FakeTransportControl> m_control;
};

}  // namespace orv
