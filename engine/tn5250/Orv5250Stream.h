#pragma once
// The 5250 data-stream interpreter of a TN5250 display session. It applies the records the
// host sends (one per Telnet end of record) to its 5250 screen buffer and builds the records
// the station sends back: input after an attention key, read replies, saved screens, query
// replies and negative responses. Every record, both ways, starts with the 10-byte general
// data stream header.
//
// Host input is checked before it is used: a malformed order or command is logged at level
// 1 (and answered with a negative response where the protocol has one), and ProcessData
// never throws; a record it cannot apply is dropped and reported as Dropped.
//
// Replies a record asks for are sent when the record has been applied, after its dump.
//
// Threads: no lock of its own. Records are applied in the session's reader thread; the
// session calls SendInput and SendRecord from the thread that handles an attention key,
// relying on the keyboard lock to keep the host quiet meanwhile.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn5250/Orv5250Display.h"
#include "engine/tn5250/Orv5250Record.h"
#include "engine/stream/OrvStream.h"

namespace orv {

class Orv5250SavedScreen;
struct Orv5250Window;

class TOrv5250stream final : public TOrvStream {
public:
    // The data of one record, both ways, is at most this long (the send buffer holds it
    // even when every byte is 0xFF).
    static constexpr std::size_t kMaxRecordData = 16383;
    static constexpr std::size_t kHeaderSize = 10;

    // Status texts: the keyboard is locked while the stream's status text is not empty.
    static constexpr std::string_view kStatusWaiting = "WAITING";
    static constexpr std::string_view kStatusSending = "SENDING";
    static constexpr std::string_view kStatusStatusSending = "STATUS_SENDING";

    // How the next input record is built.
    enum InputReadMode : std::uint8_t {
        rmMdtFields = 0,           // Read MDT Fields
        rmMdtFieldsAlternate = 1,  // Read MDT Fields Alternate
        rmInputFields = 2,         // Read Input Fields
    };

    using MessageLightHandler = std::function<void(TOrv5250stream& stream)>;

    // session receives the stream's log lines and dumps (null: the process log); it must
    // outlive the stream. The buffer is made with rows × cols, kept as the alternate size,
    // and set to the default 24 × 80. A size beyond 27 × 132 raises std::invalid_argument.
    TOrv5250stream(IOrvSessionLog* session, int rows, int cols, int option);

    // Applies the record in the receive buffer (see the header comment), then empties it.
    RecordStatus ProcessData() override;
    void EraseUnprotected(int, int) override {}
    // Sends the input record for Aid() when the host invited input; otherwise logs
    // "ERROR:-> You are not invited to send user data to the server." and sends nothing.
    void SendInput() override;
    // Clears the modified tag of every format-table field.
    void ResetMDT() override;

    // Sends one record: header (data length + 10, 12 A0, 00 00, 04, the two flag bytes, the
    // operation code) and the data. Clears MaySend. Data longer than kMaxRecordData is not
    // sent (logged at level 1; answer false). Data bytes in `hidden` are masked in the dump.
    bool SendRecord(std::span<const std::uint8_t> data, std::uint8_t flag1, std::uint8_t flag2,
                    std::uint8_t opcode, const Orv5250OutRecord::Ranges& hidden = {});

    // Raises ceSessionState through the event callback when the state changes.
    void SetSessionState(std::uint8_t state);
    std::uint8_t SessionState() const { return m_sessionState; }

    TOrv5250display& Display5250() { return *m_screen; }
    const TOrv5250display& Display5250() const { return *m_screen; }

    // "IBM-5251-11" at creation; characters 5 to 11 go into the query reply.
    const std::string& TerminalType() const { return m_terminalType; }
    void SetTerminalType(std::string value) { m_terminalType = std::move(value); }

