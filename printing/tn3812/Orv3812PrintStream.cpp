/*
 * Turns each received 5250 printer record into delivered text and a reply to the host.
 * HandleRecord checks the lengths and picks a path by flag byte; ProcessPrintRecord converts the
 * data, hands it to the base class's DataAvailable and only then replies, so the reply carries the
 * outcome. Data cut by a record's end waits in Output() for SCS, or in the two piece fields for
 * the transform, and must last between the records of one document but not into the next.
 */
#include "printing/tn3812/Orv3812PrintStream.h"

#include <algorithm>
#include <exception>

#include "engine/codepage/OrvTables.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"
#include "printing/tn3812/Tn3812Environ.h"

namespace orv {
namespace {

constexpr int kFaultLevel = 1;
constexpr int kDumpLevel = 6;
constexpr std::size_t kHeaderLengthAt = 6;
constexpr std::size_t kFlagAt = 7;
constexpr std::uint8_t kMinHeaderLength = 4;  // its own length byte, the two flag bytes, the operation code
constexpr std::uint8_t kFlagMask = 0xF8;  // the low three bits say nothing of the record's kind
constexpr std::uint8_t kFlagData = 0;
constexpr std::uint8_t kFlagLast = 8;
constexpr std::uint8_t kFlagFirst = 16;
constexpr std::uint8_t kFlagFirstToo = 24;
constexpr std::uint8_t kAtrn = 0x03;  // ASCII transparency: a length byte and that many bytes
constexpr std::uint8_t kErrorFlag = 0x81;
constexpr const char* kReceivedEbcdic = "TN STREAM RECEIVED (EBCDIC): %d BYTES";
constexpr const char* kReceivedAscii = "TN STREAM RECEIVED (ASCII): %d BYTES";

// True for an empty string, as the loop never runs. An odd tail fails: "\r\n\r" ends with one
// character compared against two.
bool OnlyLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (text.compare(i, 2, "\r\n") != 0) return false;
    }
    return true;
}

}  // namespace

TOrv3812PrintStream::TOrv3812PrintStream(TOrvComApi* session) : TOrvPrintStream(session) {}

void TOrv3812PrintStream::StartDocument() {
    // DataAvailable comes here on every delivery, after TakeTransform may have noted a cut piece.
    // Returning first for an open document keeps that carry.
    if (DocumentStarted()) return;
    ForgetCarry();
    TOrvPrintStream::StartDocument();
}

// The base EndDocument finishes with this virtual call, so closing a document drops the
// unconverted SCS bytes and a half-read transform piece together.
void TOrv3812PrintStream::ClearScreen() {
    TOrvPrintStream::ClearScreen();
    ForgetCarry();
}

void TOrv3812PrintStream::Reset() {
    TOrvPrintStream::Reset();
    ForgetCarry();
}

void TOrv3812PrintStream::ForgetCarry() {
    m_pieceMissing = 0;
    m_pieceLengthNext = false;
}

// --- records -----------------------------------------------------------------------------

RecordStatus TOrv3812PrintStream::ProcessData() {
    RecordStatus status = RecordStatus::Dropped;
    try {
        if (ReceiveOverflowed()) {
            if (LogOn(kFaultLevel)) LogLine(kFaultLevel, "Printer record dropped: longer than the receive buffer");
        } else {
            status = HandleRecord(Received());
        }
    } catch (const std::exception& e) {
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Exception in TOrv3812PrintStream.ProcessData. ERROR: %s", e.what()));
    }
    // Runs after a caught exception as well; otherwise the next record would be appended to this
    // one, or refused after an overflow.
    ClearReceived();
    return status;
}

