#include "printing/lpd/OrvLPD.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "engine/codepage/OrvTables.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Prompter.h"
#include "platform/Thread.h"
#include "printing/lpd/LpdTcpServer.h"
#include "printing/lpd/OrvLPDJob.h"

namespace orv {

struct TOrvLPD::JobSlot {
    int socket = -1;
    std::shared_ptr<TOrvLPDJob> job;
    std::unique_ptr<Thread> thread;
    std::atomic<bool> done{false};

    ~JobSlot() {
        thread.reset();
        if (socket >= 0) ::close(socket);
    }
};

namespace {

// "a.b.c.d" or "a.b.c.d/n" as an address and mask in host order.
std::pair<std::uint32_t, std::uint32_t> ParseNetwork(const std::string& text) {
    const auto slash = text.find('/');
    const std::string address = text.substr(0, slash);
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) throw std::invalid_argument("not an IPv4 address: " + text);
    int bits = 32;
    if (slash != std::string::npos) {
        const char* first = text.data() + slash + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, bits);
        if (error != std::errc{} || end != last || first == last || bits < 0 || bits > 32) {
            throw std::invalid_argument("not an IPv4 network: " + text);
        }
    }
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return {ntohl(parsed.s_addr) & mask, mask};
}

}  // namespace

TOrvLPD::TOrvLPD(Component* owner) : Component(owner), m_queues(*this) {
    SetAllowedHosts(m_allowedHosts);
    SetCodePage(kDefaultCodePage);
}

TOrvLPD::~TOrvLPD() {
    BeginDestroy();
    m_listener.reset();
    m_active = false;
    {
        std::scoped_lock guard(m_jobsLock);
        for (auto& slot : m_jobs) {
            slot->job->Stop();
            ::shutdown(slot->socket, SHUT_RDWR);
        }
    }
    ReapJobs(true);
    CloseLogs();
}

// ---- Activation ----

void TOrvLPD::SetActive(bool value) {
    if (value == m_active) return;
    if (value) {
        m_listener = std::make_unique<CTcpServer>(m_bindAddress, m_port,
                                                  [this](int socket, std::uint32_t peer) { ClientConnect(socket, peer); });
        m_active = true;
        OpenLogs();
        Log("LPD ACTIVE");
        return;
    }
    m_listener.reset();
    m_active = false;
    ReapJobs(false);
    Log("LPD NOT ACTIVE");
    CloseLogs();
}

int TOrvLPD::BoundPort() const { return m_listener ? m_listener->BoundPort() : 0; }

void TOrvLPD::OpenLogs() {
    if (!m_debug) return;
    const std::string folder = LpdDebugFolder(m_debugDir);
    std::scoped_lock guard(m_logLock);
    m_textLog = std::make_unique<CFechaLogg>(kLogLevel, "LOG", "LPD_", folder);
    m_dumpLog = std::make_unique<CFechaLogg>(kLogLevel, "DMP", "LPD_", folder);
    m_logging = true;
}

void TOrvLPD::CloseLogs() {
    std::scoped_lock guard(m_logLock);
    m_logging = false;
    m_textLog.reset();
    m_dumpLog.reset();
}

void TOrvLPD::Log(std::string_view text) {
    std::scoped_lock guard(m_logLock);
    if (m_textLog) m_textLog->LogTime(kLineLevel, text);
}

void TOrvLPD::Dump(std::string_view title, std::span<const std::uint8_t> bytes, bool ebcdic) {
    std::scoped_lock guard(m_logLock);
    if (m_dumpLog) m_dumpLog->WriteDump(kLineLevel, title, ebcdic, bytes);
}

// ---- Connections ----

bool TOrvLPD::Allowed(std::uint32_t peer) const {
    for (const auto& [address, mask] : m_allowedNets) {
        if ((peer & mask) == address) return true;
    }
    return false;
}