    bool Invited() const { return m_invited; }
    bool MessageLight() const { return m_messageLight; }
    // 1-based row of the error line.
    std::uint8_t ErrorRow() const { return m_errorRow; }
    // The message line: start-up response text, Write Error Code text or the session's.
    const std::string& MessageText() const { return m_messageText; }
    void SetMessageText(std::string value) { m_messageText = std::move(value); }
    InputReadMode ReadMode() const { return m_readMode; }
    // The error line is an extra row below the screen (true at creation).
    bool MessageLineBelow() const { return m_messageLineBelow; }
    void SetMessageLineBelow(bool value) { m_messageLineBelow = value; }
    bool MaySend() const { return m_maySend; }
    void SetMaySend(bool value) { m_maySend = value; }
    bool OutputOnly() const { return m_outputOnly; }
    bool InsertCursorSet() const { return m_insertCursorSet; }
    int InsertCursor() const { return m_insertCursor; }
    // Names the host reported in the start-up response, in display characters.
    const std::string& HostDevice() const { return m_hostDevice; }
    const std::string& HostSystem() const { return m_hostSystem; }
    // The parameter bytes of the last Start of Header: [2] resequence, [3] error row,
    // [4] .. [6] the command-key switches of PF24..17, PF16..9 and PF8..1.
    const std::array<std::uint8_t, 7>& HeaderBytes() const { return m_headerBytes; }
    bool ReplyPending() const { return m_replyPending; }
    bool ExtendedQuery() const { return m_extendedQuery; }
    void SetExtendedQuery(bool value) { m_extendedQuery = value; }
    bool BlinkCursor() const { return m_blinkCursor; }
    bool ErrorState() const { return m_errorState; }
    std::uint8_t PendingCC1() const { return m_pendingCC1; }
    std::uint8_t PendingCC2() const { return m_pendingCC2; }
    // Write invalid data bytes of a Write to Display as nulls instead of rejecting it.
    bool ReplInvalidCharWithNull() const { return m_replInvalidCharWithNull; }
    void SetReplInvalidCharWithNull(bool value) { m_replInvalidCharWithNull = value; }

    void SetOnMessageOn(MessageLightHandler handler) { m_onMessageOn = std::move(handler); }
    void SetOnMessageOff(MessageLightHandler handler) { m_onMessageOff = std::move(handler); }

private:
    enum class Flow : std::uint8_t { Continue, EndRecord };
    enum class OrderFlow : std::uint8_t { Continue, Stop };

    // The state of one Write to Display while its orders run.
    struct WtdState {
        int address = 0;            // the write address
        std::uint8_t attribute = 0;  // the attribute in effect
        bool statusChecked = false;  // a Start of Field has seen to the status text
    };
    // The planes one write goes to, looked up once per command.
    struct Cells {
        std::uint8_t* chars;
        std::uint8_t* flags;
        std::uint8_t* attrs;
        int size;
    };

    // Records.
    void ApplyRecord(std::span<const std::uint8_t> received);
    std::size_t PutHostText(std::span<const std::uint8_t> received);
    void ActOnOpcode(std::uint8_t opcode);
    void StartupResponse(std::span<const std::uint8_t> data, std::uint8_t opcode);
    void RunCommands(Orv5250Reader& in);
    Flow RunCommand(std::uint8_t command, Orv5250Reader& in);
    void FlushReplies();
    void DumpReceived(std::span<const std::uint8_t> received);

    // Commands.
    void ClearSteps();
    Flow ClearUnit(bool alternate, Orv5250Reader& in);
    Flow SaveScreen(bool partial, Orv5250Reader& in);
    Flow RestoreScreen(Orv5250Reader& in);
    void ApplySavedScreen(const Orv5250SavedScreen& saved);
    void AddSavedFields(const Orv5250SavedScreen& saved, bool wholeTable);
    Flow WriteErrorCode(Orv5250Reader& in);
    Flow WriteErrorCodeToMessage(Orv5250Reader& in);
    Flow WriteErrorCodeToRow(Orv5250Reader& in);
    Flow Roll(Orv5250Reader& in);
    Flow ReadInputFields(Orv5250Reader& in);
    Flow ReadMdtFields(InputReadMode mode, Orv5250Reader& in);
    Flow ReadImmediate(bool alternate);
    Flow ReadScreenImmediate();
    Flow WriteStructuredField(Orv5250Reader& in);
    Flow WriteSingleStructuredField(Orv5250Reader& in);

