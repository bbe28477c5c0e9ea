/*
 * Bounds the text of an inbound record and builds the wire form of an outbound one. Both ways of
 * emptying the buffer clear the overflow flag too, so the next record can report its own loss.
 */
#include "engine/telnet/RecordChannel.h"

#include <algorithm>
#include <utility>

#include "engine/telnet/TelnetCodes.h"

namespace orv {

bool RecordChannel::AddText(std::span<const std::uint8_t> bytes) {
    // Cannot wrap, as the size never passes kMaxText. With 16380 bytes held and 10 arriving, 4 are
    // kept.
    const std::size_t room = kMaxText - m_text.size();
    const std::size_t kept = std::min(room, bytes.size());
    m_text.insert(m_text.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    if (kept == bytes.size() || m_textOverflow) return true;
    m_textOverflow = true;
    return false;
}

std::vector<std::uint8_t> RecordChannel::TakeText() {
    m_textOverflow = false;
    return std::exchange(m_text, {});
}

void RecordChannel::DiscardText() {
    m_text.clear();
    m_textOverflow = false;
}

std::vector<std::uint8_t> RecordChannel::Frame(std::span<const std::uint8_t> escaped, bool withEor) {
    std::vector<std::uint8_t> wire;
    wire.reserve(escaped.size() + (withEor ? 2 : 0));
    wire.assign(escaped.begin(), escaped.end());
    if (withEor) {
        wire.push_back(telnet::kIac);
        wire.push_back(telnet::kEor);
    }
    return wire;
}

}  // namespace orv