void TOrvLPD::ClientConnect(int socket, std::uint32_t peer) {
    ReapJobs(false);
    if (!Allowed(peer)) {
        in_addr address{htonl(peer)};
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        Log(std::string("ClientConnect - Host not allowed: ") + text);
        ::close(socket);
        return;
    }
    if (!m_enabled) {
        Log("ClientConnect - LPD doesn't accept jobs");
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return;
    }
    auto slot = std::make_unique<JobSlot>();
    slot->socket = socket;
    slot->job = std::make_shared<TOrvLPDJob>(*this, [socket](std::uint8_t byte) {
        return ::send(socket, &byte, 1, MSG_NOSIGNAL) == 1;
    });
    Log("ClientConnect - Client Connect");
    Dump("START DUMP", {});
    JobSlot* raw = slot.get();
    std::scoped_lock guard(m_jobsLock);
    m_jobs.push_back(std::move(slot));
    raw->thread = std::make_unique<Thread>([raw] {
        raw->job->Execute(raw->socket);
        raw->done = true;
    });
}

void TOrvLPD::ReapJobs(bool all) {
    std::vector<std::unique_ptr<JobSlot>> finished;
    {
        std::scoped_lock guard(m_jobsLock);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the list lock: a job that ends still reaches the list.
    finished.clear();
}

std::size_t TOrvLPD::JobCount() {
    std::scoped_lock guard(m_jobsLock);
    std::size_t running = 0;
    for (const auto& slot : m_jobs) running += slot->done ? 0 : 1;
    return running;
}

// ---- Settings ----

void TOrvLPD::SetPort(int value) {
    Change([&] { m_port = value; });
}

void TOrvLPD::SetEnabled(bool value) {
    Change([&] { m_enabled = value; });
}

void TOrvLPD::SetSpoolDir(const std::string& folder) {
    const std::string text = LpdSpoolFolder(folder);
    Change([] {});
    if (!LpdEnsureFolder(text, m_folderPrompt)) return;
    Change([&] { m_spoolDir = text; });
    for (std::size_t i = 0; i < m_queues.Count(); ++i) m_queues.Items(i).SetSpoolDir(text);
}

void TOrvLPD::SetDebugDir(const std::string& folder) {
    const std::string text = LpdDebugFolder(folder);
    Change([] {});
    if (!LpdEnsureFolder(text, m_folderPrompt)) return;
    Change([&] { m_debugDir = text; });
}

void TOrvLPD::SetDebug(bool value) {
    Change([&] { m_debug = value; });
}

void TOrvLPD::SetEbcdic(bool value) {
    Change([&] { m_ebcdic = value; });
}

void TOrvLPD::SetPrintBanner(bool value) {
    Change([&] { m_printBanner = value; });
}

void TOrvLPD::SetPrintDocument(bool value) {
    Change([&] { m_printDocument = value; });
}

void TOrvLPD::SetDeleteFileAfterPrint(TOrvLPDDelete value) {
    Change([&] { m_deleteFileAfterPrint = value; });
    for (std::size_t i = 0; i < m_queues.Count(); ++i) m_queues.Items(i).SetDeleteFileAfterPrint(value);
}

bool TOrvLPD::UseFormFeedChar() const { return m_useFormFeedChar; }

void TOrvLPD::SetUseFormFeedChar(bool value) { m_useFormFeedChar = value; }

void TOrvLPD::SetCodePage(const std::string& name) {
    Change([&] {
        std::string stored = name;
        int number = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
        if (!name.empty() && error == std::errc{} && end == name.data() + name.size()) {
            char text[16];
            std::snprintf(text, sizeof text, "CP%.3d", number);
            stored = text;
        }
        m_codePage = stored;
        if (LoadCodePage(m_codePage, m_displayToHost, m_hostToDisplay)) {
            SetProcessHostToDisplay(m_hostToDisplay);
            SetProcessDisplayToHost(m_displayToHost);
        }
        m_conversionTable.clear();
    });
}

void TOrvLPD::SetConversionTable(const std::string& name) {
    Change([&] {
        m_conversionTable = name;
        if (LoadCodePageFile(name, m_displayToHost, m_hostToDisplay)) {
            SetProcessHostToDisplay(m_hostToDisplay);
            SetProcessDisplayToHost(m_displayToHost);
        }
    });
}

void TOrvLPD::SetBindAddress(const std::string& address) {
    Change([&] { m_bindAddress = address == "0.0.0.0" ? std::string() : address; });
}

void TOrvLPD::SetAllowedHosts(std::vector<std::string> hosts) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nets;
    for (const auto& host : hosts) nets.push_back(ParseNetwork(host));
    Change([&] {
        m_allowedHosts = std::move(hosts);
        m_allowedNets = std::move(nets);
    });
}

