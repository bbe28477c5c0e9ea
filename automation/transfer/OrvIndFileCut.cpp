// Unity builds compile this file alone: other sources of its library use the same file-local names.
// The screen ("CUT") mode of TOrvIndFile: the host paints a frame, unlocks the keyboard and
// reads our answer from the input field when an AID key comes.
#include "automation/transfer/OrvIndFile.h"

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

constexpr std::size_t kDataAt = 5;           // data characters of a host frame
constexpr std::size_t kReplyAt = 7;          // data characters of our reply
constexpr std::size_t kMessageAt = 4;        // the host's abort message
constexpr std::size_t kMessageLength = 80;
constexpr std::string_view kEndOfData = "*z";
constexpr std::uint8_t kAsciiEof = 0x1A;

constexpr const char* kUserCancel = "ftUserCancel";

// Fields span rows, and a frame's input field usually the whole screen.
FieldPtr EditableFieldAt(const THostFields& fields, int position) {
    // Positions count from 1 and the field's end is exclusive: a field at 8 with length 3 covers
    // 8, 9 and 10. Null means the position is protected or lies in no field, and the caller must
    // then drop the character.
    for (int i = 0; i < fields.Count(); ++i) {
        FieldPtr field = fields.Items(i);
        if (field && field->GetEditable() && position >= field->GetPos() && position < field->GetPos() + field->Len()) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace

// Rebuilds m_frame as a flat image of the host screen, which the frame handlers then index by
// address. The screen lock is held throughout, so the host cannot repaint halfway through the
// copy.
void TOrvIndFile::ReadFrame() {
    auto* session = OrvCom();
    if (!session) return;
    TOrvComApi::ScreenLockGuard lock(*session);
    // A screen of 24 by 80 gives 1920 cells. A negative size counts as 0 and leaves the frame
    // empty, which FtCutData answers with nothing.
    const auto cells = static_cast<std::size_t>(std::max(0, session->GetRows()) * std::max(0, session->GetCols()));
    m_frame.assign(std::min(cells, kMaxFrameCells), ' ');
    const auto fields = session->GetHostFields();
    for (int i = 0; i < fields->Count(); ++i) {
        const FieldPtr field = fields->Items(i);
        if (!field || field->GetPos() <= 0) continue;
        // Field positions start at 1 and frame addresses at 0, so position 1 lands at index 0.
        // Text running past the frame's end is cut off below.
        const auto at = static_cast<std::size_t>(field->GetPos() - 1);
        if (at >= m_frame.size()) continue;
        const std::string text = field->GetData();
        const std::size_t count = std::min(text.size(), m_frame.size() - at);
        // A null shows as a blank, as the host means it.
        std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count),
                          m_frame.begin() + static_cast<std::ptrdiff_t>(at), '\0', ' ');
    }
}

void TOrvIndFile::FtCutData(TOrvComApi&) {
    Touch();
    ReadFrame();
    m_ftMode = 0;
    // Set before the frame is examined, so a waiting thread learns of the host's activity whatever
    // the frame turns out to be.
    m_doneEvent.Set();
    if (m_frame.empty()) return;
    switch (m_frame[0]) {
        case kFrameRetransmit: CutRetransmit(); break;
        case kFrameData: CutData(); break;
        case kFrameDataRequest: CutDataRequest(); break;
        case kFrameControl: CutControlCode(); break;
        default: CutUnknownFrame(); break;
    }
}

void TOrvIndFile::CutUnknownFrame() {
    // Outside a running transfer an unlock may show an ordinary screen, so nothing is typed into
    // it.
    if (m_state == stRunning) CutAbort("ftCutUnknownFrame", kCutAbortProtocol);
}

