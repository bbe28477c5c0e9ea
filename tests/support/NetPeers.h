#pragma once

// Real network peers for the transport tests, each started by the test on 127.0.0.1 and a
// free port, each wait bounded: a TLS server (openssl s_server in its line-reversing echo
// mode), a test PKI made with the openssl command, the dante SOCKS 4/5 server, microsocks
// (SOCKS 5 with user name and password) and the SOCKS 4/4A stub socksstub.py. A peer that
// is missing makes its start fail, and with it the test; nothing is skipped.
//
// Header-only; needs ORV_SOURCE_DIR for the stub.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/net/OrvTransport.h"
#include "tests/support/ChildProcess.h"

#ifndef ORV_SOURCE_DIR
#error "NetPeers needs ORV_SOURCE_DIR to find socksstub.py"
#endif

namespace orv::peers {

using std::chrono::milliseconds;

// Generous for loaded CI machines; every wait below ends at its limit.
inline constexpr milliseconds kStartLimit{20000};
inline constexpr milliseconds kIoLimit{10000};

// A private folder, removed with everything in it.
class TempDir final {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-net-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        std::error_code error;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(std::string_view name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline bool WriteText(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A port nobody listens on right now (the kernel's pick for port 0).
inline std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Waits until 127.0.0.1:port accepts a connection.
inline bool WaitForListener(std::uint16_t port, milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return true;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
}

// The port from a line "<prefix><port>" or "<prefix><address>:<port>".
inline std::uint16_t PortFromLine(const std::optional<std::string>& line, std::string_view prefix) {
    if (!line || line->rfind(prefix, 0) != 0) return 0;
    const auto colon = line->rfind(':');
    const std::size_t start = colon == std::string::npos || colon < prefix.size() ? prefix.size() : colon + 1;
    unsigned value = 0;
    const char* last = line->data() + line->size();
    const auto [end, error] = std::from_chars(line->data() + start, last, value);
    return error == std::errc{} && end == last && value > 0 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

// Every byte of `text`, or false.
inline bool SendAll(OrvTransport& transport, std::string_view text) {
    return transport.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Reads until `count` bytes came, the connection ended or the limit passed.
inline std::string ReceiveCount(OrvTransport& transport, std::size_t count, milliseconds limit = kIoLimit) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t buffer[4096];
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (transport.Pending() == 0 && transport.Wait(true, 200) == TransportWait::Failed) break;
        const ReadResult result = transport.Read({buffer, std::min(sizeof buffer, count - got.size())});
        if (result.status == IoStatus::Ok) got.append(reinterpret_cast<const char*>(buffer), result.count);
        if (result.status == IoStatus::Closed || result.status == IoStatus::Error) break;
    }
    return got;
}

// Reads until the peer ends the connection (or the limit): what a Read reports then.
inline IoStatus ReceiveToEnd(OrvTransport& transport, milliseconds limit = kIoLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        if (transport.Wait(true, 200) == TransportWait::Failed) return IoStatus::Error;
        const ReadResult result = transport.Read(buffer);
        if (result.status == IoStatus::Closed || result.status == IoStatus::Error) return result.status;
    }
    return IoStatus::WouldBlock;
}

// A child whose start is checked: `error` tells why it did not come up.
struct Peer {
    std::unique_ptr<ChildProcess> process;
    std::uint16_t port = 0;
    std::string error;

    bool Started() const { return port != 0; }
    std::string Report() const {
        std::string text = error;
        if (process) text += "\n" + process->Describe() + "\n" + process->Output() + process->Errors();
        return text;
    }
};

// The line-reversing TLS echo: each line sent comes back reversed. Serves one client.
// `extra` adds s_server options (client certificate demand, protocol versions).
inline Peer StartTlsServer(const std::string& cert, const std::string& key, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key,
                                  "-naccept", "1", "-rev"};
    args.insert(args.end(), extra.begin(), extra.end());
    Peer peer;
    peer.process = std::make_unique<ChildProcess>(args);
    for (int i = 0; i < 8 && peer.port == 0; ++i) {
        const auto line = peer.process->ReadLine(kStartLimit);
        if (!line) break;
        peer.port = PortFromLine(line, "ACCEPT ");
    }
    if (peer.port == 0) peer.error = "openssl s_server did not start";
    return peer;
}

// danted on a free port with SOCKS 4 and 5, no authentication, for 127.0.0.0/8. It forks
// helpers, so it is asked to stop (SIGTERM to the pid it writes) rather than killed.
class Danted final {
public:
    explicit Danted(const TempDir& dir) {
        m_pidFile = dir.File("danted.pid");
        const std::uint16_t port = FreePort();
        const std::string conf = dir.File("danted.conf");
        WriteText(conf, "logoutput: stderr\n"
                        "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
                        "external: 127.0.0.1\n"
                        "socksmethod: none\n"
                        "clientmethod: none\n"
                        "user.privileged: root\n"
                        "user.unprivileged: root\n"
                        "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
        m_peer.process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"danted", "-f", conf, "-N", "1", "-p", m_pidFile});
        if (port != 0 && m_peer.process->Started() && WaitForListener(port, kStartLimit))
            m_peer.port = port;
        else
            m_peer.error = "danted did not start";
    }
    ~Danted() {
        std::ifstream in(m_pidFile);
        pid_t pid = 0;
        if (in >> pid && pid > 0) ::kill(pid, SIGTERM);
        if (m_peer.process) m_peer.process->Wait(kStartLimit);
    }
    Danted(const Danted&) = delete;
    Danted& operator=(const Danted&) = delete;
    const Peer& Get() const { return m_peer; }

private:
    Peer m_peer;
    std::string m_pidFile;
};

// microsocks on a free port; with a user, SOCKS 5 user name and password are required.
inline Peer StartMicrosocks(const std::string& user = {}, const std::string& password = {}) {
    Peer peer;
    const std::uint16_t port = FreePort();
    std::vector<std::string> args{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
    if (!user.empty()) args.insert(args.end(), {"-u", user, "-P", password});
    peer.process = std::make_unique<ChildProcess>(args);
    if (port != 0 && peer.process->Started() && WaitForListener(port, kStartLimit))
        peer.port = port;
    else
        peer.error = "microsocks did not start";
    return peer;
}

// socksstub.py: one SOCKS 4/4A client, its request printed as a "REQUEST ..." line.
inline Peer StartSocksStub(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"/usr/bin/python3", ORV_SOURCE_DIR "/tests/support/socksstub.py", "--timeout",
                                  "10"};
    args.insert(args.end(), extra.begin(), extra.end());
    Peer peer;
    peer.process = std::make_unique<ChildProcess>(args);
    peer.port = PortFromLine(peer.process->ReadLine(kStartLimit), "PORT ");
    if (peer.port == 0) peer.error = "socksstub.py did not start";
    return peer;
}

// A certificate authority and the certificates the tests need, made with the openssl
// command in a private folder (EC keys: quick to make). Each function returns false
// and leaves Error() when a command failed.
class TestPki final {
public:
    static constexpr const char* kPassword = "s3cret-Pa55";

