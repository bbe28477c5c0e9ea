#include "printing/CupsSpooler.h"

#include <cups/cups.h>

#include "platform/LoadedLibrary.h"

#include <algorithm>
#include <cctype>

namespace orv {

namespace {

bool ContainsNoCase(std::string_view text, std::string_view word) {
    const auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// libcups, loaded with the first spooler call: a program that never prints does not load it
// and its libraries (GnuTLS, Avahi, Kerberos ...). Without it there are no queues.
struct CupsApi {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
    decltype(&httpConnect2) connect2 = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsCancelJob2) cancelJob2 = nullptr;
    bool loaded = false;
};

const CupsApi& Cups() {
    static const CupsApi api = [] {
        CupsApi api;
        LoadedLibrary library("libcups.so.2");
        library.Find({
            {"cupsGetDests2", api.getDests2},
            {"cupsFreeDests", api.freeDests},
            {"cupsGetNamedDest", api.getNamedDest},
            {"cupsGetOption", api.getOption},
            {"cupsPrintFile2", api.printFile2},
            {"httpConnect2", api.connect2},
            {"cupsServer", api.server},
            {"ippPort", api.port},
            {"cupsEncryption", api.encryption},
            {"cupsCreateJob", api.createJob},
            {"cupsStartDocument", api.startDocument},
            {"cupsWriteRequestData", api.writeRequestData},
            {"cupsFinishDocument", api.finishDocument},
            {"httpClose", api.close},
            {"cupsCancelJob2", api.cancelJob2},
        });
        api.loaded = library.Complete();
        return api;
    }();
    return api;
}

}  // namespace

namespace {

struct QueueList {
    std::vector<std::string> names;  // the default queue first
    bool withDefault = false;
};

QueueList ListQueues() {
    if (!Cups().loaded) return {};
    cups_dest_t* dests = nullptr;
    const int count = Cups().getDests2(CUPS_HTTP_DEFAULT, &dests);
    QueueList list;
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance != nullptr) continue;
        const std::string name = dests[i].name;
        if (dests[i].is_default) {
            list.names.insert(list.names.begin(), name);
            list.withDefault = true;
        } else {
            list.names.push_back(name);
        }
    }
    Cups().freeDests(count, dests);
    return list;
}

}  // namespace

std::vector<std::string> CupsQueues() { return ListQueues().names; }

std::string CupsDefaultQueue() {
    QueueList list = ListQueues();
    return list.withDefault ? std::move(list.names.front()) : std::string();
}

bool CupsQueueTakesPostScript(const std::string& queue) {
    if (!Cups().loaded) return false;
    cups_dest_t* dest = Cups().getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (dest == nullptr) return false;
    const char* model = Cups().getOption("printer-make-and-model", dest->num_options, dest->options);
    const bool postScript = model != nullptr && ContainsNoCase(model, "postscript");
    Cups().freeDests(1, dest);
    return postScript;
}

std::string CupsQueueDefaultMedia(const std::string& queue) {
    if (!Cups().loaded) return {};
    cups_dest_t* dest = Cups().getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (dest == nullptr) return {};
    const char* media = Cups().getOption("media", dest->num_options, dest->options);
    if (media == nullptr) media = Cups().getOption("media-default", dest->num_options, dest->options);
    std::string name = media != nullptr ? media : "";
    Cups().freeDests(1, dest);
    return name;
}

bool CupsPrintFile(const std::string& queue, const std::string& path, const std::string& title) {
    if (!Cups().loaded) return false;
    return Cups().printFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(), 0, nullptr) > 0;
}

struct CupsRawJob::Connection {
    http_t* http = nullptr;
};

CupsRawJob::CupsRawJob() : m_connection(std::make_unique<Connection>()) {}

CupsRawJob::~CupsRawJob() { Abort(); }

bool CupsRawJob::Begin(const std::string& queue, const std::string& title) {
    Abort();
    if (!Cups().loaded) return false;
    const CupsApi& cups = Cups();
    m_connection->http = cups.connect2(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, 30000,
                                           nullptr);
    if (m_connection->http == nullptr) return false;
    m_queue = queue;
    m_failed = false;
    m_jobId = Cups().createJob(m_connection->http, queue.c_str(), title.c_str(), 0, nullptr);
    if (m_jobId <= 0 || Cups().startDocument(m_connection->http, queue.c_str(), m_jobId, title.c_str(), CUPS_FORMAT_RAW,
                                          1) != HTTP_STATUS_CONTINUE) {
        Abort();
        return false;
    }
    return true;
}

bool CupsRawJob::Write(std::span<const std::uint8_t> bytes) {
    if (!Open()) return false;
    if (Cups().writeRequestData(m_connection->http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
        HTTP_STATUS_CONTINUE) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CupsRawJob::End() {
    if (!Open()) return false;
    const bool taken = Cups().finishDocument(m_connection->http, m_queue.c_str()) == IPP_STATUS_OK && !m_failed;
    m_jobId = 0;
    Cups().close(m_connection->http);
    m_connection->http = nullptr;
    return taken;
}

void CupsRawJob::Abort() {
    if (m_connection->http == nullptr) return;
    // The job's own connection is in the middle of its document; the cancel goes on another.
    Cups().close(m_connection->http);
    m_connection->http = nullptr;
    if (m_jobId > 0) Cups().cancelJob2(CUPS_HTTP_DEFAULT, m_queue.c_str(), m_jobId, 0);
    m_jobId = 0;
}

}  // namespace orv
