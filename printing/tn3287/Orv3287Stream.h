#pragma once
// TOrv3287stream: the data stream of a 3287 printer session. It takes the host's print jobs
// (SCS-DATA records, and 3270 writes that start printing into a 66 x 132 page buffer),
// turns each job into text at PRINT-EOJ, raises the document events through its session and,
// with SendToPrinter on, prints the text through a printer object of its own. SCS lines are
// printed as their records come, so the pages are drawn while the host still sends; the
// text and the events come at PRINT-EOJ as before. A job cut by a lost connection is
// dropped with its printer document: none of it is printed.
//
// A printer failure never loses a job: the text still reaches Text and the events, and the
// failure goes to the log at level 1.
//
// Threads: the records, the conversion, the printing and the events run in the session's
// reader thread (handlers through the session's SyncCall). Text, SendToPrinter and the
// handlers may be read and set from any thread. The printer belongs to the reader while a
// connection runs; settings change it while not connected.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn3270/Orv3270Stream.h"
#include "printing/PrintJobOutput.h"

namespace orv {

class TOrvTelnet;

class TOrv3287stream final : public TOrv3270stream {
public:
    static constexpr int kPageRows = 66;
    static constexpr int kPageCols = 132;
    // One job's text is kept until its end, so its SCS bytes are counted; a host that never
    // ends a job must not take the process's memory. The record that would pass it and the
    // rest of its job are refused with a negative response (when the host asked for one) and
    // never printed, so the host is never told that bytes arrived which are then lost.
    static constexpr std::size_t kMaxJobBytes = 64u << 20;
    static constexpr const char* kJobTitle = "Orvane 3287";

    // `session` raises the notifications and runs the handlers; it outlives the stream.
    explicit TOrv3287stream(TOrvTelnet& session);
    ~TOrv3287stream() override;

    // A fresh connection: the printer state of the 3270 stream, and DropJob for a job that
    // no disconnect dropped.
    void ResetForConnect();
    // The connection ended: the job it cut and its open document are dropped without an end
    // (see PrintJobOutput::DropDocument). In the reader's thread, which drew the job.
    void DropJob();

    bool ProcessScsData() override;
    void ProcessPrintEoj() override;
    void ProcessControlChar(std::uint8_t c) override;

    // The printer, text, flag and document handlers.
    PrintJobOutput& JobOutput() { return m_output; }
    // kMaxJobBytes unless lowered, which tests do to reach it without sending 64 MB; set
    // while not connected.
    void SetMaxJobBytes(std::size_t bytes) { m_maxJobBytes = bytes; }

private:
    // The page buffer from the print area to text lines, added to the pending page text.
    void RenderPage();
    void StartDocument();
    // The job's text to the handlers, and to the printer from printed on.
    void DataAvailable(const std::string& text, std::size_t printed);
    // Interprets the SCS bytes received so far and prints the lines they completed; last
    // (PRINT-EOJ) also ends the pending line and leaves the rest to DataAvailable.
    void InterpretScs(bool last);
    void PrintText(std::string_view text);
    void EndDocument();
    void FlushLine(std::vector<std::uint8_t>& line, bool lineEnd, bool dropEmpty);
    // Answers an SCS record of a job over the limit; responseFlag is the record's.
    void RefuseScsRecord(std::uint8_t responseFlag, std::size_t bytes);

    TOrvTelnet& m_session;
    PrintJobOutput m_output;
    std::vector<std::uint8_t> m_scsBuffer;  // a control sequence cut off by a record's end
    std::size_t m_jobBytes = 0;             // SCS bytes taken into this job
    std::string m_scsText;                  // this job's SCS text
    std::size_t m_printed = 0;              // how much of it is printed: whole lines
    bool m_printFailed = false;             // the printer failed in this job: the rest is not printed
    std::size_t m_maxJobBytes = kMaxJobBytes;
    bool m_jobRefused = false;  // a record of this job was refused: the rest of it is too
    std::string m_pendingPages;
};

}  // namespace orv
