#pragma once
// The records of one Telnet connection between the byte machine and the data stream.
//
// Inbound, the byte machine hands over runs of data bytes. In binary mode a run belongs to
// the data stream, which collects the record itself, so it passes on untouched. Outside
// binary mode it is NVT text: the channel keeps it, bounded, until the end of record shows
// it.
//
// Outbound, a record leaves as the stream escaped it (telnet::AppendEscaped, so that the
// stream's dump shows the wire bytes), followed by IAC EOR where the session uses records.
//
// The channel owns no socket and calls nobody: the session asks and acts on the answers.
// Single-threaded for the inbound half (the session's reader thread); Frame is a pure
// function that any thread may call.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

class RecordChannel final {
public:
    // Bounds the memory one hostile NVT record can take; the rest of its text is dropped.
    static constexpr std::size_t kMaxText = 16384;

    // Keeps NVT text of the record being received, up to kMaxText bytes. False once per
    // record, when its text first passes the bound and bytes are dropped (the caller logs it).
    bool AddText(std::span<const std::uint8_t> bytes);
    // The text of the record that ended; the next record starts empty.
    std::vector<std::uint8_t> TakeText();
    // Forgets the text of the record being received: a fresh connection, a dropped record,
    // or a record that ended in binary mode.
    void DiscardText();
    std::size_t TextSize() const { return m_text.size(); }

    // An outbound record for the wire: `escaped` (every 255 doubled already), then IAC EOR
    // when `withEor`. Sized for this record, so no send buffer grows past it.
    static std::vector<std::uint8_t> Frame(std::span<const std::uint8_t> escaped, bool withEor);

private:
    std::vector<std::uint8_t> m_text;
    bool m_textOverflow = false;  // this record's text already lost bytes (logged once)
};

}  // namespace orv
