// orv_session_scale: what one idle 3270 session costs when a process holds many.
//
// Makes N sessions, connects them all to a loopback host and reports the resident memory
// and the threads each idle session adds, the time the caller's thread spends making one
// (wall time, which on a shared core includes what the readers and the host take meanwhile;
// and apart, that thread's own CPU time and page faults), and the time until every session
// shows the host's screen.
//
// The host runs in a child forked before any thread exists: both ends of 10,000
// connections would not fit one process's descriptor limit. It accepts every client, offers
// plain TN3270 (TERMINAL-TYPE, END-OF-RECORD, BINARY) and sends one formatted screen at once,
// then reads and drops whatever the client sends. It ends when the parent closes its pipe.
//
//   orv_session_scale [--sessions N] [--model 2|3|4|5] [--limit-s S]
//
// Exit status 1 when a session does not show the screen within the limit.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kMarker = "SESSION SCALE READY";

struct Options {
    int sessions = 10000;
    int model = 2;
    int limitSeconds = 60;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return false;
        const int value = std::atoi(argv[++i]);
        if (arg == "--sessions" && value > 0) {
            options.sessions = value;
        } else if (arg == "--model" && value >= 2 && value <= 5) {
            options.model = value;
        } else if (arg == "--limit-s" && value > 0) {
            options.limitSeconds = value;
        } else {
            return false;
        }
    }
    return true;
}

// ---- The host (child process) ----

std::uint8_t Ebcdic(char c) {
    if (c >= 'A' && c <= 'I') return static_cast<std::uint8_t>(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return static_cast<std::uint8_t>(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return static_cast<std::uint8_t>(0xE2 + (c - 'S'));
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0xF0 + (c - '0'));
    return 0x40;
}

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) {
    for (const char c : text) out.push_back(Ebcdic(c));
}

// The offer, then an Erase/Write screen: the marker in a protected field on row 1, an input
// field on row 2 with the cursor in it. Framed: no 0xFF in the record, IAC EOR after it.
std::vector<std::uint8_t> HostGreeting() {
    std::vector<std::uint8_t> wire = {0xFF, 0xFD, 0x18,                    // DO TERMINAL-TYPE
                                      0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0,  // SB TERMINAL-TYPE SEND SE
                                      0xFF, 0xFD, 0x19, 0xFF, 0xFB, 0x19,  // DO EOR, WILL EOR
                                      0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00}; // DO BINARY, WILL BINARY
    wire.insert(wire.end(), {0xF5, 0xC3});        // Erase/Write, WCC: restore keyboard, reset MDT
    wire.insert(wire.end(), {0x11, 0x40, 0x40});  // SBA row 1 column 1
    wire.insert(wire.end(), {0x1D, 0x60});        // SF protected
    AppendText(wire, kMarker);
    wire.insert(wire.end(), {0x11, 0xC1, 0x50});  // SBA row 2 column 1 (address 80)
    wire.insert(wire.end(), {0x1D, 0x60});
    AppendText(wire, "USER");
    wire.insert(wire.end(), {0x1D, 0x40, 0x13});  // SF unprotected, IC
    wire.insert(wire.end(), 8, 0x00);
    wire.insert(wire.end(), {0x1D, 0x60});
    wire.insert(wire.end(), {0xFF, 0xEF});  // IAC EOR
    return wire;
}

void SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // a greeting fits the socket buffer; a failing client is dropped
        sent += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void RunHost(int listenFd, int quitFd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::vector<std::uint8_t> greeting = HostGreeting();
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listenFd;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, listenFd, &event);
    event.data.fd = quitFd;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, quitFd, &event);
    std::vector<epoll_event> ready(256);
    std::vector<std::uint8_t> sink(4096);
    for (;;) {
        const int count = ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            if (fd == quitFd) ::_exit(0);
            if (fd == listenFd) {
                for (;;) {
                    const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (client < 0) break;
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    SendAll(client, greeting);
                    epoll_event clientEvent{};
                    clientEvent.events = EPOLLIN;
                    clientEvent.data.fd = client;
                    ::epoll_ctl(poller, EPOLL_CTL_ADD, client, &clientEvent);
                }
                continue;
            }
            const ssize_t n = ::recv(fd, sink.data(), sink.size(), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) ::close(fd);
        }
    }
}