void TOrvLPD::SetIdleTimeout(int milliseconds) {
    Change([&] { m_idleTimeoutMs = milliseconds; });
}

void TOrvLPD::SetMaxFileSize(std::uint64_t bytes) {
    Change([&] { m_maxFileSize = bytes; });
}

// ---- Queues ----

void TOrvLPD::About() const {
    if (Prompter* prompter = CurrentPrompter()) {
        prompter->ShowAbout(kAboutLine);
        return;
    }
    LogText(1, std::string("About: ") + kAboutLine);
}

void TOrvLPD::CreateQueue(const std::string& name) {
    Change([&] {
        auto& queue = m_queues.Add();
        try {
            queue.StoreName(name);
        } catch (...) {
            m_queues.Delete(m_queues.Count() - 1);
            throw;
        }
    });
}

void TOrvLPD::DeleteQueue(int index, bool force) {
    Change([&] {
        if (index == 0) throw eLPD(kLpdDefaultQueue);
        if (index < 0 || static_cast<std::size_t>(index) >= m_queues.Count()) return;
        auto& queue = m_queues.Items(static_cast<std::size_t>(index));
        if (force || queue.Jobs().Count() == 0) m_queues.Delete(static_cast<std::size_t>(index));
    });
}

TOrvLPDQueue& TOrvLPD::DefaultQueue() {
    if (m_queues.Count() == 0) CreateQueue(kDefaultQueueName);
    return m_queues.Items(0);
}

std::string TOrvLPD::QueueName() { return DefaultQueue().Name(); }

void TOrvLPD::SetQueueName(const std::string& name) { DefaultQueue().SetName(name); }

bool TOrvLPD::QueueEnabled() {
    try {
        return DefaultQueue().Enabled();
    } catch (const eLPD&) {
        return false;
    }
}

void TOrvLPD::SetQueueEnabled(bool value) { DefaultQueue().SetEnabled(value); }

TOrvPrinter& TOrvLPD::QueuePrinter() { return DefaultQueue().Printer(); }

TOrvLPDQueue* TOrvLPD::CurrentQueue() const { return m_currentQueue.load(); }

void TOrvLPD::SetCurrentQueue(TOrvLPDQueue* queue) { m_currentQueue = queue; }

std::shared_ptr<TOrvLPDQueue> TOrvLPD::ChooseQueue(const std::string& name) {
    std::scoped_lock guard(m_settingsLock);
    std::shared_ptr<TOrvLPDQueue> best;
    int bestScore = -1;
    for (std::size_t i = 0; i < m_queues.Count(); ++i) {
        const int score = m_maskParser.Score(m_queues.Items(i).Name(), name);
        if (score > bestScore) {
            bestScore = score;
            best = m_queues.Shared(i);
        }
    }
    return best;
}

LpdJobSettings TOrvLPD::JobSettings(TOrvLPDQueue& queue) {
    std::scoped_lock guard(m_settingsLock);
    LpdJobSettings settings;
    settings.spoolDir = queue.SpoolDir();
    settings.dataExtension = m_dataExtension;
    settings.controlExtension = m_controlExtension;
    settings.enabled = queue.Enabled();
    settings.ebcdic = queue.Ebcdic();
    settings.printBanner = queue.PrintBanner();
    settings.printDocument = queue.PrintDocument();
    settings.deleteFileAfterPrint = queue.DeleteFileAfterPrint();
    auto& printer = queue.Printer();
    settings.columns = printer.Columns();
    settings.maxLines = printer.MaxLines();
    settings.lines = printer.Lines();
    settings.useFormFeedChar = m_useFormFeedChar;
    settings.hostToDisplay = m_hostToDisplay;
    settings.maxFileSize = m_maxFileSize;
    settings.maxControlFileSize = kMaxControlFileSize;
    return settings;
}

}  // namespace orv
