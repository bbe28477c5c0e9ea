#pragma once
// A text one thread sets while another reads it (status texts: the caller's thread sets
// "SENDING", the reader reads and replaces it). Every read is a whole copy. Copies like a
// plain string, so the objects holding one stay copyable.
#include <mutex>
#include <string>
#include <string_view>

namespace orv {

class LockedText {
public:
    LockedText() = default;
    explicit LockedText(std::string_view text) : m_text(text) {}
    LockedText(const LockedText& other) : m_text(other.Get()) {}
    LockedText& operator=(const LockedText& other) {
        if (this != &other) Set(other.Get());
        return *this;
    }

    std::string Get() const {
        std::scoped_lock lock(m_lock);
        return m_text;
    }
    void Set(std::string_view text) {
        std::scoped_lock lock(m_lock);
        m_text.assign(text);
    }
    // True when the text changed.
    bool Change(std::string_view text) {
        std::scoped_lock lock(m_lock);
        if (m_text == text) return false;
        m_text.assign(text);
        return true;
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

}  // namespace orv
