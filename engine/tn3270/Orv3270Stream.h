#pragma once
// The 3270 data-stream interpreter of a TN3270E display session. It takes each host record
// (with the TN3270E header while HeaderMode is on), runs its command, write control
// character and orders against its presentation space, answers queries and reads, hands
// file-transfer structured fields to the transfer handler, and keeps the SNA session state.
// It also builds the inbound record after an attention key (SendInput).
//
// Host input is checked before it is used: every order's operands must lie inside the
// record and every buffer address inside the presentation space; structured-field lengths
// must fit the record; BIND sizes must fit the buffer. A record that fails a check is
// dropped: ProcessData logs the reason at level 1, keeps it in LastFault and answers
// Dropped; what the record changed before the fault stays. Host input never throws.
//
// Threads: ProcessData runs in the session's reader thread; SendInput runs there or in the
// thread that sends an attention key, while the keyboard lock keeps the host quiet. The
// callbacks run in the thread that calls into the stream. No lock of its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn3270/Orv3270Display.h"
#include "engine/stream/OrvStream.h"

namespace orv {

class TOrv3270stream : public TOrvStream {
public:
    // TN3270E data types (first header byte).
    static constexpr std::uint8_t kData3270 = 0;      // 3270-DATA
    static constexpr std::uint8_t kScsData = 1;       // SCS-DATA
    static constexpr std::uint8_t kResponse = 2;      // RESPONSE
    static constexpr std::uint8_t kBindImage = 3;     // BIND-IMAGE
    static constexpr std::uint8_t kUnbind = 4;        // UNBIND
    static constexpr std::uint8_t kNvtData = 5;       // NVT-DATA
    static constexpr std::uint8_t kRequest = 6;       // REQUEST
    static constexpr std::uint8_t kSscpLuData = 7;    // SSCP-LU-DATA
    static constexpr std::uint8_t kPrintEoj = 8;      // PRINT-EOJ
    static constexpr std::size_t kHeaderSize = 5;
    // The response flag of a RESPONSE record that refuses the request, and its reason byte.
    static constexpr std::uint8_t kNegativeResponse = 1;      // NEGATIVE-RESPONSE
    static constexpr std::uint8_t kInterventionRequired = 1;  // INTERVENTION-REQUIRED: the device cannot take it

    // Attention identifiers the stream treats specially.
    static constexpr std::uint8_t kAidNone = 0x60;             // no AID
    static constexpr std::uint8_t kAidPA1 = 0x6C;              // PA1: program attention 1
    static constexpr std::uint8_t kAidPA2 = 0x6E;              // PA2: program attention 2
    static constexpr std::uint8_t kAidPA3 = 0x6B;              // PA3: program attention 3
    static constexpr std::uint8_t kAidClear = 0x6D;            // CLEAR: clear
    static constexpr std::uint8_t kAidSelectorPen = 0x7E;      // selector-pen attention
    static constexpr std::uint8_t kAidStructuredField = 0x88;  // SF: structured-field reply

    // The reply buffer the file-transfer handler writes into.
    static constexpr std::size_t kFtReplySize = 16384 + 21;

    // The file-transfer data handler: the bytes from the start of a file-transfer structured
    // field to the end of the record (empty when a Read Modified arrives during a
    // transfer); length is that structured field's length on entry (0 without data) and
    // the count of reply bytes written to replyBuffer on return (0 for none).
    using FtHandlerProc =
        std::function<void(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> replyBuffer)>;

    // A presentation space of rows × columns becomes the alternate size; the default size
    // and the presentation space are 24 × 80. The session may be null (process log).
    TOrv3270stream(IOrvSessionLog* session, int rows, int cols, int option);

    RecordStatus ProcessData() override;
    // Clamps both ends to the buffer; from = to + 1 covers the whole buffer.
    void EraseUnprotected(int from, int to) override;
    // Puts the TN3270E header in front while HeaderMode is on.
    void SendData(std::span<const std::uint8_t> bytes) override;
    // Read Modified, and the reply to an attention key.
    void SendInput() override;
    void ResetMDT() override;

