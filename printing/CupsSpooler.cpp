#include "printing/CupsSpooler.h"

#include <cups/cups.h>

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

}  // namespace

namespace {

struct QueueList {
    std::vector<std::string> names;  // the default queue first
    bool withDefault = false;
};

QueueList ListQueues() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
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
    cupsFreeDests(count, dests);
    return list;
}

}  // namespace

std::vector<std::string> CupsQueues() { return ListQueues().names; }

std::string CupsDefaultQueue() {
    QueueList list = ListQueues();
    return list.withDefault ? std::move(list.names.front()) : std::string();
}

bool CupsQueueTakesPostScript(const std::string& queue) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (dest == nullptr) return false;
    const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    const bool postScript = model != nullptr && ContainsNoCase(model, "postscript");
    cupsFreeDests(1, dest);
    return postScript;
}

std::string CupsQueueDefaultMedia(const std::string& queue) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (dest == nullptr) return {};
    const char* media = cupsGetOption("media", dest->num_options, dest->options);
    if (media == nullptr) media = cupsGetOption("media-default", dest->num_options, dest->options);
    std::string name = media != nullptr ? media : "";
    cupsFreeDests(1, dest);
    return name;
}

bool CupsPrintFile(const std::string& queue, const std::string& path, const std::string& title) {
    return cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(), 0, nullptr) > 0;
}

struct CupsRawJob::Connection {
    http_t* http = nullptr;
};

CupsRawJob::CupsRawJob() : m_connection(std::make_unique<Connection>()) {}

CupsRawJob::~CupsRawJob() { Abort(); }

bool CupsRawJob::Begin(const std::string& queue, const std::string& title) {
    Abort();
    m_connection->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (m_connection->http == nullptr) return false;
    m_queue = queue;
    m_failed = false;
    m_jobId = cupsCreateJob(m_connection->http, queue.c_str(), title.c_str(), 0, nullptr);
    if (m_jobId <= 0 || cupsStartDocument(m_connection->http, queue.c_str(), m_jobId, title.c_str(), CUPS_FORMAT_RAW,
                                          1) != HTTP_STATUS_CONTINUE) {
        Abort();
        return false;
    }
    return true;
}

bool CupsRawJob::Write(std::span<const std::uint8_t> bytes) {
    if (!Open()) return false;
    if (cupsWriteRequestData(m_connection->http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
        HTTP_STATUS_CONTINUE) {
        m_failed = true;
        return false;
    }
    return true;
}

bool CupsRawJob::End() {
    if (!Open()) return false;
    const bool taken = cupsFinishDocument(m_connection->http, m_queue.c_str()) == IPP_STATUS_OK && !m_failed;
    m_jobId = 0;
    httpClose(m_connection->http);
    m_connection->http = nullptr;
    return taken;
}

void CupsRawJob::Abort() {
    if (m_connection->http == nullptr) return;
    // The job's own connection is in the middle of its document; the cancel goes on another.
    httpClose(m_connection->http);
    m_connection->http = nullptr;
    if (m_jobId > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.c_str(), m_jobId, 0);
    m_jobId = 0;
}

}  // namespace orv
