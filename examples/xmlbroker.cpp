// xmlbroker: a host session mirrored to a client program over TCP by an XML broker.
//
//   xmlbroker [--type 3270|5250] [--port N] [--record DIR] [--timeout MS] TARGET
//
// Connects a display session to TARGET (HOST[:PORT] or a connection string, as hostscreen
// takes it), listens on 127.0.0.1:N (0, the default, picks a free port) and prints
// "PORT n". One client connects. Every new screen, once the keyboard is free, goes to the
// client as the broker's OUTPUT document; every INPUT document the client sends is typed
// into the session and its key sent. A document travels as its length, 32 bits little-endian,
// followed by its bytes (the session's 8-bit text, no declaration).
//
// A document the broker cannot apply (broken XML, an OUTPUT document) is answered with
// "<ORVANE><error>reason</error></ORVANE>" and changes nothing; a length above 1 MiB ends the
// client's connection, since nothing after it can be framed. The program ends when the client
// or the host goes: status 0 when the client closed, 1 when the host or the connection
// failed, 2 for a usage error.
//
// --record DIR writes each screen sent into DIR as "001.xml", "002.xml" ... through the
// broker's SaveToFile, replacing files of those names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "automation/xml/OrvXmlBroker.h"
#include "examples/ExampleSession.h"
#include "examples/ProgramOptions.h"
#include "platform/Format.h"

namespace {

using namespace orv;
using namespace orv::examples;

constexpr int kDefaultTimeoutMs = 60000;
constexpr int kPollMs = 10;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::uint32_t kMaxDocumentBytes = 1u << 20;  // far above any screen; bounds what a client makes us hold

struct Options {
    std::string type = "3270";
    int port = 0;
    std::string recordDir;
    int timeoutMs = kDefaultTimeoutMs;
    std::string target;
};

const ProgramOptions kOptions{
    .name = "xmlbroker",
    .operands = "TARGET",
    .about = "Mirrors a host session to one client program over TCP as XML documents: prints \"PORT n\", sends\n"
             "each new screen as an OUTPUT document and types each INPUT document the client sends.",
    .options = {
        {"--type", "3270|5250", "the session's kind (3270)"},
        {"--port", "N", "the port on 127.0.0.1 the client connects to (0, the default, picks a free one)"},
        {"--record", "DIR", "writes each screen sent into DIR as 001.xml, 002.xml ..."},
        {"--timeout", "MS", "how long to wait for the connection and for the client (60000)"},
    },
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const CommandLine& line, Options& options) {
    for (const GivenOption& given : line.options) {
        const std::string& name = given.name;
        if (name == "--type") options.type = given.values.front();
        if (name == "--record") options.recordDir = given.values.front();
        if (name == "--port") {
            if (auto why = ReadNumber(given, 0, 65535, options.port)) return why;
        }
        if (name == "--timeout") {
            if (auto why = ReadNumber(given, 1, 3600000, options.timeoutMs)) return why;
        }
    }
    if (options.type != "3270" && options.type != "5250") return "--type takes 3270 or 5250, not \"" + options.type + "\"";
    if (line.operands.size() != 1) return std::string("name one TARGET");
    options.target = line.operands.front();
    return std::nullopt;
}

// A listening socket on 127.0.0.1:port; -1 when it cannot be made.
int Listen(int port, int& boundPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return fd;
}

// The client's socket, or -1 when none came in time.
int AcceptClient(int listener, int timeoutMs) {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, timeoutMs) <= 0) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool SendDocument(int fd, const std::string& document) {
    const auto size = static_cast<std::uint32_t>(document.size());
    std::string frame(kHeaderBytes, '\0');
    for (std::size_t i = 0; i < kHeaderBytes; ++i) frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    frame += document;
    return SendAll(fd, frame);
}

std::string ErrorDocument(std::string_view reason) {
    std::string text;
    for (const char c : reason) {
        if (c == '<') text += "&lt;";
        else if (c == '>') text += "&gt;";
        else if (c == '&') text += "&amp;";
        else text += c;
    }
    return "<ORVANE><error>" + text + "</error></ORVANE>";
}

