#pragma once
// A text one thread sets while another reads it (status texts: the caller's thread sets
// "SENDING", the reader reads and replaces it). Every read is a whole copy. Copies like a
// plain string, so the objects holding one stay copyable.
//
// The text is empty most of the time (a free keyboard), and every host record asks for it:
// an empty text is read, set and compared without the lock.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace orv {

class LockedText {
public:
    LockedText() = default;
    explicit LockedText(std::string_view text) : m_text(text), m_empty(text.empty()) {}
    LockedText(const LockedText& other) : LockedText(other.Get()) {}
    LockedText& operator=(const LockedText& other) {
        if (this != &other) Set(other.Get());
        return *this;
    }

    std::string Get() const {
        if (Empty()) return {};
        std::scoped_lock lock(m_lock);
        return m_text;
    }
    bool Empty() const { return m_empty.load(std::memory_order_acquire); }
    void Set(std::string_view text) { Change(text); }
    // True when the text changed.
    bool Change(std::string_view text) {
        // Empty stays empty: as if this call came just before whichever set runs beside it.
        if (text.empty() && Empty()) return false;
        std::scoped_lock lock(m_lock);
        if (m_text == text) return false;
        m_text.assign(text);
        m_empty.store(text.empty(), std::memory_order_release);
        return true;
    }
    // Whether the text is `text`, without a copy.
    bool Is(std::string_view text) const {
        if (Empty()) return text.empty();
        std::scoped_lock lock(m_lock);
        return m_text == text;
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
    std::atomic<bool> m_empty{true};  // written under m_lock
};

}  // namespace orv