    // Write to Display.
    Flow WriteToDisplay(Orv5250Reader& in);
    OrderFlow RunOrder(std::uint8_t order, Orv5250Reader& in, WtdState& st);
    OrderFlow StartOfHeader(Orv5250Reader& in, std::size_t orderPos);
    OrderFlow RepeatToAddress(Orv5250Reader& in, WtdState& st);
    OrderFlow EraseToAddress(Orv5250Reader& in, WtdState& st);
    OrderFlow SetBufferAddress(Orv5250Reader& in, WtdState& st);
    OrderFlow InsertCursorOrder(std::uint8_t order, Orv5250Reader& in, WtdState& st);
    OrderFlow StartOfField(Orv5250Reader& in, WtdState& st);
    OrderFlow InvalidOrder(std::uint8_t order, WtdState& st);
    Cells ScreenCells();
    void WriteData(std::uint8_t byte, WtdState& st);
    // Writes the data bytes (characters and attributes) that bytes starts with, from the
    // write address on, and answers how many there were.
    std::size_t WriteDataRun(std::span<const std::uint8_t> bytes, WtdState& st, const Cells& cells) const;
    // The write address moves on, from the last cell to the first.
    void NextAddress(WtdState& st) const;
    void WriteCell(int cell, std::uint8_t ch, std::uint8_t flag, std::uint8_t attrCell);
    void FinishWriteToDisplay(std::uint8_t cc2);
    void SyncFieldData();
    // The address of a 1-based row and column on the screen, or -1.
    int AddressOf(int row, int col) const;
    // The row and column operands of an Insert Cursor order as an address; each fault is
    // logged and answered with one of the two values below.
    static constexpr int kIncomplete = -2;
    static constexpr int kInvalidAddress = -1;
    int TakeCursorAddress(std::uint8_t order, Orv5250Reader& in);

    // Control characters shared by Write to Display and the read commands.
    void ResetFields(int rule);
    void NullField(TOrv5250FormatEntry& entry);
    void MoveCursorOnUnlock();
    int FirstInputCell();
    void SetMessageLight(std::uint8_t cc2);
    void ApplyPendingControls();

    // Input records.
    bool PfKeySendsNoData(std::uint8_t aid) const;
    void PutFieldData(Orv5250OutRecord& out, const TOrv5250FormatEntry& entry);
    void PutHelpCode(Orv5250OutRecord& out);

    // Status and logging.
    void SetStatus(std::string_view text);
    void SetStatusBoth(std::string_view text);
    void LogF(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void SendNegativeResponse(std::uint32_t code);

    TOrv5250display* m_screen;  // owned by the base
    std::string m_terminalType = "IBM-5251-11";
    bool m_invited = false;
    bool m_messageLight = false;
    std::uint8_t m_errorRow;
    std::string m_messageText;
    InputReadMode m_readMode = rmMdtFields;
    bool m_messageLineBelow = true;
    bool m_maySend = false;
    bool m_outputOnly = false;
    bool m_insertCursorSet = false;
    int m_insertCursor = 0;
    std::string m_hostDevice;
    std::string m_hostSystem;
    std::array<std::uint8_t, 7> m_headerBytes{};
    bool m_replyPending = false;
    MessageLightHandler m_onMessageOff;
    MessageLightHandler m_onMessageOn;
    bool m_extendedQuery = false;
    std::uint8_t m_sessionState = 0;
    bool m_blinkCursor = false;
    bool m_errorState = false;
    std::uint8_t m_pendingCC1 = 0;
    std::uint8_t m_pendingCC2 = 0;
    bool m_replInvalidCharWithNull = false;
    // The screen's Writes at the last SyncFieldData; 0 before the first (its Init writes).
    std::uint64_t m_syncedWrites = 0;

    // While a record is applied.
    bool m_inRecord = false;
    bool m_screenChanged = false;
    bool m_recordHasData = false;
    std::size_t m_dataBase = 0;  // offset of the record data in the receive buffer
    Orv5250OutRecord::Ranges m_receivedHidden;
    struct PendingReply {
        std::vector<std::uint8_t> record;
        Orv5250OutRecord::Ranges hidden;
    };
    std::vector<PendingReply> m_replies;
};

}  // namespace orv
