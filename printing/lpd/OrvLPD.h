#pragma once
// The LPD print server: takes jobs from line-printer clients over TCP, files each job's
// control and data file into its queue's spool folder (data converted from EBCDIC SCS to
// text where the queue says so) and tells the program through events.
//
// Settings are frozen while the server is active: their setters raise eLPD (kLpdRunning)
// before anything changes. UseFormFeedChar and the event handlers are the exceptions.
//
// Threads: the component is set up and destroyed on the main thread. One listener thread
// accepts; each connection has its own job thread (TOrvLPDJob). Every event runs on the
// main thread (Dispatcher::InvokeBlocking) while the job waits; a headless program pumps
// the dispatcher. Deactivating stops accepting and lets running jobs end by themselves;
// destroying closes every job's connection and waits for its thread, serving the
// dispatcher meanwhile, so the component outlives its jobs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/codepage/OrvCodePageData.h"
#include "platform/Component.h"
#include "printing/lpd/LpdFolders.h"
#include "printing/lpd/MaskParser.h"
#include "printing/lpd/OrvLPDQueues.h"
#include "printing/lpd/OrvLPDTypes.h"

namespace orv {

class CFechaLogg;
class CTcpServer;
class TOrvLPDJob;

// What a job takes from its server and queue when the queue accepts it.
struct LpdJobSettings {
    std::string spoolDir;  // ends with "/"
    std::string dataExtension;
    std::string controlExtension;
    bool enabled = true;
    bool ebcdic = true;
    bool printBanner = false;
    bool printDocument = true;
    TOrvLPDDelete deleteFileAfterPrint = ldClient;
    int columns = 0;   // page geometry of the queue's printer, for the SCS conversion
    int maxLines = 0;
    int lines = 0;
    bool useFormFeedChar = true;
    TranslationTable hostToDisplay{};
    std::uint64_t maxFileSize = 0;
    std::uint64_t maxControlFileSize = 0;
};

class TOrvLPD final : public Component {
public:
    // TOrvLpdNotifyWithCancel, TOrvLPDOnReceive and the plain notify type.
    using NotifyWithCancel = std::function<void(TOrvLPD& sender, bool& cancel)>;
    using ReceiveEvent =
        std::function<void(TOrvLPD& sender, const std::uint8_t* buffer, int bufferSize, bool isLastPacket)>;
    using NotifyEvent = std::function<void(TOrvLPD& sender)>;

    static constexpr int kDefaultPort = 515;
    static constexpr const char* kDefaultCodePage = "United States [CP037/2]";
    static constexpr const char* kDefaultExtension = ".LPD";
    static constexpr const char* kDefaultQueueName = "*";
    static constexpr int kDefaultIdleTimeoutMs = 60000;                      // a silent client is let go
    static constexpr std::uint64_t kDefaultMaxFileSize = 256ull << 20;       // a data file's count above it is refused
    static constexpr std::uint64_t kMaxControlFileSize = 1ull << 20;         // control files are a few lines
    static constexpr int kLogLevel = 9;                                      // the debug logs take everything
    static constexpr int kLineLevel = 5;                                     // every debug line
    static constexpr const char* kAboutLine = "Orvane LPD Control";

    explicit TOrvLPD(Component* owner = nullptr);
    ~TOrvLPD() override;

    bool Active() const { return m_active; }
    // True: listens on BindAddress:Port (eLPD naming the port and the reason when that
    // fails; the server stays inactive), prepares the debug logs, logs "LPD ACTIVE".
    // False: stops accepting, logs "LPD NOT ACTIVE", frees the logs. Equal: nothing.
    void SetActive(bool value);
    int Port() const { return m_port; }
    void SetPort(int value);
    // The port listened on while active (Port, or the one taken for Port 0); else 0.
    int BoundPort() const;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    const std::string& SpoolDir() const { return m_spoolDir; }
    // Folder check with a trailing "/", then handed to every queue.
    void SetSpoolDir(const std::string& folder);
    const std::string& DebugDir() const { return m_debugDir; }
    void SetDebugDir(const std::string& folder);
    bool Debug() const { return m_debug; }
    void SetDebug(bool value);
    bool Ebcdic() const { return m_ebcdic; }
    void SetEbcdic(bool value);
    bool PrintBanner() const { return m_printBanner; }
    void SetPrintBanner(bool value);
    bool PrintDocument() const { return m_printDocument; }
    void SetPrintDocument(bool value);
    TOrvLPDDelete DeleteFileAfterPrint() const { return m_deleteFileAfterPrint; }
    // Also sets it on every queue.
    void SetDeleteFileAfterPrint(TOrvLPDDelete value);
    bool UseFormFeedChar() const;
    // Allowed while active; the next job that sets up a conversion reads it.
    void SetUseFormFeedChar(bool value);
    const std::string& CodePage() const { return m_codePage; }
    // A plain number n is stored as "CP%.3d". Loads the page into this server's tables and
    // the process-wide ones (the log dumps read those), and clears ConversionTable.
    virtual void SetCodePage(const std::string& name);
    const std::string& ConversionTable() const { return m_conversionTable; }
    // Stores the name and loads the INI table file when it exists.
    virtual void SetConversionTable(const std::string& name);
    const std::string& DataFileExtension() const { return m_dataExtension; }
    const std::string& ControlFileExtension() const { return m_controlExtension; }