    // Applies the 3270 data of the current record; false when the record was faulty.
    virtual bool Process3270Data();
    // An SCS-DATA record; the display stream only notes it.
    virtual bool ProcessScsData();
    // A PRINT-EOJ record.
    virtual void ProcessPrintEoj();
    // A form feed (0x0C) or end of medium (0x19) met in a printing write in printer mode.
    virtual void ProcessControlChar(std::uint8_t c);

    // Raises ceSessionState through EventProc when the state changes.
    void SetSessionState(TSessionState state);
    void SendPositiveResponse();
    // Answers the record being processed with a negative response for reason.
    void SendNegativeResponse(std::uint8_t reason);
    void EraseAllUnprotected();
    // What an UNBIND does: default size, cleared screen, SSCP-LU state (also the
    // session's SYSREQ).
    void ProcessUnbind();

    TOrv3270display& Display3270() const { return static_cast<TOrv3270display&>(*Display()); }

    bool HeaderMode() const { return m_headerMode; }
    void SetHeaderMode(bool on) { m_headerMode = on; }
    TSessionState SnaState() const { return m_snaState; }
    std::uint16_t FtBufferSize() const { return m_ftBufferSize; }
    void SetFtBufferSize(std::uint16_t size) { m_ftBufferSize = size; }
    const FtHandlerProc& FtHandler() const { return m_ftHandler; }
    void SetFtHandler(FtHandlerProc handler) { m_ftHandler = std::move(handler); }
    // Pause before a file-transfer reply goes out (50 ms).
    void SetFtReplyDelay(std::chrono::milliseconds delay) { m_ftReplyDelay = delay; }
    int ReadStart() const { return m_readStart; }
    bool EnableGE() const { return m_enableGE; }
    void SetEnableGE(bool on) { m_enableGE = on; }
    int CodePageNumber() const { return m_codePageNumber; }
    void SetCodePageNumber(int number) { m_codePageNumber = number; }
    std::uint8_t ReplyMode() const { return m_replyMode; }
    bool FormattedInput() const { return m_formattedInput; }
    std::uint8_t DataType() const { return m_dataType; }
    std::uint8_t ResponseFlag() const { return m_responseFlag; }
    void SetResponseFlag(std::uint8_t flag) { m_responseFlag = flag; }
    std::uint16_t SeqNumber() const { return m_seqNumber; }
    bool PrinterMode() const { return m_printerMode; }
    int PrintStart() const { return m_printStart; }
    int PrintEnd() const { return m_printEnd; }
    int SavedCols() const { return m_savedCols; }
    bool FixedLineLength() const { return m_fixedLineLength; }
    // The printing write placed its text by buffer address (SBA): only the print area counts.
    bool PrintArea() const { return m_printArea; }
    // Why the last dropped record was dropped; empty after a record that applied.
    const std::string& LastFault() const { return m_fault; }

    // A 2-byte buffer address: 14-bit binary when the top two bits of the first byte are 0,
    // else 12-bit coded.
    static int DecodeAddress(std::uint8_t first, std::uint8_t second);
    // Appends an outbound address: 12-bit coded, or 14-bit binary for an address that the
    // coded form cannot hold (4096 and above).
    static void AppendAddress(std::vector<std::uint8_t>& out, int addr);

protected:
    void SetPrinterMode(bool on) { m_printerMode = on; }
    // A printer's fresh connection: no SNA session, no TN3270E header, sequence counter,
    // header data type and response flag 0, fixed line length and print area off.
    void ResetPrinterState();
    // The record being processed; empty outside ProcessData.
    std::span<const std::uint8_t> Record() const { return m_record; }
    // Notes why the record is dropped; always false.
    bool Fail(std::string text);

private:
    // Where ProcessOrders stands within one order and text range.
    struct OrderState {
        // The planes a character write touches (valid until the presentation space is resized).
        std::uint8_t* charPlane = nullptr;
        std::uint8_t* flagPlane = nullptr;
        std::uint8_t* gePlane = nullptr;
        std::uint8_t* colourPlane = nullptr;
        std::uint8_t* highlightPlane = nullptr;
        int pos = 0;
        int size = 0;
        std::uint8_t highlight = 0;
        std::uint8_t colour = 0;
        bool charsetGE = false;
        bool previousWasOrder = true;
        bool orderSeen = false;
    };

