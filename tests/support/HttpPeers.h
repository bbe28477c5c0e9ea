#pragma once

// HTTP and HTTPS servers for tests of the download client, each a child process on
// 127.0.0.1 with a port of its own choosing:
//   - HttpPeer: tests/support/httppeer.py (redirects, challenges, echo; plain or TLS);
//   - PythonFileServer: Python's own http.server over a folder;
//   - TlsFileServer: "openssl s_server -WWW" over a folder;
// and TestCertificates, a CA and server certificates made with the openssl command.
// A peer that cannot start leaves Port() at 0 and says why in Report(); tests assert on
// it, so a missing peer fails the test. Header-only; needs ORV_SOURCE_DIR.

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef ORV_SOURCE_DIR
#error "HttpPeers needs ORV_SOURCE_DIR to find httppeer.py"
#endif

namespace orv {

inline constexpr const char* kSystemPython = "/usr/bin/python3";

// A child that prints the port it listens on in a line starting with marker; the port
// is what follows the marker up to the next non-digit.
class PortPeer {
public:
    PortPeer(const std::vector<std::string>& argv, std::string_view marker) : m_process(argv) {
        using namespace std::chrono_literals;
        while (auto line = m_process.ReadLine(10s)) {
            const auto at = line->find(marker);
            if (at == std::string::npos) continue;
            m_port = std::atoi(line->c_str() + at + marker.size());
            break;
        }
    }

    int Port() const { return m_port; }
    std::string Report() const { return m_process.Describe() + "\n" + m_process.Errors(); }
    // The next line the peer printed; none within limit.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit) { return m_process.ReadLine(limit); }

private:
    ChildProcess m_process;
    int m_port = 0;
};

struct HttpPeerOptions {
    std::string certificate;  // with key: serve https
    std::string key;
    std::string root;  // folder of /file/NAME
};

class HttpPeer final : public PortPeer {
public:
    explicit HttpPeer(const HttpPeerOptions& options = {})
        : PortPeer(Arguments(options), "PORT "), m_tls(!options.certificate.empty()) {}

    std::string Url(std::string_view path) const {
        return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port()) + std::string(path);
    }

    // The next "REQUEST ..." line, without its "REQUEST "; none within limit.
    std::optional<std::string> NextRequest(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto line = ReadLine(limit);
        if (line && line->starts_with("REQUEST ")) return line->substr(8);
        return line;
    }

private:
    static std::vector<std::string> Arguments(const HttpPeerOptions& options) {
        std::vector<std::string> argv{kSystemPython, ORV_SOURCE_DIR "/tests/support/httppeer.py", "--lifetime", "60"};
        if (!options.certificate.empty()) argv.insert(argv.end(), {"--tls", options.certificate, options.key});
        if (!options.root.empty()) argv.insert(argv.end(), {"--root", options.root});
        return argv;
    }

    bool m_tls;
};

// A URL of 127.0.0.1 on a port nobody listens on any more (that of a peer that has
// gone); empty when no peer could start.
inline std::string ClosedPortUrl(std::string_view path) {
    int port = 0;
    {
        HttpPeer gone;
        port = gone.Port();
    }
    return port == 0 ? std::string() : "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

class PythonFileServer final : public PortPeer {
public:
    explicit PythonFileServer(const std::string& folder)
        : PortPeer({kSystemPython, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder},
                   " port ") {}
};

// s_server serves files relative to its working folder, so it is started inside it.
class TlsFileServer final : public PortPeer {
public:
    TlsFileServer(const std::string& folder, const std::string& certificate, const std::string& key)
        : PortPeer({"env", "-C", folder, "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key",
                    key, "-WWW"},
                   "ACCEPT 127.0.0.1:") {}
};

// A CA and two server certificates signed by it, made in folder: "server" for 127.0.0.1
// and localhost, "othername" for another name only.
class TestCertificates final {
public:
    explicit TestCertificates(const std::filesystem::path& folder) : m_folder(folder) {
        std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        std::ofstream(folder / "othername.ext") << "subjectAltName=DNS:other.invalid\n";
        m_ok = Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", Path("ca.key"), "-out", CaFile(), "-days", "2", "-subj", "/CN=Orvane Test CA", "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
               MakeServer("server") && MakeServer("othername");
    }

    bool Ok() const { return m_ok; }
    const std::string& Report() const { return m_report; }
    std::string CaFile() const { return Path("ca.pem"); }
    std::string Certificate(const std::string& name) const { return Path(name + ".pem"); }
    std::string Key(const std::string& name) const { return Path(name + ".key"); }

private:
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    bool MakeServer(const std::string& name) {
        return Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    Key(name), "-out", Path(name + ".csr"), "-subj", "/CN=" + name}) &&
               Run({"openssl", "x509", "-req", "-in", Path(name + ".csr"), "-CA", CaFile(), "-CAkey", Path("ca.key"),
                    "-CAcreateserial", "-out", Certificate(name), "-days", "2", "-extfile", Path(name + ".ext")});
    }

    bool Run(const std::vector<std::string>& argv) {
        ChildProcess child(argv);
        if (child.Wait(std::chrono::seconds(30)) && child.ExitCode() == 0) return true;
        m_report += argv[0] + " " + argv[1] + ": " + child.Describe() + "\n" + child.Errors();
        return false;
    }

    std::filesystem::path m_folder;
    bool m_ok = false;
    std::string m_report;
};

}  // namespace orv