void TOrvIndFile::CutControlCode() {
    // The check spans 4 + 80 = 84 cells for each control code, so the message can later be cut out
    // without another test.
    if (!InFrame(0, kMessageAt + kMessageLength)) {
        CutUnknownFrame();
        return;
    }
    // The frame holds display characters, so both are turned back into EBCDIC before comparison:
    // bytes 0x81 and 0x89 combine to 0x8189, which is kCutEnd.
    const auto code = static_cast<std::uint16_t>(m_cut.ToEbcdic(m_frame[2]) << 8 | m_cut.ToEbcdic(m_frame[3]));
    switch (code) {
        case kCutStart:
            // The codec keeps its quadrant from block to block; a new transfer must not begin with
            // the one its predecessor ended on.
            m_cut.ResetQuadrant();
            {
                std::scoped_lock lock(m_streamCs);
                m_taken = true;
            }
            CutAck();
            FtRunning(true);
            return;
        case kCutEnd:
            CutAck();
            FtComplete({});
            return;
        case kCutAbortCancel:
        case kCutAbortProtocol: {
            CutAck();
            std::string message;
            {
                std::scoped_lock lock(m_streamCs);
                // When the host is confirming our own abort, the reason CutAbort stored is
                // reported instead of the host's text.
                if (m_state == stAbortSent) message = m_message;
            }
            if (message.empty()) {
                message = m_frame.substr(kMessageAt, kMessageLength);
                // For an all-blank text the search yields npos, and npos + 1 wraps to 0, so the
                // whole string is erased. Otherwise "FAILED $  " becomes "FAILED $", then loses
                // the "$" and finally the blank before it.
                message.erase(message.find_last_not_of(' ') + 1);
                if (!message.empty() && message.back() == '$') message.pop_back();
                message.erase(message.find_last_not_of(' ') + 1);
                if (message.empty()) message = "ftHostCancel";
            }
            FtComplete(message);
            return;
        }
        default: CutAbort("ftCutUnknownControl", kCutAbortProtocol); return;
    }
}

// Takes one block from the host. Length, checksum and conversion must all pass before a byte
// reaches the stream, and the acknowledgement comes last because it asks the host for the next
// frame.
void TOrvIndFile::CutData() {
    if (m_state == stAbortWait) {
        CutAbort(kUserCancel, kCutAbortCancel);
        return;
    }
    if (!InFrame(0, kDataAt)) {
        CutUnknownFrame();
        return;
    }
    // The length is two base-64 digits, high one first: digits 2 and 5 mean 2 * 64 + 5 = 133
    // characters.
    const auto length = static_cast<std::size_t>(CutCodec::From6(m_frame[3]) * 64 + CutCodec::From6(m_frame[4]));
    if (length > kCutMaxRead) {
        CutAbort("ftCutOversize", kCutAbortProtocol);
        return;
    }
    if (!InFrame(kDataAt, length)) {
        CutUnknownFrame();
        return;
    }
    const std::string_view data = std::string_view(m_frame).substr(kDataAt, length);
    if (m_cut.Checksum(data) != m_frame[2]) {
        CutAbort("Checksum error", kCutAbortCancel);
        return;
    }
    // The end marker is acknowledged but not written. The transfer itself completes only with the
    // control frame kCutEnd.
    if (data == kEndOfData) {
        CutAck();
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!m_cut.UploadConvert(data, bytes)) {
        CutAbort("ftCutConversionError", kCutAbortProtocol);
        return;
    }
    // Only the block's last byte is looked at, so a 0x1A further inside is written like other
    // data.
    if (m_ascii && !bytes.empty() && bytes.back() == kAsciiEof) bytes.pop_back();
    std::string failure;
    {
        std::scoped_lock lock(m_streamCs);
        if (!m_stream) {
            failure = "no file";
        } else if (!m_stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            // A stream can fail without setting errno; EIO then stands in so that the message does
            // not report success.
            failure = std::strerror(errno != 0 ? errno : EIO);
        }
    }
    // Aborting waits until the stream lock is released, since it sends an AID and fires an event.
    if (!failure.empty()) {
        CutAbort(Format("write(%s): %s", m_localFilename.c_str(), failure.c_str()), kCutAbortCancel);
        return;
    }
    m_bytes += static_cast<std::int64_t>(bytes.size());
    FtUpdateLength();
    CutAck();
}