    struct Pair {
        std::string cert;
        std::string key;
    };

    TestPki() {
        const std::string d = m_dir.Path().string();
        std::filesystem::create_directories(m_dir.Path() / "newcerts");
        WriteText(m_dir.File("index.txt"), "");
        WriteText(m_dir.File("serial"), "1000\n");
        WriteText(m_dir.File("ca.cnf"), "[ca]\ndefault_ca = test_ca\n[test_ca]\n"
                                        "dir = " + d + "\n"
                                        "certificate = " + d + "/ca.pem\n"
                                        "private_key = " + d + "/ca.key\n"
                                        "database = " + d + "/index.txt\n"
                                        "new_certs_dir = " + d + "/newcerts\n"
                                        "serial = " + d + "/serial\n"
                                        "default_md = sha256\npolicy = policy_any\nunique_subject = no\n"
                                        "default_days = 30\n"
                                        "[policy_any]\norganizationName = optional\ncommonName = supplied\n"
                                        "[server]\nbasicConstraints = CA:FALSE\n"
                                        "subjectAltName = IP:127.0.0.1, DNS:localhost\n"
                                        "[wronghost]\nbasicConstraints = CA:FALSE\n"
                                        "subjectAltName = DNS:other.example\n"
                                        "[client]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = clientAuth\n");
        m_ok = Run({"openssl", "req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", File("ca.key"), "-out", File("ca.pem"), "-subj", "/O=Orv Test/CN=Orv Test CA",
                    "-days", "30", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    std::string File(std::string_view name) const { return m_dir.File(name); }
    std::string CaCert() const { return File("ca.pem"); }

    // Signed by the CA. `section`: "server", "wronghost" or "client"; `validity`: openssl ca
    // options ({"-days", "30"} or {"-startdate", .., "-enddate", ..}).
    std::optional<Pair> Issue(const std::string& name, const std::string& section,
                              const std::vector<std::string>& validity = {"-days", "30"}) {
        const Pair pair{File(name + ".pem"), File(name + ".key")};
        if (!Run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", pair.key, "-out", File(name + ".csr"), "-subj", "/O=Orv Test/CN=" + name}))
            return std::nullopt;
        std::vector<std::string> args{"openssl", "ca", "-batch", "-config", File("ca.cnf"), "-notext", "-in",
                                      File(name + ".csr"), "-out", pair.cert, "-extensions", section};
        args.insert(args.end(), validity.begin(), validity.end());
        if (!Run(args)) return std::nullopt;
        return pair;
    }

    // Signed by the CA, then the last byte of its signature changed: a certificate whose
    // signature does not verify. The certificate file is DER (s_server: -certform DER).
    std::optional<Pair> BadSignature(const std::string& name) {
        const auto issued = Issue(name, "server");
        if (!issued) return std::nullopt;
        const Pair pair{File(name + ".der"), issued->key};
        if (!Run({"openssl", "x509", "-in", issued->cert, "-outform", "DER", "-out", pair.cert})) return std::nullopt;
        std::fstream file(pair.cert, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(-1, std::ios::end);
        const char last = static_cast<char>(file.get());
        file.seekp(-1, std::ios::end);
        file.put(static_cast<char>(last ^ 0x01));
        if (!file) {
            m_error += "cannot change " + pair.cert + "\n";
            return std::nullopt;
        }
        return pair;
    }

    std::optional<Pair> SelfSigned(const std::string& name) {
        const Pair pair{File(name + ".pem"), File(name + ".key")};
        if (!Run({"openssl", "req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-keyout", pair.key, "-out", pair.cert, "-subj", "/O=Orv Test/CN=" + name, "-days", "30",
                  "-addext", "subjectAltName=IP:127.0.0.1"}))
            return std::nullopt;
        return pair;
    }

    // The client pair in the two forms the session loads: PEM with the key encrypted under
    // kPassword, and DER with an unencrypted DER key.
    struct ClientFiles {
        Pair pem;
        Pair der;
    };
    std::optional<ClientFiles> Client(const std::string& name) {
        const auto plain = Issue(name, "client");
        if (!plain) return std::nullopt;
        ClientFiles files{{plain->cert, File(name + "-key.pem")}, {File(name + ".der"), File(name + "-key.der")}};
        if (!Run({"openssl", "pkey", "-in", plain->key, "-out", files.pem.key, "-aes256", "-passout",
                  std::string("pass:") + kPassword}) ||
            !Run({"openssl", "x509", "-in", plain->cert, "-outform", "DER", "-out", files.der.cert}) ||
            !Run({"openssl", "pkey", "-in", plain->key, "-outform", "DER", "-out", files.der.key}))
            return std::nullopt;
        return files;
    }

private:
    bool Run(const std::vector<std::string>& args) {
        ChildProcess child(args);
        if (child.Wait(kStartLimit) && child.ExitCode() == 0) return true;
        m_error += args[0] + " " + args[1] + ": " + child.Describe() + "\n" + child.Errors();
        return false;
    }

    TempDir m_dir;
    bool m_ok = false;
    std::string m_error;
};

}  // namespace orv::peers
