/*
 * Answers the host's structured-field requests of a file transfer by writing each reply into a
 * buffer the caller lends. Handle checks the request's length, dispatches on its code and returns
 * the reply's size through the same length argument. An open decides whether the following data
 * blocks carry the file or the host's closing message, and that message is what finishes the
 * transfer. The open flag, the end-of-file flag and the record number carry over between requests,
 * so these must be handled in order. Failures go through Abort, which stores the reason, writes
 * the abort reply and then tells the host object.
 */
#include "automation/transfer/DftExchange.h"

#include "engine/base/OrvExceptions.h"
#include "automation/transfer/DftTables.h"
#include "engine/codepage/OrvTables.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <istream>
#include <string_view>
#include <vector>

namespace orv {

namespace {

// DFT request codes (the two bytes after 0xD0).
constexpr std::uint16_t kOpen = 0x0012;       // open a file
constexpr std::uint16_t kClose = 0x4112;      // close it
constexpr std::uint16_t kSetCursor = 0x4511;  // set cursor: no reply
constexpr std::uint16_t kGet = 0x4611;        // get: PC to host
constexpr std::uint16_t kInsert = 0x4711;     // insert request: no reply
constexpr std::uint16_t kData = 0x4704;       // data: host to PC

constexpr std::uint8_t kAidSf = 0x88;  // structured-field reply
constexpr std::uint8_t kSfFileTransfer = 0xD0;
constexpr std::size_t kOpenNameAt = 28;
constexpr std::size_t kOpenNameLength = 7;
constexpr std::size_t kDataAt = 10;
constexpr std::string_view kMessageFile = "FT:MSG ";
constexpr std::string_view kSuccess = "TRANS03";
constexpr const char* kCancelled = "cancelled by user.";

// Lengths must match exactly, so trailing blanks in the name count.
bool SameNoCase(std::span<const std::uint8_t> bytes, std::string_view text) {
    if (bytes.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

// Writes one reply into the data stream's buffer, in place; every write is bounded by it.
class DftExchange::ReplyWriter final {
public:
    explicit ReplyWriter(std::span<std::uint8_t> buffer) : m_buffer(buffer) {}

    void DftOutStart() {
        m_length = 0;
        DftOutB(kAidSf);
    }
    void DftOutB(std::uint8_t value) {
        // Past the end the byte is dropped but still counted; Length clamps the count, so a reply
        // that is too long comes out cut.
        if (m_length < m_buffer.size()) m_buffer[m_length] = value;
        ++m_length;
    }
    void DftOutW(std::uint16_t value) {
        DftOutB(static_cast<std::uint8_t>(value >> 8));
        DftOutB(static_cast<std::uint8_t>(value));
    }
    void DftOutL(std::uint32_t value) {
        DftOutW(static_cast<std::uint16_t>(value >> 16));
        DftOutW(static_cast<std::uint16_t>(value));
    }
    void DftOutEnd() {}
    // Room for count more bytes, to be filled in place and then Advanced over.
    std::span<std::uint8_t> Room(std::size_t count) {
        // Tested first because subspan needs an offset within the buffer.
        if (m_length >= m_buffer.size()) return {};
        return m_buffer.subspan(m_length, std::min(count, m_buffer.size() - m_length));
    }
    void Advance(std::size_t count) { m_length += count; }
    void PutAt(std::size_t at, std::uint16_t value) {
        // Both bytes must fit, or neither is written.
        if (at + 1 >= m_buffer.size()) return;
        m_buffer[at] = static_cast<std::uint8_t>(value >> 8);
        m_buffer[at + 1] = static_cast<std::uint8_t>(value);
    }
    std::size_t Length() const { return std::min(m_length, m_buffer.size()); }
    std::span<const std::uint8_t> Written() const { return m_buffer.first(Length()); }

private:
    std::span<std::uint8_t> m_buffer;
    std::size_t m_length = 0;
};

// Prepares an abort while no request is being answered, hence request code 0. The reply waits in
// m_pendingReply until Handle finds a call with no answer of its own.
void DftExchange::AbortLater(const std::string& message) {
    ReplyWriter out(m_pendingReply);
    Abort(message, 0, out);
    m_pendingLength = out.Length();
}

void DftExchange::Restart() {
    m_eof = false;
    m_msgMode = false;
    m_pendingLength = 0;
}

void DftExchange::Handle(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
    m_host.HostRequested();
    const std::size_t sfLength = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Cleared at once, so that an early return or the exception below reports no reply.
    length = 0;
    if (m_run.state == stNone) return;
    ReplyWriter out(reply);
    // An empty record restarts the transfer: the counters go back to the start, and an open file
    // is sent again from its first block.
    if (data.empty()) {
        m_eof = false;
        m_recordNumber = 1;
        m_run.bytes = 0;
        if (m_open && m_run.stream) StartAgain(out);
    } else {
        // A data block longer than its record is refused with a reply, while other bad lengths are
        // only logged. The code sits in bytes 3 and 4, so five bytes must be present to tell them
        // apart.
        const bool truncated = sfLength > data.size() && sfLength >= 5 && data.size() >= 5;
        if (truncated && static_cast<std::uint16_t>(data[3] << 8 | data[4]) == kData) {
            RefuseData(Format("data block of %zu bytes in a record of %zu", sfLength, data.size()), out);
            length = static_cast<int>(out.Length());
            return;
        }
        if (sfLength < 5 || sfLength > data.size()) {
            m_host.LogTransferFault(Format("File transfer: request of %zu bytes in a record of %zu ignored", sfLength, data.size()));
            return;
        }
        const auto sf = data.first(sfLength);
        const auto request = static_cast<std::uint16_t>(sf[3] << 8 | sf[4]);
        switch (request) {
            case kOpen: OpenRequest(sf, out); break;
            case kClose: CloseRequest(out); break;
            case kSetCursor: break;
            case kGet: GetRequest(out); break;
            case kInsert: break;
            case kData: DataInsert(sf, out); break;
            default: throw EOrvException(Format("Unsupported(0x%.4x)", request));
        }
    }
    if (out.Length() == 0 && m_pendingLength > 0) {
        // The keep-alive's abort waited for a call that answers nothing of its own.
        const auto room = out.Room(m_pendingLength);
        std::copy_n(m_pendingReply.begin(), room.size(), room.begin());
        out.Advance(room.size());
        m_pendingLength = 0;
    }
    length = static_cast<int>(out.Length());
}

void DftExchange::StartAgain(ReplyWriter& out) {
    m_eof = false;
    m_recordNumber = 1;
    if (m_run.stream) {
        // The end-of-file state of the last read has to go first, or the seek would fail.
        m_run.stream->clear();
        m_run.stream->seekg(0);
    }
    GetRequest(out);
}

void DftExchange::OpenRequest(std::span<const std::uint8_t> sf, ReplyWriter& out) {
    // The name takes bytes 28 to 34, so 35 bytes are the least that can be read.
    if (sf.size() < kOpenNameAt + kOpenNameLength) {
        m_host.LogTransferFault(Format("File transfer: open request of %zu bytes without its name ignored", sf.size()));
        return;
    }
    m_host.DataTransferOpened();
    const TFtState state = m_run.state;
    // An open for a transfer already under way restarts it and is answered with the first data
    // block instead of the open acknowledgement.
    if (state != stAwaitAck && state != stAbortWait && m_open) {
        StartAgain(out);
        return;
    }
    m_open = true;
    m_msgMode = SameNoCase(sf.subspan(kOpenNameAt, kOpenNameLength), kMessageFile);
    // Only the file's own open marks the transfer as taken and running; the message file comes
    // with its outcome.
    if (!m_msgMode) {
        m_run.taken = true;
        m_host.TransferRunning(false);
    }
    m_eof = false;
    m_recordNumber = 1;
    m_host.HostRequested();
    out.DftOutStart();
    // The length counts itself but not the AID byte before it: 2 + 1 + 2 = 5.
    out.DftOutW(0x0005);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x0009);
    out.DftOutEnd();
}

// Closing ends neither the transfer nor the stream; the outcome arrives later as a message through
// DataInsert.
void DftExchange::CloseRequest(ReplyWriter& out) {
    m_open = false;
    out.DftOutStart();
    out.DftOutW(0x0005);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4109);
    out.DftOutEnd();
}

void DftExchange::GetRequest(ReplyWriter& out) {
    if (!m_msgMode && m_run.state == stAbortWait) {
        Abort(kCancelled, kGet, out);
        m_open = false;
        return;
    }
    // Set by the previous short block, so the end is told one request later. With 2000 bytes a
    // block, a file of 3000 sends 2000, then 1000, then this reply; a file of 4000 sends an empty
    // third block first.
    if (m_eof) {
        static constexpr std::array<std::uint8_t, 9> kEof = {0x00, 0x09, 0xD0, 0x46, 0x08, 0x69, 0x04, 0x22, 0x00};
        out.DftOutStart();
        for (auto b : kEof) out.DftOutB(b);
        out.DftOutEnd();
        return;
    }
    if (!m_run.stream) {
        Abort("No file to send", kGet, out);
        return;
    }
    // BufSize must not be below kBlockHeader, since the subtraction is unsigned.
    const std::size_t ask = static_cast<std::size_t>(m_settings.BufSize.load()) - kBlockHeader;
    out.DftOutStart();
    out.DftOutW(0);  // the length, filled in below
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4605);
    out.DftOutW(0x6306);
    out.DftOutL(m_recordNumber);
    out.DftOutW(0xC080);
    out.DftOutB(0x61);
    out.DftOutW(0);  // the data length + 5, filled in below
    // The file is read straight into the reply behind the 17 header bytes, without a copy in
    // between.
    const auto room = out.Room(ask);
    m_run.stream->read(reinterpret_cast<char*>(room.data()), static_cast<std::streamsize>(room.size()));
    if (m_run.stream->bad()) {
        // Abort starts the writer again from 0, so the half-built block is overwritten.
        Abort("error reading file", kGet, out);
        return;
    }
    const auto count = static_cast<std::size_t>(m_run.stream->gcount());
    ++m_recordNumber;
    // Relies on the reply buffer having room for all of ask; a read shortened by the buffer would
    // count as the end of the file too.
    if (count < ask) m_eof = true;
    if (m_settings.Ascii && m_settings.RemapCharset) {
        for (auto& b : room.first(count)) {
            // Goes by way of EBCDIC: the session's table turns the display character into EBCDIC,
            // and the standard table turns that into ASCII. Bytes below 0x20 pass unchanged, which
            // keeps line ends intact.
            if (b >= 0x20) b = EbcdicToAsciiStd[m_settings.DisplayToEbcdic()[b]];
        }
    }
    out.Advance(count);
    // Offsets count the AID as 0, so the block length is at 1 and the data length at 15. For 100
    // data bytes the reply has 117 bytes, the first field gets 116 and the second 105.
    out.PutAt(1, static_cast<std::uint16_t>(out.Length() - 1));
    out.PutAt(15, static_cast<std::uint16_t>(count + 5));
    out.DftOutEnd();
    m_run.bytes += static_cast<std::int64_t>(count);
    m_host.TransferProgressed();
}

void DftExchange::DataInsert(std::span<const std::uint8_t> sf, ReplyWriter& out) {
    // A cancel by the user is answered here, at the next block, and closes the transfer to further
    // data.
    if (m_run.state == stAbortWait) {
        Abort(kCancelled, kData, out);
        m_open = false;
        return;
    }
    // Data outside an open transfer, or a block that does not hold what it declares, would
    // leave the received file with bytes missing or misplaced while the host still reports
    // success.
    if (!m_open) {
        RefuseData("data block outside an open transfer", out);
        return;
    }
    if (sf.size() < kDataAt) {
        RefuseData(Format("malformed data block (%zu bytes without its length)", sf.size()), out);
        return;
    }
    const std::size_t declared = static_cast<std::size_t>(sf[8] << 8 | sf[9]);
    // The declared length includes 5 bytes besides the data, so values under 5 are rejected before
    // the subtraction can wrap. In a request of 110 bytes, 105 declares exactly the 100 that
    // follow the header; 106 is refused.
    if (declared < 5 || declared - 5 > kMaxDataBytes || declared - 5 > sf.size() - kDataAt) {
        RefuseData(Format("malformed data block (declares %zu bytes in %zu)", declared, sf.size()), out);
        return;
    }
    auto bytes = sf.subspan(kDataAt, declared - 5);
    if (m_msgMode) {
        std::string text(bytes.begin(), bytes.end());
        // The message ends before the first '$'; without one, npos keeps the whole text.
        text = text.substr(0, text.find('$'));
        if (m_run.state == stAbortSent && !m_run.message.empty()) {
            m_host.TransferFinished(m_run.message);  // our own abort stays the reason, whatever the host says
        } else {
            // Text that begins with the success code is reported as an empty message, which means
            // success; other text is passed on as the reason.
            m_host.TransferFinished(text.rfind(kSuccess, 0) == 0 ? std::string() : text);
        }
    } else if (!bytes.empty()) {
        if (m_settings.Ascii && bytes.back() == 0x1A) bytes = bytes.first(bytes.size() - 1);
        if (!m_run.stream) {
            // Leaves without writing a reply of its own.
            m_host.AbortTransfer();
            return;
        }
        if (m_settings.Ascii && m_settings.RemapCharset) {
            // The request's bytes are read-only, so they are mapped in a copy, by the reverse of
            // GetRequest's route: standard ASCII to EBCDIC, then to the display character.
            std::vector<std::uint8_t> mapped(bytes.begin(), bytes.end());
            for (auto& b : mapped) {
                if (b >= 0x20) b = m_settings.EbcdicToDisplay()[AsciiToEbcdicStd[b]];
            }
            m_run.stream->write(reinterpret_cast<const char*>(mapped.data()), static_cast<std::streamsize>(mapped.size()));
        } else {
            m_run.stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Checked before counting and acknowledging, so the host never gets a success reply for
        // bytes that were not written.
        if (!*m_run.stream) {
            Abort("error writing file", kData, out);
            return;
        }
        m_run.bytes += static_cast<std::int64_t>(bytes.size());
        m_host.TransferProgressed();
    }
    out.DftOutStart();
    // 2 + 1 + 2 + 2 + 4 = 11 bytes, the AID not counted.
    out.DftOutW(0x000B);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4705);
    out.DftOutW(0x6306);
    // Numbering starts at 1 with each open; empty blocks and message blocks are acknowledged and
    // numbered as well.
    out.DftOutL(m_recordNumber++);
    out.DftOutEnd();
}

void DftExchange::Abort(const std::string& message, std::uint16_t request, ReplyWriter& out) {
    // Stored before the host is told, and kept for DataInsert, which reports it in place of the
    // host's closing message.
    m_run.message = message;
    AbortReply(request, out);
    m_host.TransferAborted();
}

void DftExchange::AbortReply(std::uint16_t request, ReplyWriter& out) {
    out.DftOutStart();
    out.DftOutW(0x0009);
    out.DftOutB(kSfFileTransfer);
    // Only the high byte of the request is returned: 0x46 for a get, 0x47 for data.
    out.DftOutB(static_cast<std::uint8_t>(request >> 8));
    static constexpr std::array<std::uint8_t, 5> kTail = {0x08, 0x69, 0x04, 0x01, 0x00};
    for (auto b : kTail) out.DftOutB(b);
    out.DftOutEnd();
}

void DftExchange::RefuseData(const std::string& why, ReplyWriter& out) {
    m_host.LogTransferFault("File transfer: " + why);
    // Closes the transfer to data, so later blocks are refused as well until the host opens again.
    m_open = false;
    const TFtState state = m_run.state;
    // The transfer already has its outcome, so the host gets the abort reply again but the stored
    // reason is not replaced.
    if (state == stAbortSent || state == stCompleted) {
        AbortReply(kData, out);
        return;
    }
    Abort(why, kData, out);
    // Refused before the host's open: the abort reply went out, so the transfer has ended.
    TFtState awaiting = stAwaitAck;
    // Takes effect only while the state is still stAwaitAck, so a state set in the meantime
    // stands.
    m_run.state.compare_exchange_strong(awaiting, stAbortSent);
}

}  // namespace orv