// Answers a request with the next piece of the file. m_bytes is both the progress count and the
// read offset, so it may grow only by what the reply really carries.
void TOrvIndFile::CutDataRequest() {
    if (!InFrame(0, kReplyAt)) {
        CutUnknownFrame();
        return;
    }
    // The reply overwrites the frame from address 3 on, so the character found there is saved and
    // sent back as its first.
    const char kept = m_frame[3];
    if (m_state == stAbortWait) {
        CutAbort(kUserCancel, kCutAbortCancel);
        return;
    }
    std::string reply;
    CutCodec trial = m_cut;  // the quadrant moves on only when the reply fits the screen
    std::int64_t consumed = 0;
    {
        std::scoped_lock lock(m_streamCs);
        std::vector<std::uint8_t> chunk(kCutMaxWrite);
        std::streamsize got = 0;
        if (m_stream) {
            // A short read at the end of the file leaves the fail bit set, and seekg would then do
            // nothing. Seeking each time matters because the conversion may use less than was
            // read: 1000 bytes read and 900 consumed means the next request starts 900 further on.
            m_stream->clear();
            m_stream->seekg(m_bytes.load());
            m_stream->read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            got = m_stream->gcount();
        }
        if (got <= 0) {
            reply = kEndOfData;
        } else {
            consumed = static_cast<std::int64_t>(trial.DownloadConvert(
                std::span<const std::uint8_t>(chunk).first(static_cast<std::size_t>(got)), reply));
        }
    }
    if (!InFrame(kReplyAt, reply.size())) {
        CutUnknownFrame();
        return;
    }
    m_cut = trial;
    m_bytes += consumed;
    // Four characters from address 3 fill 3 to 6, which puts the data at kReplyAt. For 133
    // characters the high length digit is 133 / 64 = 2.
    std::string head(4, ' ');
    head[0] = kept;
    head[1] = m_cut.Checksum(reply);
    head[2] = CutCodec::To6(reply.size() / 64);
    head[3] = CutCodec::To6(reply.size());
    CtlrAddText(3, head + reply);
    FtUpdateLength();
    SendAid("ENTER");
}

void TOrvIndFile::CutRetransmit() { CutAbort("ftCutRetransmit", kCutAbortProtocol); }

// Stores the reason first, for CutControlCode to report once the host confirms, then sends four
// characters: mark, the frame's sequence character and the two code bytes, 0x8194 going out as
// 0x81 and 0x94.
void TOrvIndFile::CutAbort(const std::string& message, std::uint16_t code) {
    {
        std::scoped_lock lock(m_streamCs);
        m_message = message;
    }
    const char sequence = m_frame.size() > 1 ? m_frame[1] : ' ';
    const std::string reply = {m_cut.ToDisplay(kAbortMark), sequence, m_cut.ToDisplay(static_cast<std::uint8_t>(code >> 8)),
                               m_cut.ToDisplay(static_cast<std::uint8_t>(code))};
    CtlrAddText(kCutAbortAt, reply);
    SendAid("PF2");
    FtAborting();
}

void TOrvIndFile::CutAck() { SendAid("ENTER"); }

void TOrvIndFile::SendAid(const std::string& name) {
    Touch();
    m_ownAid = true;
    auto* session = OrvCom();
    if (!session) return;
    {
        // The screen lock covers only the field change and is released before the AID is sent.
        TOrvComApi::ScreenLockGuard lock(*session);
        session->GetEditFields()->SetFieldsSet(true);
    }
    session->SendAid(name);
}

// Puts text at a zero-based address, into m_frame and into the session's editable fields.
// Characters are gathered per field and stored once when the position leaves it, so text may span
// several fields.
void TOrvIndFile::CtlrAddText(std::size_t address, std::string_view chars) {
    if (!InFrame(address, chars.size())) {
        LogFault(Format("File transfer: reply of %zu characters at %zu outside the screen of %zu dropped", chars.size(),
                        address, m_frame.size()));
        return;
    }
    std::copy(chars.begin(), chars.end(), m_frame.begin() + static_cast<std::ptrdiff_t>(address));
    auto* session = OrvCom();
    if (!session || !session->IsConnected()) return;
    TOrvComApi::ScreenLockGuard lock(*session);
    const auto fields = session->GetEditFields();
    FieldPtr field;
    std::string text;
    const auto flush = [&] {
        if (field) field->SetData(text);
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const auto position = static_cast<int>(address + i) + 1;
        if (!field || position < field->GetPos() || position >= field->GetPos() + field->Len()) {
            flush();
            field = EditableFieldAt(*fields, position);
            // A cell without an editable field drops its character, and the next one searches
            // again.
            if (!field) continue;
            text = field->GetData();
        }
        const auto place = static_cast<std::size_t>(position - field->GetPos());
        // Pads a field whose text is shorter than the place: 3 characters and place 5 give length
        // 6, with "@" left at 3 and 4.
        if (text.size() <= place) text.resize(place + 1, '@');
        text[place] = chars[i];
    }
    // No later position leaves the last field, so its text is stored here.
    flush();
}

}  // namespace orv
