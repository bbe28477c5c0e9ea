#pragma once
// Reading the data of one 5250 record, and building one to send. The reader never reads
// past the data it was given: every take reports whether the bytes were there. The builder
// remembers which bytes hold field data the screen does not show (a sign-on password), so
// the data dumps can hide them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orv {

class Orv5250Reader {
public:
    explicit Orv5250Reader(std::span<const std::uint8_t> data) : m_data(data) {}

    bool AtEnd() const { return m_pos >= m_data.size(); }
    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_data.size() - m_pos; }

    // The byte `ahead` bytes on, without taking it.
    std::optional<std::uint8_t> Peek(std::size_t ahead = 0) const {
        if (ahead >= Remaining()) return std::nullopt;
        return m_data[m_pos + ahead];
    }
    std::optional<std::uint8_t> Take() {
        if (AtEnd()) return std::nullopt;
        return m_data[m_pos++];
    }
    // All count bytes, or nothing (and nothing taken) when fewer are left.
    std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
        if (count > Remaining()) return std::nullopt;
        const auto bytes = m_data.subspan(m_pos, count);
        m_pos += count;
        return bytes;
    }
    // A big-endian 16-bit value.
    std::optional<std::uint16_t> Take16() {
        const auto bytes = Take(2);
        if (!bytes) return std::nullopt;
        return static_cast<std::uint16_t>(((*bytes)[0] << 8) | (*bytes)[1]);
    }
    // The bytes not taken yet.
    std::span<const std::uint8_t> Rest() const { return m_data.subspan(m_pos); }
    // Moves on by count bytes, at most to the end.
    void Skip(std::size_t count) { m_pos += count < Remaining() ? count : Remaining(); }
    void SkipToEnd() { m_pos = m_data.size(); }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

class Orv5250OutRecord {
public:
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;  // offset, count

    void Put(std::uint8_t byte) { m_bytes.push_back(byte); }
    void Put16(std::uint16_t value) {
        Put(static_cast<std::uint8_t>(value >> 8));
        Put(static_cast<std::uint8_t>(value & 0xFF));
    }
    // A byte the dumps must not show.
    void PutHidden(std::uint8_t byte) {
        if (!m_hidden.empty() && m_hidden.back().first + m_hidden.back().second == m_bytes.size()) {
            ++m_hidden.back().second;
        } else {
            m_hidden.emplace_back(m_bytes.size(), 1);
        }
        Put(byte);
    }
    void Put(std::uint8_t byte, bool hidden) {
        if (hidden) PutHidden(byte);
        else Put(byte);
    }
    // Drops trailing 0x00 bytes, but none before `floor`.
    void TrimNulls(std::size_t floor = 0) {
        while (m_bytes.size() > floor && m_bytes.back() == 0) m_bytes.pop_back();
        while (!m_hidden.empty() && m_hidden.back().first >= m_bytes.size()) m_hidden.pop_back();
        if (!m_hidden.empty()) {
            auto& last = m_hidden.back();
            if (last.first + last.second > m_bytes.size()) last.second = m_bytes.size() - last.first;
        }
    }
    // The last byte put; the record must not be empty.
    std::uint8_t& Back() { return m_bytes.back(); }

    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    const Ranges& Hidden() const { return m_hidden; }

private:
    std::vector<std::uint8_t> m_bytes;
    Ranges m_hidden;
};

}  // namespace orv
