#include "automation/TraceServer.h"

#include "automation/TraceServerThread.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/Variant.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Filer.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ModuleInfo.h"
#include "platform/Thread.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orv {

namespace {

constexpr int kBacklog = 16;
constexpr std::size_t kStackBytes = 256 * 1024;

// The bound and listening socket of address:port; -1 when either fails.
int Listen(int fd, const std::string& address, std::int32_t port) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    const bool ok = found->ai_family == AF_INET && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
                    ::listen(fd, kBacklog) == 0;
    ::freeaddrinfo(found);
    return ok ? fd : -1;
}

}  // namespace

std::string TraceServerAddressSetting(const std::string& iniPath, const std::string& section) {
    const auto ini = IniFile::Load(iniPath);
    const std::string value = ini ? ini->ReadString(section, "TraceServerAddress", "") : std::string();
    return value.empty() ? kDefaultTraceServerAddress : value;
}

std::string TraceServerAddressSetting() {
    return TraceServerAddressSetting(ModuleInfo::ModuleFolder() + "Telnet.ini", ModuleInfo::ModuleBaseName());
}

TTraceServer::TTraceServer(std::int32_t port, std::string address) : m_port(port), m_address(std::move(address)) {}

TTraceServer::~TTraceServer() {
    CloseSocket();
    ClearTraces();
}

void TTraceServer::CreateSocket() {
    if (m_socket >= 0) return;
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return;
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

void TTraceServer::SetActive(bool value) {
    if (!value) {
        CloseSocket();
        ClearTraces();
        return;
    }
    if (m_listening) return;
    CreateSocket();
    if (m_socket < 0 || Listen(m_socket, m_address, Port()) < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        CloseSocket();
        throw EOrvException(Format("Can't start trace server. Port %d is busy.", static_cast<int>(Port())));
    }
    m_listening = true;
    m_acceptThread = std::make_unique<Thread>([this] { AcceptLoop(); }, kStackBytes);
}

void TTraceServer::CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void TTraceServer::CloseSocket() {
    m_listening = false;
    if (m_wake[1] >= 0) {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
    }
    m_acceptThread.reset();
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
    CloseFd(m_socket);
    std::vector<std::unique_ptr<TTraceServerThread>> clients;
    {
        std::scoped_lock lock(m_clientsLock);
        clients.swap(m_clients);
    }
    for (auto& client : clients) client->Stop();
    clients.clear();  // joins
}

void TTraceServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents != 0 || !m_listening) return;
        if (fds[0].revents & POLLIN) Accept();
    }
}

void TTraceServer::Accept() {
    const int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ReapFinished();
    std::scoped_lock lock(m_clientsLock);
    if (m_clients.size() >= kMaxTraceClients) {
        ::close(fd);
        LogText(1, Format("Trace server: a client refused, %d clients are served already", kMaxTraceClients));
        return;
    }
    m_clients.push_back(std::make_unique<TTraceServerThread>(fd, *this));
}

void TTraceServer::ReapFinished() {
    std::vector<std::unique_ptr<TTraceServerThread>> finished;
    {
        std::scoped_lock lock(m_clientsLock);
        const auto done = std::stable_partition(m_clients.begin(), m_clients.end(),
                                                [](const auto& client) { return !client->Finished(); });
        std::move(done, m_clients.end(), std::back_inserter(finished));
        m_clients.erase(done, m_clients.end());
    }
    finished.clear();  // joins outside the lock
}

void TTraceServer::ClearTraces() {
    std::vector<std::shared_ptr<TTraceInfo>> dropped;
    {
        std::scoped_lock lock(m_listLock);
        dropped.swap(m_traces);
    }
    // Released here, outside the lock: a release may delete the file.
}

void TTraceServer::AddTrace(std::shared_ptr<TTraceInfo> trace) {
    trace->MarkListed();
    std::scoped_lock lock(m_listLock);
    m_traces.push_back(std::move(trace));
}

std::vector<std::uint8_t> TTraceServer::WriteTraceList() {
    FilerWriter writer(FilerStringMode::Bytes);
    writer.WriteListBegin();
    std::scoped_lock lock(m_listLock);
    for (const auto& trace : m_traces) {
        const TraceTimeStamp end = trace->End();
        writer.WriteInteger(trace->Start().date);
        writer.WriteInteger(trace->Start().time);
        writer.WriteString(trace->TraceName());
        writer.WriteInteger(end.date);
        writer.WriteInteger(end.time);
    }
    writer.WriteListEnd();
    return writer.Take();
}

std::shared_ptr<TTraceInfo> TTraceServer::FindTrace(std::string_view name) {
    std::scoped_lock lock(m_listLock);
    for (const auto& trace : m_traces) {
        if (EqualsIgnoringCase(trace->TraceName(), name)) return trace;
    }
    return nullptr;
}

std::size_t TTraceServer::ClientCount() {
    ReapFinished();
    std::scoped_lock lock(m_clientsLock);
    return m_clients.size();
}

std::size_t TTraceServer::TraceCount() {
    std::scoped_lock lock(m_listLock);
    return m_traces.size();
}

}  // namespace orv
