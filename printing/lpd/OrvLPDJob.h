#pragma once
// One LPD connection: the protocol machine that takes the client's bytes, answers each
// step with one acknowledgement byte, spools the control and data files and raises the
// server's events, and the receive loop that feeds it from the socket.
//
// The machine is fed blocks of any size; how the bytes are split never changes what it
// answers, spools or logs (a line may arrive in pieces; it is collected up to kMaxLine).
// Events run on the main thread (Dispatcher::InvokeBlocking) while the job waits, under the
// job's lock and the server's event lock, with the queue and the job current.
//
// Once both files are stored the job prints, before the answer to the file that completed
// the pair: the banner and the document go to the queue's printer under the queue's lock,
// which only job threads take, so a queue prints one job at a time and queues print side
// by side. Printing may take as long as the printer does; the client waits for its answer.
//
// Threads: one job thread feeds the machine; getters may be read from a handler on the main
// thread while the job waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "printing/lpd/LpdSpoolFile.h"
#include "printing/lpd/OrvLPD.h"

namespace orv {

class TOrvScsDataStream;

// Held by a shared pointer while it runs (TOrvLPD), so that a weak one taken while it is
// listed stops a reader from reaching it once it is freed.
class TOrvLPDJob final : public std::enable_shared_from_this<TOrvLPDJob> {
public:
    static constexpr std::size_t kBlockSize = 8192;  // bytes read from the socket at a time
    static constexpr std::size_t kMaxLine = 8192;    // a command, subcommand or control line; longer is refused
    static constexpr std::size_t kMaxSpoolName = 255;

    // Sends one acknowledgement byte; false when it could not be sent.
    using Send = std::function<bool(std::uint8_t byte)>;

    TOrvLPDJob(TOrvLPD& server, Send send);
    ~TOrvLPDJob();
    TOrvLPDJob(const TOrvLPDJob&) = delete;
    TOrvLPDJob& operator=(const TOrvLPDJob&) = delete;

    // Processes one block by the state; sends at most one acknowledgement per step taken.
    void ProcessDataStream(std::span<const std::uint8_t> block);
    // The receive loop over socket (not owned), then JobTerminate.
    void Execute(int socket);
    // Ends the receive loop at its next wake-up.
    void Stop() { m_stop = true; }
    // The end of a job: partial files removed, the delete rule applied, OnDisconnect when
    // the job had a queue, the job off its queue's list. Runs once.
    void JobTerminate();
    // True once the job is refused, aborted or broken: no further block is processed.
    bool Ended() const { return m_ended; }

    TxOrvLPDStatus Status() const { return m_status; }
    const std::string& QueueName() const { return m_queueName; }
    TOrvLPDQueue* Queue() const { return m_queue.get(); }
    const std::string& BannerName() const { return m_jobName; }
    const std::string& BannerClass() const { return m_class; }
    const std::string& UserName() const { return m_user; }
    const std::string& HostName() const { return m_host; }
    const std::string& SourceFileName() const { return m_sourceFile; }
    int PrintMode() const { return m_printMode; }
    const std::string& DataFileName() const { return m_dataFileName; }
    const std::string& ControlFileName() const { return m_controlFileName; }
    std::uint64_t DataFileLength() const { return m_dataLength; }
    std::uint64_t DataFileReceived() const { return m_dataReceived; }
    std::uint64_t ControlFileLength() const { return m_controlLength; }
    std::uint64_t ControlFileReceived() const { return m_controlReceived; }
    bool IsConnected() const { return m_connected; }
    bool HasBeenPrinted() const { return m_printed; }
    void SetHasBeenPrinted(bool value) { m_printed = value; }
    bool CmdPrintBanner() const { return m_bannerWanted; }
    void SetCmdPrintBanner(bool value) { m_bannerWanted = value; }

private:
    enum class SpoolKind { Control, Data };

    std::size_t TakeLine(std::span<const std::uint8_t> block, std::size_t pos, bool& complete);
    void ProcessCommands(const std::string& line);
    void CmdReceivePrinterJob(const std::string& queueName);
    void ProcessSubCommands(const std::string& line);
    void ReceiveFile(SpoolKind kind, const std::string& line);
    std::size_t ProcessControlFileLines(std::span<const std::uint8_t> block, std::size_t pos);
    void ControlLine(const std::string& line);
    std::size_t ProcessDataFile(std::span<const std::uint8_t> block, std::size_t pos);
    bool ConvertDataFile();
    void ChangeStatus(TxOrvLPDStatus status, bool negative = false);
    void SendResponse(bool negative);
    void Refuse(const std::string& text);
    // Raises the start event once per file; false (and the job refused) on Cancel.
    bool StartFile(const char* name, TOrvLPD::NotifyWithCancel TOrvLPD::*event, const char* refusal);
    // Closes the file being received, logging step; false (and the job aborted) on failure.
    bool CloseFile(const std::string& step, const std::string& path);
    bool SpoolWrite(std::span<const std::uint8_t> bytes, const char* what, const char* where);
    // cancel is the handler's Cancel before it runs; gives it after.
    bool RaiseCancel(const char* name, TOrvLPD::NotifyWithCancel TOrvLPD::*event, bool cancel = false);
    void RaiseReceive(const char* name, TOrvLPD::ReceiveEvent TOrvLPD::*event, std::span<const std::uint8_t> packet, bool last);
    void RaiseNotify(const char* name, TOrvLPD::NotifyEvent TOrvLPD::*event, bool catchErrors);
    // Runs call on the main thread with the queue and this job current.
    void RaiseEvent(const std::function<void()>& call);

    void SetUpConverter();

    // Printing, in OrvLPDJobPrint.cpp: once per job, when both files are stored.
    void PrintWhenComplete();
    void DefaultPrintBanner();
    void DefaultPrintDataFile();
    // Begins a document titled title in mode on the queue's printer, runs write and ends the
    // document also when write fails; false (logged by PrintFailed) when any step failed.
    bool PrintOnQueuePrinter(const std::string& title, int mode, const std::function<void()>& write, const std::string& step);
    void PrintFailed(const std::string& text);

    TOrvLPD& m_server;
    Send m_send;
    const int m_idleTimeoutMs;
    const int m_port;
    std::recursive_mutex m_lock;
    std::unique_ptr<TOrvScsDataStream> m_converter;
    LpdJobSettings m_settings;
    bool m_unlink = false;
    std::string m_jobName, m_class, m_user, m_host, m_sourceFile;
    int m_printMode = 0;
    std::string m_dataFileName, m_controlFileName;
    std::uint64_t m_dataLength = 0, m_dataReceived = 0;
    std::uint64_t m_controlLength = 0, m_controlReceived = 0;
    std::string m_queueName;
    TxOrvLPDStatus m_status = lsWaitCommand;
    bool m_connected = true;
    std::shared_ptr<TOrvLPDQueue> m_queue;
    bool m_printed = false;
    bool m_bannerWanted = false;
    bool m_dataComplete = false;
    bool m_controlComplete = false;
    bool m_printFailed = false;      // the spool files stay, whatever the delete rule says
    bool m_started = false;          // the start event of the file being received was raised
    bool m_skipTerminator = false;   // the byte after a whole file ends it, whatever it is
    std::string m_line;              // the line being collected
    std::string m_controlLine;       // the control-file line being collected
    LpdSpoolFile m_file;             // the file being received
    std::vector<std::string> m_spooled;  // every file stored whole
    std::atomic<bool> m_stop{false};
    bool m_ended = false;
    bool m_terminated = false;
};

}  // namespace orv