    // Not in the settings file: who may connect, where the listener binds, how long a silent
    // client is kept, how large a data file may be.
    const std::string& BindAddress() const { return m_bindAddress; }
    void SetBindAddress(const std::string& address);  // an IPv4 address; empty or "0.0.0.0" is any
    const std::vector<std::string>& AllowedHosts() const { return m_allowedHosts; }
    // IPv4 addresses and networks ("10.0.0.0/8"); std::invalid_argument for anything else.
    void SetAllowedHosts(std::vector<std::string> hosts);
    int IdleTimeout() const { return m_idleTimeoutMs; }
    void SetIdleTimeout(int milliseconds);
    std::uint64_t MaxFileSize() const { return m_maxFileSize; }
    void SetMaxFileSize(std::uint64_t bytes);
    // Asked before a missing folder is made (main thread); none means yes.
    const LpdFolderPrompt& FolderPrompt() const { return m_folderPrompt; }
    void SetFolderPrompt(LpdFolderPrompt prompt) { m_folderPrompt = std::move(prompt); }

    // The about box, through the plugged prompter (printing shows no window of its own);
    // without one, a level-1 log line as the component library's other boxes.
    void About() const;

    TOrvLPDQueues& Queues() { return m_queues; }
    // Appends a queue named name, with no duplicate check.
    void CreateQueue(const std::string& name);
    // Index 0: eLPD kLpdDefaultQueue; outside the list: nothing; a queue with connected
    // jobs goes only with force.
    void DeleteQueue(int index, bool force);
    // Queue 0, made as "*" first when there is none.
    TOrvLPDQueue& DefaultQueue();
    std::string QueueName();
    void SetQueueName(const std::string& name);
    // False when there is no default queue and none can be made.
    bool QueueEnabled();
    void SetQueueEnabled(bool value);
    TOrvPrinter& QueuePrinter();
    // The queue whose job raises an event now, else null.
    TOrvLPDQueue* CurrentQueue() const;

    // The settings file. LoadFromFile does nothing when the file is missing; a file not
    // read whole raises EReadError and changes nothing. SaveToFile replaces the file whole.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The settings file's bytes, and reading them (the same rules).
    std::vector<std::uint8_t> SaveToBytes();
    void LoadFromBytes(std::span<const std::uint8_t> bytes);

    // Published events.
    NotifyWithCancel OnConnect, OnStartDataFile, OnStartControlFile, OnPrintDocument, OnPrintBanner;
    ReceiveEvent OnReceiveDataFile, OnReceiveControlFile;
    NotifyEvent OnDisconnect, OnEndDataFile, OnEndControlFile;

    // ---- For the server's own job threads ----
    // Refuses while active, then runs change under the settings lock.
    template <class F>
    void Change(F&& change) {
        if (m_active) throw eLPD(kLpdRunning);
        std::scoped_lock guard(m_settingsLock);
        change();
    }
    // The best queue for a requested name, or null.
    std::shared_ptr<TOrvLPDQueue> ChooseQueue(const std::string& name);
    LpdJobSettings JobSettings(TOrvLPDQueue& queue);
    // One debug line or dump; nothing unless active with Debug on.
    void Log(std::string_view text);
    void Dump(std::string_view title, std::span<const std::uint8_t> bytes, bool ebcdic = false);
    // Whether the debug logs are open, so that a line nobody writes is not made.
    bool Logging() const { return m_logging; }
    // Held from setting the current queue and job to clearing them.
    std::mutex& EventLock() { return m_eventLock; }
    void SetCurrentQueue(TOrvLPDQueue* queue);
    // Jobs running now (connected or still ending).
    std::size_t JobCount();

private:
    struct JobSlot;
    void ClientConnect(int socket, std::uint32_t peer);
    bool Allowed(std::uint32_t peer) const;
    void ReapJobs(bool all);
    void OpenLogs();
    void CloseLogs();

    std::unique_ptr<CTcpServer> m_listener;
    bool m_active = false;
    std::string m_dataExtension = kDefaultExtension;
    std::string m_controlExtension = kDefaultExtension;
    std::atomic<TOrvLPDQueue*> m_currentQueue{nullptr};
    std::mutex m_logLock;
    TMaskParser m_maskParser;
    std::unique_ptr<CFechaLogg> m_textLog;  // guarded by m_logLock
    std::unique_ptr<CFechaLogg> m_dumpLog;  // guarded by m_logLock
    std::atomic<bool> m_logging{false};

    std::recursive_mutex m_settingsLock;  // job threads read, the main thread writes
    std::mutex m_eventLock;
    int m_port = kDefaultPort;
    bool m_enabled = true;
    std::string m_spoolDir = "./";
    std::string m_debugDir = ".";  // as its setter stores it: no trailing "/"
    bool m_debug = false;
    bool m_ebcdic = true;
    bool m_printBanner = false;
    bool m_printDocument = true;
    TOrvLPDDelete m_deleteFileAfterPrint = ldClient;
    std::atomic<bool> m_useFormFeedChar{true};
    std::string m_codePage;
    std::string m_conversionTable;
    TranslationTable m_hostToDisplay{};
    TranslationTable m_displayToHost{};
    std::string m_bindAddress;
    std::vector<std::string> m_allowedHosts{"127.0.0.0/8"};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_allowedNets;  // address, mask (host order)
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    std::uint64_t m_maxFileSize = kDefaultMaxFileSize;
    LpdFolderPrompt m_folderPrompt;
    TOrvLPDQueues m_queues;

    std::mutex m_jobsLock;
    std::vector<std::unique_ptr<JobSlot>> m_jobs;  // guarded by m_jobsLock
};

}  // namespace orv