RecordStatus TOrv3812PrintStream::HandleRecord(std::span<const std::uint8_t> record) {
    if (record.size() <= kFlagAt) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("Printer record of %zu bytes: shorter than its prefix and header", record.size()));
        }
        return RecordStatus::Dropped;
    }
    // The header length counts its own byte: with 4 there, data starts at 6 + 4 = 10. A 10-byte
    // record passes with no data; a 9-byte one is dropped.
    const std::size_t dataAt = kPrefixSize + record[kHeaderLengthAt];
    if (record[kHeaderLengthAt] < kMinHeaderLength || dataAt > record.size()) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("Printer record of %zu bytes: its header of %d bytes is too short or runs past it", record.size(),
                                        static_cast<int>(record[kHeaderLengthAt])));
        }
        return RecordStatus::Dropped;
    }
    // The low bits go first: a flag byte of 0x13 becomes 16 and opens a document.
    switch (record[kFlagAt] & kFlagMask) {
    case kFlagData:
        ProcessPrintRecord(record, dataAt, false, false);
        return RecordStatus::Applied;
    case kFlagFirst:
    case kFlagFirstToo:
        ProcessPrintRecord(record, dataAt, false, true);
        return RecordStatus::Applied;
    case kFlagLast:
        ProcessPrintRecord(record, dataAt, true, false);
        // Comes after the final delivery because the job's text is built from what was delivered.
        // The reply has gone out by then, so a failure here no longer changes what the host is
        // told.
        EndOfJob();
        return RecordStatus::Applied;
    case 32:
    case 64:
    case 96:
        StartupResponse(record);
        return RecordStatus::Applied;
    default:
        break;
    }
    if (LogOn(kFaultLevel)) LogLine(kFaultLevel, "Error. FLAG field is invalid");
    if (LogOn(kDumpLevel)) LogBytes(kDumpLevel, Format(kReceivedEbcdic, static_cast<int>(record.size())), true, record);
    return RecordStatus::Dropped;
}

void TOrv3812PrintStream::ProcessPrintRecord(std::span<const std::uint8_t> record, std::size_t dataAt, bool last,
                                             bool start) {
    const bool transform = Transform();
    try {
        if (start) StartDocument();
        const auto data = record.subspan(dataAt);
        const std::string delivered = transform ? TakeTransform(data) : ConvertScs(data, last);
        if (LogOn(kDumpLevel)) {
            LogBytes(kDumpLevel, Format(transform ? kReceivedAscii : kReceivedEbcdic, static_cast<int>(record.size())),
                     !transform, record);
        }
        // A printer failure thrown here is answered with the error flag; the return in the handler
        // keeps it to one reply per record.
        DataAvailable(delivered, last);
    } catch (const std::exception& e) {
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Print record not delivered: %s", e.what()));
        SendReply(record, true);
        return;
    }
    SendReply(record, false);
}

std::string TOrv3812PrintStream::ConvertScs(std::span<const std::uint8_t> data, bool last) {
    std::vector<std::uint8_t>& output = Output();
    // Measured before the new data is added, so only leftovers of earlier records count; a single
    // record above 4096 bytes still goes in whole.
    if (output.size() > kMaxScsCarry) {
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("%zu unconverted SCS bytes dropped", output.size()));
        output.clear();
    }
    output.insert(output.end(), data.begin(), data.end());
    const int lines = Printer().Lines();
    Scs().SetBottomMargin(lines > 0 ? lines : kDefaultPageLines);
    // The interpreter stops in front of a control sequence cut by the record's end: those
    // bytes stay and are read whole with the next record.
    const ProcessOutput out = Scs().Process(output, 0, last);
    // With 100 bytes held and Stop at 97, the last 3 stay in front of the next record's data.
    output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(std::min(out.Stop, output.size())));
    return out.Text;
}