enum class Framing { Waiting, Document, TooLong };

// Takes the first whole document off buffer.
Framing TakeDocument(std::string& buffer, std::string& document) {
    if (buffer.size() < kHeaderBytes) return Framing::Waiting;
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < kHeaderBytes; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    if (size > kMaxDocumentBytes) return Framing::TooLong;
    if (buffer.size() - kHeaderBytes < size) return Framing::Waiting;
    document = buffer.substr(kHeaderBytes, size);
    buffer.erase(0, kHeaderBytes + size);
    return Framing::Document;
}

class Mirror {
public:
    Mirror(TOrvTelnet& session, int client, const Options& options) : m_session(session), m_client(client), m_options(options) {
        m_broker.SetOrvCom(&session);
    }

    // Until the client or the host goes; the program's exit status.
    int Run() {
        for (;;) {
            if (!m_session.IsConnected()) {
                std::fprintf(stderr, "xmlbroker: the host ended the session\n");
                return 1;
            }
            if (!SendNewScreen()) return 0;
            pollfd readable{m_client, POLLIN, 0};
            if (::poll(&readable, 1, kPollMs) <= 0) continue;
            char block[4096];
            const ssize_t got = ::recv(m_client, block, sizeof block, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return 0;  // the client closed
            m_input.append(block, static_cast<std::size_t>(got));
            if (!ApplyDocuments()) return 0;
        }
    }

private:
    // Sends the screen when a new one has settled; false when the client is gone.
    bool SendNewScreen() {
        const std::int32_t counter = m_session.ScreenCounter();
        if (counter <= m_sent || m_session.GetIsLocked() || m_session.IsScreenEmpty()) return true;
        m_sent = counter;
        const std::string document = m_broker.GetXml();
        if (!m_options.recordDir.empty()) {
            m_broker.SaveToFile((std::filesystem::path(m_options.recordDir) / Format("%.3d.xml", ++m_recorded)).string());
        }
        return SendDocument(m_client, document);
    }

    // Applies every whole document received; false when the framing is lost or the client gone.
    bool ApplyDocuments() {
        std::string document;
        for (;;) {
            const Framing framing = TakeDocument(m_input, document);
            if (framing == Framing::Waiting) return true;
            if (framing == Framing::TooLong) {
                std::fprintf(stderr, "xmlbroker: a document longer than %u bytes; the client is dropped\n", kMaxDocumentBytes);
                return false;
            }
            try {
                m_broker.SetXml(document);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "xmlbroker: document not applied: %s\n", e.what());
                if (!SendDocument(m_client, ErrorDocument(e.what()))) return false;
            }
        }
    }

    TOrvTelnet& m_session;
    int m_client;
    const Options& m_options;
    TOrvXmlBroker m_broker;
    std::string m_input;
    std::int32_t m_sent = 0;
    int m_recorded = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    try {
        std::unique_ptr<TOrvProfiles> store;
        const std::unique_ptr<TOrvTelnet> session = OpenSession("xmlbroker", {{}, {}, options->type, options->target, {}}, store);
        if (!session) return RefuseTarget(kOptions, options->target);
        if (!options->recordDir.empty()) std::filesystem::create_directories(options->recordDir);
        int port = 0;
        const int listener = Listen(options->port, port);
        if (listener < 0) {
            std::fprintf(stderr, "xmlbroker: cannot listen on 127.0.0.1:%d\n", options->port);
            return 1;
        }
        std::printf("PORT %d\n", port);
        std::fflush(stdout);
        if (!session->ConnectAndWait(options->timeoutMs)) {
            const std::string text = session->LastErrMsg();
            std::fprintf(stderr, "xmlbroker: %s\n", text.empty() ? "the connection failed" : text.c_str());
            return 1;
        }
        const int client = AcceptClient(listener, options->timeoutMs);
        ::close(listener);
        if (client < 0) {
            std::fprintf(stderr, "xmlbroker: no client came in time\n");
            session->Disconnect();
            return 1;
        }
        const int status = Mirror(*session, client, *options).Run();
        ::close(client);
        session->Disconnect();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xmlbroker: %s\n", e.what());
        return 1;
    }
}