// Listens on 127.0.0.1 (a free port) and forks the host; the port, or 0 on failure.
std::uint16_t StartHost(int& quitFd, pid_t& child) {
    const int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, SOMAXCONN) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return 0;
    child = ::fork();
    if (child < 0) return 0;
    if (child == 0) {
        ::close(pipeFds[1]);
        RunHost(listenFd, pipeFds[0]);
    }
    ::close(pipeFds[0]);
    ::close(listenFd);
    quitFd = pipeFds[1];
    return ntohs(address.sin_port);
}

// ---- Measuring ----

long StatusValue(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':') {
            return std::atol(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// CPU time and minor page faults of the calling thread, apart from the time other threads
// (readers, the host) take from it on a shared core.
struct ThreadUse {
    double cpuMs = 0;
    long faults = 0;

    static ThreadUse Now() {
        rusage use{};
        ::getrusage(RUSAGE_THREAD, &use);
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3;
        };
        return {ms(use.ru_utime) + ms(use.ru_stime), use.ru_minflt};
    }
    ThreadUse operator-(const ThreadUse& earlier) const { return {cpuMs - earlier.cpuMs, faults - earlier.faults}; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--sessions N] [--model 2|3|4|5] [--limit-s S]\n", argv[0]);
        return 2;
    }
    RaiseDescriptorLimit();
    int quitFd = -1;
    pid_t child = -1;
    const std::uint16_t port = StartHost(quitFd, child);
    if (port == 0) {
        std::perror("orv_session_scale: cannot start the host");
        return 1;
    }
    orv::Dispatcher::SetMainThread();
    const std::string terminalType = "IBM-3278-" + std::to_string(options.model) + "-E";

    // One session made beforehand, so that what the first session loads once for the whole
    // process is not counted per session.
    {
        auto warm = orv::TOrvComApi::Make<orv::TOrv3270E>();
        warm->SetTerminalTypeName(terminalType);
    }
    const long rssBefore = StatusValue("VmRSS");
    const long threadsBefore = StatusValue("Threads");

    std::atomic<int> shown{0};
    std::vector<std::unique_ptr<orv::TOrv3270E>> sessions;
    sessions.reserve(static_cast<std::size_t>(options.sessions));
    Clock::duration making{};
    const ThreadUse callerBefore = ThreadUse::Now();
    const auto start = Clock::now();
    for (int i = 0; i < options.sessions; ++i) {
        const auto before = Clock::now();
        auto session = orv::TOrvComApi::Make<orv::TOrv3270E>();
        session->SetTerminalTypeName(terminalType);
        session->SetHost("127.0.0.1");
        session->SetPort(port);
        session->OnScreenChange = [&shown, counted = false](orv::TOrvComApi& sender) mutable {
            if (counted || sender.GetRowText(1, false, false).find(kMarker) == std::string::npos) return;
            counted = true;
            ++shown;
        };
        session->Connect();
        making += Clock::now() - before;
        sessions.push_back(std::move(session));
    }
    const ThreadUse caller = ThreadUse::Now() - callerBefore;
    const auto deadline = start + std::chrono::seconds(options.limitSeconds);
    while (shown.load() < options.sessions && Clock::now() < deadline) {
        orv::Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto allShown = Clock::now();
    const int shownCount = shown.load();

    // Idle: let the keyboard-lock settling and the first keep-alive work end.
    for (int i = 0; i < 500; ++i) {
        orv::Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long rssAfter = StatusValue("VmRSS");
    const long threadsAfter = StatusValue("Threads");

    const auto closing = Clock::now();
    sessions.clear();
    const auto closed = Clock::now();
    ::close(quitFd);
    ::waitpid(child, nullptr, 0);

    const double n = options.sessions;
    std::printf("sessions                     %d (model %d)\n", options.sessions, options.model);
    std::printf("showing the screen           %d\n", shownCount);
    std::printf("RSS per idle session         %.1f KB\n", static_cast<double>(rssAfter - rssBefore) / n);
    std::printf("threads per session          %.2f\n", static_cast<double>(threadsAfter - threadsBefore) / n);
    std::printf("making a session (caller)    %.3f ms\n", Ms(making) / n);
    std::printf("  the caller's CPU in it     %.3f ms\n", caller.cpuMs / n);
    std::printf("  its page faults            %.1f\n", static_cast<double>(caller.faults) / n);
    std::printf("until all show the screen    %.0f ms\n", Ms(allShown - start));
    std::printf("closing all                  %.0f ms\n", Ms(closed - closing));
    if (shownCount < options.sessions) {
        std::fprintf(stderr, "orv_session_scale: %d of %d sessions did not show the screen within %d s\n",
                     options.sessions - shownCount, options.sessions, options.limitSeconds);
        return 1;
    }
    return 0;
}
