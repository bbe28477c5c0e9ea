#include "platform/MemoryStream.h"

#include <algorithm>

namespace orv {

void MemoryStream::Write(std::span<const std::uint8_t> bytes) {
    const std::size_t end = m_position + bytes.size();
    if (end > m_bytes.size()) m_bytes.resize(end);
    std::ranges::copy(bytes, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_position = end;
}

void MemoryStream::SetPosition(std::size_t position) {
    m_position = std::min(position, m_bytes.size());
}

}  // namespace orv
