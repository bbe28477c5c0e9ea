#pragma once
// A Telnet host inside the test or benchmark process, for traffic that a scripted host
// cannot pace: a host that writes while the client types, or sends as fast as loopback
// allows. It listens on 127.0.0.1 (a free port), takes one client, offers plain TN3270 or
// TN5250 (TERMINAL-TYPE, END-OF-RECORD and BINARY both ways; no TN3270E, no NEW-ENVIRON),
// and then hands the client's records to the test.
//
// Threads: one accept-and-read thread of its own. SendRecord, SendRaw and the record
// queries may be called from any thread; each send goes out whole. The destructor closes
// the connection and joins the thread. Every wait is bounded, so a hung client fails the
// test instead of hanging it. Header-only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace orv {

class InProcessHost final {
public:
    static constexpr int kAcceptLimitMs = 10000;  // a client that never comes ends the host

    // The options the host offers; the client's answers are read and not checked.
    static std::vector<std::uint8_t> Offer() {
        return {0xFF, 0xFD, 0x18,                    // DO TERMINAL-TYPE
                0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0,  // SB TERMINAL-TYPE SEND SE
                0xFF, 0xFD, 0x19, 0xFF, 0xFB, 0x19,  // DO EOR, WILL EOR
                0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00}; // DO BINARY, WILL BINARY
    }

    InProcessHost() {
        m_listen = ListenOnLoopback(1, m_port);
        if (m_listen < 0) return;
        m_thread = std::thread([this] { Run(); });
    }
    ~InProcessHost() {
        m_stop = true;
        {
            std::scoped_lock lock(m_sendLock);
            if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
        }
        if (m_thread.joinable()) m_thread.join();
        if (m_client >= 0) ::close(m_client);
        if (m_listen >= 0) ::close(m_listen);
    }
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    // 0 when the host could not listen.
    std::uint16_t Port() const { return m_port; }

    // True once a client connected and the offer went out.
    bool WaitForClient(int timeoutMs) {
        std::unique_lock lock(m_stateLock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_offered || m_ended; }) &&
               m_offered;
    }

    // The record with 0xFF doubled, then IAC EOR; false when the client is gone.
    bool SendRecord(std::span<const std::uint8_t> record) {
        std::vector<std::uint8_t> wire;
        wire.reserve(record.size() + record.size() / 64 + 2);
        for (const std::uint8_t byte : record) {
            wire.push_back(byte);
            if (byte == 0xFF) wire.push_back(0xFF);
        }
        wire.insert(wire.end(), {0xFF, 0xEF});
        return SendRaw(wire);
    }

    bool SendRaw(std::span<const std::uint8_t> bytes) {
        std::scoped_lock lock(m_sendLock);
        if (m_client < 0) return false;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next record the client sent (IAC undoubled, without IAC EOR), in order.
    std::optional<std::vector<std::uint8_t>> NextRecord(int timeoutMs) {
        std::unique_lock lock(m_stateLock);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_records.empty() || m_ended; }) ||
            m_records.empty())
            return std::nullopt;
        auto record = std::move(m_records.front());
        m_records.pop_front();
        return record;
    }

    // True once the client closed (or the host gave up on it).
    bool Ended() const {
        std::scoped_lock lock(m_stateLock);
        return m_ended;
    }

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };

    void Run() {
        pollfd wait{m_listen, POLLIN, 0};
        if (::poll(&wait, 1, kAcceptLimitMs) == 1) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                {
                    std::scoped_lock lock(m_sendLock);
                    m_client = client;
                }
                const auto offer = Offer();
                if (SendRaw(offer)) {
                    std::scoped_lock lock(m_stateLock);
                    m_offered = true;
                }
                m_changed.notify_all();
                ReadLoop(client);
            }
        }
        std::scoped_lock lock(m_stateLock);
        m_ended = true;
        m_changed.notify_all();
    }

    void ReadLoop(int client) {
        std::uint8_t buffer[16384];
        while (!m_stop) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) Take(buffer[i]);
        }
    }

    // Telnet commands and subnegotiations are skipped; data bytes make up records.
    void Take(std::uint8_t byte) {
        switch (m_state) {
        case State::Data:
            if (byte == 0xFF) m_state = State::Iac;
            else m_record.push_back(byte);
            return;
        case State::Iac:
            m_state = State::Data;
            if (byte == 0xFF) m_record.push_back(byte);
            else if (byte == 0xEF) Publish();
            else if (byte == 0xFA) m_state = State::Sub;
            else if (byte >= 0xFB && byte <= 0xFE) m_state = State::Verb;
            return;
        case State::Verb: m_state = State::Data; return;
        case State::Sub: if (byte == 0xFF) m_state = State::SubIac; return;
        case State::SubIac: m_state = byte == 0xF0 ? State::Data : State::Sub; return;
        }
    }

    void Publish() {
        {
            std::scoped_lock lock(m_stateLock);
            m_records.push_back(std::move(m_record));
        }
        m_record.clear();
        m_changed.notify_all();
    }

    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::mutex m_sendLock;
    int m_client = -1;

    mutable std::mutex m_stateLock;
    std::condition_variable m_changed;
    bool m_offered = false;
    bool m_ended = false;
    std::deque<std::vector<std::uint8_t>> m_records;

    // The reading thread's own.
    State m_state = State::Data;
    std::vector<std::uint8_t> m_record;
};

}  // namespace orv
