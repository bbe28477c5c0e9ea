// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/transfer/CutExchange.h"

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

namespace orv {

namespace {

// Frame types, the character at address 0.
constexpr char kFrameRetransmit = '<';
constexpr char kFrameData = 'A';         // host to PC
constexpr char kFrameDataRequest = 'B';  // PC to host
constexpr char kFrameControl = 'C';

// Control codes (two EBCDIC bytes at addresses 2 and 3) and the abort replies.
constexpr std::uint16_t kCutStart = 0x8181;
constexpr std::uint16_t kCutEnd = 0x8189;
constexpr std::uint16_t kCutAbortCancel = 0x8194;    // the user's cancel, checksum and write errors
constexpr std::uint16_t kCutAbortProtocol = 0x8198;  // protocol errors
constexpr std::uint8_t kAbortMark = 0xC3;            // EBCDIC "C", first of the abort reply

constexpr std::size_t kDataAt = 5;     // data characters of a host frame
constexpr std::size_t kReplyAt = 7;    // data characters of our reply
constexpr std::size_t kMessageAt = 4;  // the host's abort message
constexpr std::size_t kMessageLength = 80;
constexpr std::string_view kEndOfData = "*z";
constexpr std::uint8_t kAsciiEof = 0x1A;

constexpr const char* kUserCancel = "ftUserCancel";

// Fields span rows, and a frame's input field usually the whole screen.
FieldPtr EditableFieldAt(const THostFields& fields, int position) {
    // Positions are 1-based and the end is exclusive: a field at 10 with length 5 covers 10 to 14.
    // Null means that no editable field covers the position.
    for (int i = 0; i < fields.Count(); ++i) {
        FieldPtr field = fields.Items(i);
        if (field && field->GetEditable() && position >= field->GetPos() && position < field->GetPos() + field->Len()) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace

void CutExchange::ReadFrame() {
    auto* session = m_host.TransferSession();
    if (!session) return;
    // Held over the size, the field list and the texts, so that all of them describe the same
    // screen.
    TOrvComApi::ScreenLockGuard lock(*session);
    // Each factor is clamped by itself, since two negative ones would multiply to a positive
    // count. No cells give an empty frame, which Answer ignores.
    const auto cells = static_cast<std::size_t>(std::max(0, session->GetRows()) * std::max(0, session->GetCols()));
    m_frame.assign(std::min(cells, kMaxFrameCells), ' ');
    const auto fields = session->GetHostFields();
    for (int i = 0; i < fields->Count(); ++i) {
        const FieldPtr field = fields->Items(i);
        if (!field || field->GetPos() <= 0) continue;
        // Field positions count from 1 and the frame from 0, so a field at position 1 supplies the
        // frame type in m_frame[0].
        const auto at = static_cast<std::size_t>(field->GetPos() - 1);
        if (at >= m_frame.size()) continue;
        const std::string text = field->GetData();
        const std::size_t count = std::min(text.size(), m_frame.size() - at);
        // A null shows as a blank, as the host means it.
        std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count),
                          m_frame.begin() + static_cast<std::ptrdiff_t>(at), '\0', ' ');
    }
}

// Works on the copy made by ReadFrame, which has to run first for each new screen.
void CutExchange::Answer() {
    if (m_frame.empty()) return;
    switch (m_frame[0]) {
        case kFrameRetransmit:
            Abort("ftCutRetransmit", kCutAbortProtocol);
            break;
        case kFrameData:
            Data();
            break;
        case kFrameDataRequest:
            DataRequest();
            break;
        case kFrameControl:
            ControlCode();
            break;
        default:
            UnknownFrame();
            break;
    }
}

void CutExchange::UnknownFrame() {
    // In any other state the screen is left unanswered.
    if (m_run.state == stRunning) Abort("ftCutUnknownFrame", kCutAbortProtocol);
}

void CutExchange::ControlCode() {
    // The whole message area is required whatever the code, 4 + 80 = 84 cells, so the substr below
    // stays inside the frame.
    if (!InFrame(0, kMessageAt + kMessageLength)) {
        UnknownFrame();
        return;
    }
    // The screen holds display characters, so the code is rebuilt from their EBCDIC values: "aa"
    // gives 0x81 twice, hence 0x8181.
    const auto code = static_cast<std::uint16_t>(m_codec.ToEbcdic(m_frame[2]) << 8 | m_codec.ToEbcdic(m_frame[3]));
    switch (code) {
        case kCutStart:
            // The host's first data frame must find no quadrant left over from earlier frames.
            m_codec.ResetQuadrant();
            {
                std::scoped_lock lock(m_streamLock);
                m_run.taken = true;
            }
            Ack();
            m_host.TransferRunning(true);
            return;
        case kCutEnd:
            Ack();
            // An empty message stands for success; any other text is the reason of the failure.
            m_host.TransferFinished({});
            return;
        case kCutAbortCancel:
        case kCutAbortProtocol: {
            Ack();
            std::string message;
            {
                std::scoped_lock lock(m_streamLock);
                // The host is confirming our own abort, so the reason stored by Abort is reported
                // instead of the host's text.
                if (m_run.state == stAbortSent) message = m_run.message;
            }
            if (message.empty()) {
                message = m_frame.substr(kMessageAt, kMessageLength);
                // On an all-blank message the search returns npos, and npos + 1 wraps to 0, which
                // erases everything. "Error $  " loses its blanks, then the '$', then the blank
                // before it.
                message.erase(message.find_last_not_of(' ') + 1);
                if (!message.empty() && message.back() == '$') message.pop_back();
                message.erase(message.find_last_not_of(' ') + 1);
                if (message.empty()) message = "ftHostCancel";
            }
            m_host.TransferFinished(message);
            return;
        }
        default:
            Abort("ftCutUnknownControl", kCutAbortProtocol);
            return;
    }
}

void CutExchange::Data() {
    // A user's cancel waits for a host frame, because only then is there something to answer.
    if (m_run.state == stAbortWait) {
        Abort(kUserCancel, kCutAbortCancel);
        return;
    }
    if (!InFrame(0, kDataAt)) {
        UnknownFrame();
        return;
    }
    // Two base-64 digits, high one first: 'b' and 'c' give 1 * 64 + 2 = 66. Two digits reach 4095,
    // well above what a frame may carry.
    const auto length = static_cast<std::size_t>(CutCodec::From6(m_frame[3]) * 64 + CutCodec::From6(m_frame[4]));
    if (length > kCutMaxRead) {
        Abort("ftCutOversize", kCutAbortProtocol);
        return;
    }
    if (!InFrame(kDataAt, length)) {
        UnknownFrame();
        return;
    }
    const std::string_view data = std::string_view(m_frame).substr(kDataAt, length);
    // Covers just the declared characters, so the length has to be checked against the frame
    // first.
    if (m_codec.Checksum(data) != m_frame[2]) {
        Abort("Checksum error", kCutAbortCancel);
        return;
    }
    // Must be caught before conversion: the codec would read '*' as the selector of quadrant 2 and
    // 'z' as a zero byte, and the file would grow by one.
    if (data == kEndOfData) {
        Ack();
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!m_codec.UploadConvert(data, bytes)) {
        Abort("ftCutConversionError", kCutAbortProtocol);
        return;
    }
    // The end-of-file byte is dropped only as the last byte of a frame; elsewhere it is written as
    // data.
    if (m_settings.Ascii && !bytes.empty() && bytes.back() == kAsciiEof) bytes.pop_back();
    // The failure is noted under the lock and reported after it, since Abort calls the host.
    std::string failure;
    {
        std::scoped_lock lock(m_streamLock);
        if (!m_run.stream) {
            failure = "no file";
        } else if (!m_run.stream->write(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<std::streamsize>(bytes.size()))) {
            // A failed write need not set errno; EIO then keeps the text from describing a
            // success.
            failure = std::strerror(errno != 0 ? errno : EIO);
        }
    }
    if (!failure.empty()) {
        Abort(Format("write(%s): %s", m_settings.LocalFilename.c_str(), failure.c_str()), kCutAbortCancel);
        return;
    }
    // Counted after the write succeeded and before the acknowledgement, which lets the host send
    // its next frame.
    m_run.bytes += static_cast<std::int64_t>(bytes.size());
    m_host.TransferProgressed();
    Ack();
}

void CutExchange::DataRequest() {
    if (!InFrame(0, kReplyAt)) {
        UnknownFrame();
        return;
    }
    // The reply is typed from address 3, so the character standing there is saved and written back
    // as the first of the head.
    const char kept = m_frame[3];
    if (m_run.state == stAbortWait) {
        Abort(kUserCancel, kCutAbortCancel);
        return;
    }
    std::string reply;
    CutCodec trial = m_codec;  // the quadrant moves on only when the reply fits the screen
    std::int64_t consumed = 0;
    {
        std::scoped_lock lock(m_streamLock);
        // Each byte makes at least one character, so a chunk of this size is enough to fill a
        // reply.
        std::vector<std::uint8_t> chunk(kCutMaxWrite);
        std::streamsize got = 0;
        if (m_run.stream) {
            // An earlier read that met the end of the file left its flags set, and seekg would
            // fail on them.
            m_run.stream->clear();
            // The byte count doubles as the read position, so bytes read but not converted come
            // again. With no quadrant set, 1910 zero bytes make a selector and 1908 characters;
            // the next request then starts at 1908.
            m_run.stream->seekg(m_run.bytes.load());
            m_run.stream->read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            got = m_run.stream->gcount();
        }
        // A missing stream is answered like the end of the file.
        if (got <= 0) {
            reply = kEndOfData;
        } else {
            consumed = static_cast<std::int64_t>(trial.DownloadConvert(
                std::span<const std::uint8_t>(chunk).first(static_cast<std::size_t>(got)), reply));
        }
    }
    if (!InFrame(kReplyAt, reply.size())) {
        UnknownFrame();
        return;
    }
    // From here the reply is certain to fit; the quadrant and the byte count move together, or the
    // next block would not continue this one.
    m_codec = trial;
    m_run.bytes += consumed;
    std::string head(4, ' ');
    head[0] = kept;
    head[1] = m_codec.Checksum(reply);
    // High digit, then low digit, which To6 masks itself: 200 characters give 3 and 8, that is 'd'
    // and 'i'.
    head[2] = CutCodec::To6(reply.size() / 64);
    head[3] = CutCodec::To6(reply.size());
    AddText(3, head + reply);
    m_host.TransferProgressed();
    SendAid("ENTER");
}

void CutExchange::Abort(const std::string& message, std::uint16_t code) {
    {
        std::scoped_lock lock(m_streamLock);
        // Stored before the reply goes out, for ControlCode to report once the host confirms the
        // abort.
        m_run.message = message;
    }
    // The frame's second character is returned in the reply, or a blank when the frame is too
    // short to have one.
    const char sequence = m_frame.size() > 1 ? m_frame[1] : ' ';
    const std::string reply = {m_codec.ToDisplay(kAbortMark), sequence,
                               m_codec.ToDisplay(static_cast<std::uint8_t>(code >> 8)),
                               m_codec.ToDisplay(static_cast<std::uint8_t>(code))};
    // Four characters from 1915 need a frame of at least 1919 cells. On a smaller one AddText
    // drops them, and PF2 is still sent.
    AddText(kAbortAt, reply);
    SendAid("PF2");
    m_host.TransferAborted();
}

void CutExchange::Ack() { SendAid("ENTER"); }

void CutExchange::SendAid(const std::string& name) {
    m_host.SendingOwnAid();
    auto* session = m_host.TransferSession();
    if (!session) return;
    {
        // The lock ends with this block, so the key is sent without holding it.
        TOrvComApi::ScreenLockGuard lock(*session);
        session->GetEditFields()->SetFieldsSet(true);
    }
    session->SendAid(name);
}

void CutExchange::AddText(std::size_t address, std::string_view chars) {
    if (!InFrame(address, chars.size())) {
        m_host.LogTransferFault(
            Format("File transfer: reply of %zu characters at %zu outside the screen of %zu dropped", chars.size(),
                   address, m_frame.size()));
        return;
    }
    // The frame copy takes the reply even when no connected session is there to receive it.
    std::copy(chars.begin(), chars.end(), m_frame.begin() + static_cast<std::ptrdiff_t>(address));
    auto* session = m_host.TransferSession();
    if (!session || !session->IsConnected()) return;
    TOrvComApi::ScreenLockGuard lock(*session);
    const auto fields = session->GetEditFields();
    FieldPtr field;
    std::string text;
    // Text is gathered per field and set when the position leaves that field, and once more after
    // the loop for the last one.
    const auto flush = [&] {
        if (field) field->SetData(text);
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // From the 0-based frame address to the 1-based field position.
        const auto position = static_cast<int>(address + i) + 1;
        if (!field || position < field->GetPos() || position >= field->GetPos() + field->Len()) {
            flush();
            field = EditableFieldAt(*fields, position);
            // Characters over a protected position are skipped; with field null, the next one
            // searches again.
            if (!field) continue;
            text = field->GetData();
        }
        const auto place = static_cast<std::size_t>(position - field->GetPos());
        // Fills the gap when the field holds less text than its length: with 2 characters and
        // place 5, places 2 to 4 become '@' and 5 takes the character.
        if (text.size() <= place) text.resize(place + 1, '@');
        text[place] = chars[i];
    }
    flush();
}

}  // namespace orv
