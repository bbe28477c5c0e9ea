#pragma once
// The time a session's prompts keep the user: a certificate or password form the reader waits
// on. A wait for the connection does not count it, so a user who reads the certificate for a
// while can still proceed, whatever the connect time-out.
//
// Threads: any; Begin and End come in pairs (Scope).
#include <chrono>
#include <cstdint>
#include <mutex>

namespace orv {

class PromptClock final {
public:
    using Clock = std::chrono::steady_clock;

    void Begin();
    void End();
    // Every prompt's time so far, a prompt still open included.
    std::chrono::milliseconds Spent() const;

    // Counts one prompt for as long as it lives.
    class Scope final {
    public:
        explicit Scope(PromptClock& clock) : m_clock(clock) { m_clock.Begin(); }
        ~Scope() { m_clock.End(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PromptClock& m_clock;
    };

private:
    mutable std::mutex m_lock;
    Clock::duration m_closed{};  // prompts already ended
    int m_open = 0;              // nested prompts count once
    Clock::time_point m_openedAt;
};

}  // namespace orv