// Strips the ATRN framing. For 03 05 A B the result is AB with 3 bytes owed; if the next record is
// C D E 03 01 F, CDE settles the debt and F follows as a new piece.
std::string TOrv3812PrintStream::TakeTransform(std::span<const std::uint8_t> data) {
    std::string out;
    const auto append = [&](std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); };
    std::size_t at = 0;
    if (m_pieceLengthNext && !data.empty()) {
        m_pieceLengthNext = false;
        m_pieceMissing = data[0];
        at = 1;
    }
    // Zero when nothing is owed. With 5 bytes owed and 3 present, the record is used up, 2 stay
    // owed and the loop does not run.
    const std::size_t carried = std::min(m_pieceMissing, data.size() - at);
    append(data.subspan(at, carried));
    m_pieceMissing -= carried;
    at += carried;
    while (at < data.size()) {
        // Without 0x03 where a piece would begin, the rest of the record passes through as it
        // stands, later 0x03 bytes included.
        if (data[at] != kAtrn) {
            append(data.subspan(at));
            break;
        }
        if (at + 1 == data.size()) {
            m_pieceLengthNext = true;  // the piece's length byte opens the next record
            break;
        }
        const std::size_t length = data[at + 1];
        at += 2;
        const std::size_t taken = std::min(length, data.size() - at);
        append(data.subspan(at, taken));
        at += taken;
        // Above zero only for a piece that reaches the record's end, since a short take uses up
        // the data and ends the loop.
        m_pieceMissing = length - taken;
    }
    if (m_pieceMissing > 0 && LogOn(kFaultLevel)) {
        LogLine(kFaultLevel, Format("ATRN piece runs past the record: %zu bytes carried on", m_pieceMissing));
    }
    return out;
}

// Text is replaced before EndDocument raises its event, so an end handler reads the whole SCS job
// instead of its last record.
void TOrv3812PrintStream::EndOfJob() {
    // SCS: the whole job's text as it was delivered; transform: the last delivery stays.
    if (!Transform()) SetText(DocumentText());
    if (LogOn(kFaultLevel)) LogLine(kFaultLevel, "Closing print. Clearing output file");
    if (!OnlyLineEnds(Text())) EndDocument();
}

void TOrv3812PrintStream::StartupResponse(std::span<const std::uint8_t> record) {
    if (LogOn(kDumpLevel)) LogBytes(kDumpLevel, Format(kReceivedAscii, static_cast<int>(record.size())), false, record);
    if (record.size() < kStartupCodeAt + 4) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("Start-up record of %zu bytes: too short for its response code", record.size()));
        }
        return;
    }
    // The code arrives in EBCDIC and is looked up as display text: C9 F9 F0 F2 reads as I902.
    const TranslationTable table = ProcessHostToDisplay();
    std::string code;
    for (std::size_t i = kStartupCodeAt; i < kStartupCodeAt + 4; ++i) code.push_back(static_cast<char>(table[record[i]]));
    const auto response = LookUpStartupResponse(code);
    if (LogOn(kFaultLevel)) {
        switch (response.kind) {
        case StartupResponse::Kind::Success:
            LogLine(kFaultLevel, "Start-Up. Success response code: (" + code + ") " + response.text);
            break;
        case StartupResponse::Kind::Error:
            LogLine(kFaultLevel, "Start-Up. Error response code: (" + code + ") " + response.text);
            break;
        case StartupResponse::Kind::Unknown:
            LogLine(kFaultLevel, "Unknow response code in Start-Up: (" + code + ").");
            break;
        }
    }
    SetStartup(code, response.text);
    if (code != "I902" && Session()) Session()->SetLastErrMsg(Format("%s - %s", code.c_str(), response.text.c_str()));
}

// Reads bytes 2 and 3 to echo the record type, so the record needs at least 4 bytes; HandleRecord
// has already required 8.
void TOrv3812PrintStream::SendReply(std::span<const std::uint8_t> record, bool error) {
    const std::uint8_t flag = error ? kErrorFlag : 0;
    const std::uint8_t reply[kReplySize] = {0, kReplySize, record[2], record[3], 1, 2, 4, flag, flag, 1};
    if (LogOn(kDumpLevel)) {
        // Built for the dump only: with IAC EOR added it logs 12 bytes, while SendProc gets the 10
        // without them.
        const std::uint8_t framed[kReplySize + 2] = {0,    kReplySize, record[2], record[3], 1,   2,
                                                     4,    flag,       flag,      1,         0xFF, 0xEF};
        LogBytes(kDumpLevel, Format("TN STREAM SENT (EBCDIC): %d BYTES", static_cast<int>(sizeof framed)), true, framed);
    }
    if (SendProc()) SendProc()(reply);
}

}  // namespace orv