    // What SFE and MF collect for a field attribute cell.
    struct ExtendedAttrs {
        std::uint8_t colour = 0;
        std::uint8_t highlight = 0;
        std::uint8_t validation = 0;
        int cell = -1;  // the attribute set by the pairs; −1 for none
    };

    bool Dispatch();
    bool ProcessWrite(std::span<const std::uint8_t> data);
    void ApplyWcc(std::uint8_t wcc);
    void RestoreSavedCols();
    void TakeOrderPlanes();
    bool ProcessOrders(std::span<const std::uint8_t> orders);
    bool ProcessOrder(std::span<const std::uint8_t> orders, std::size_t& i);
    void ProcessCharacter(std::span<const std::uint8_t> orders, std::size_t i);
    std::size_t WriteText(std::span<const std::uint8_t> orders, std::size_t first);
    bool TakeAddress(std::span<const std::uint8_t> orders, std::size_t i, const char* order, int& addr);
    void OrderPT();
    void OrderSA(std::uint8_t type, std::uint8_t value);
    void OrderSFE(std::span<const std::uint8_t> pairs);
    void OrderMF(std::span<const std::uint8_t> pairs);
    void ApplyPairs(std::span<const std::uint8_t> pairs, bool outlining, ExtendedAttrs& attrs);
    // Colour, highlighting and validation into the attribute cell; they stay for the next MF.
    void StoreExtended(const ExtendedAttrs& attrs);
    void OrderRA(int stop, std::uint8_t ch, bool ge);
    void WriteCell(int cell, std::uint8_t ch, bool ge);
    void NullCells(int from, int to, bool markChanged);
    void Advance();

    bool ProcessWsf(std::span<const std::uint8_t> data);
    bool ProcessReadPartition(std::span<const std::uint8_t> sf);
    void EraseReset(std::span<const std::uint8_t> sf);
    void QueryReply(std::span<const std::uint8_t> sf);
    void AppendQueryReply(std::uint8_t code);
    void CallFtHandler(std::span<const std::uint8_t> data, int length);

    void ProcessBind();
    bool ProcessSscpLuData();
    void SetStatus(std::string_view text);

    void ReadBuffer();
    void BuildInbound(bool readAll);
    void AppendModifiedFields(bool withData);
    void AppendCells(int from, int count);
    void AppendCell(int cell);

    std::vector<std::uint8_t> m_reply;
    std::vector<std::uint8_t> m_out;  // header and record on their way to the base SendData
    std::span<const std::uint8_t> m_record;
    std::string m_fault;
    OrderState m_order;
    // Colour and highlighting the last SFE or MF of the record left.
    std::uint8_t m_recordColour = 0;
    std::uint8_t m_recordHighlight = 0;
    std::uint8_t m_recvSeq[2] = {0, 0};

    bool m_headerMode = false;
    TSessionState m_snaState = ssNoSession;
    std::uint16_t m_ftBufferSize = 8192;
    FtHandlerProc m_ftHandler;
    std::chrono::milliseconds m_ftReplyDelay{50};
    int m_readStart = 0;
    bool m_enableGE = false;
    int m_codePageNumber = 37;
    std::uint8_t m_replyMode = 0;
    bool m_formattedInput = false;
    std::uint8_t m_dataType = 0;
    std::uint8_t m_responseFlag = 0;
    std::uint16_t m_seqNumber = 0;
    bool m_printerMode = false;
    int m_printStart = 0;
    int m_printEnd = 0;
    int m_savedCols = 0;
    bool m_fixedLineLength = false;
    bool m_printArea = false;
};

}  // namespace orv
