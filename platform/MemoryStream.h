#pragma once
// Bytes with a current position, written and read like a file in memory: a write replaces
// the bytes at the position and extends the stream past its end; nothing is ever cut off.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

class MemoryStream final {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    void Write(std::span<const std::uint8_t> bytes);

    std::size_t Position() const { return m_position; }
    // A position beyond the end is clamped to the end.
    void SetPosition(std::size_t position);
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The bytes from the current position to the end.
    std::span<const std::uint8_t> Rest() const { return std::span(m_bytes).subspan(m_position); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace orv
