#pragma once

// Runs tests/support/fakehost.py for a test: the scripted Telnet host that
// integration tests connect to. The host listens on 127.0.0.1, plays its
// script and exits; Finish() says whether the script went through.
//
//     FakeHost host(FakeHostScript::Text(R"(
//         send IAC DO TERMINAL-TYPE
//         expect IAC WILL TERMINAL-TYPE
//     )"));
//     ASSERT_TRUE(host.Started()) << host.Report();
//     ... connect to 127.0.0.1:host.Port() ...
//     EXPECT_TRUE(host.Finish()) << host.Report();
//
// FakeHostScript::Demo("3270") or ("5250") starts the demo application
// instead, which serves every client until Finish() stops it.
//
// Header-only so that any test binary can include it; needs ORV_SOURCE_DIR.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef ORV_SOURCE_DIR
#error "FakeHost needs ORV_SOURCE_DIR to find fakehost.py"
#endif

namespace orv {

// The script a fake host plays: a file, text given inline, or the demo
// application of a session kind.
struct FakeHostScript {
    std::string path;
    std::string text;
    bool isInline = false;
    std::string demoKind;

    static FakeHostScript File(std::string path) { return {std::move(path), {}, false, {}}; }
    static FakeHostScript Text(std::string text) { return {{}, std::move(text), true, {}}; }
    static FakeHostScript Demo(std::string kind) { return {{}, {}, false, std::move(kind)}; }
};

struct FakeHostOptions {
    // Bounds each accept and each read of the host (its --timeout).
    std::chrono::milliseconds timeout{10000};
    // A pcap of the sessions, for tshark; none when empty.
    std::string capturePath;
    // A hex transcript of the sessions; none when empty.
    std::string logPath;
    // The print job of a 3287 demo host (its --job); the demo report when empty.
    std::string jobPath;
    // The folder of a 3270 demo host's IND$FILE host files (its --files); in memory when empty.
    std::string filesPath;
    // --ft-mode: how IND$FILE of the 3270 demo moves files, "dft" or "cut"; empty: the default.
    std::string ftMode;
    // Further arguments of a demo host, as given ("--transform", "--startup", "8902").
    std::vector<std::string> demoArgs;
};

class FakeHost final {
public:
    // Exit codes of fakehost.py.
    static constexpr int kDone = 0;
    static constexpr int kMismatch = 1;
    static constexpr int kTimeout = 2;
    static constexpr int kScriptError = 3;

    explicit FakeHost(const FakeHostScript& script) : FakeHost(script, FakeHostOptions{}) {}

    // Starts the host and waits (bounded) for the port it listens on.
    FakeHost(const FakeHostScript& script, const FakeHostOptions& options)
        : m_timeout(options.timeout), m_demo(!script.demoKind.empty()) {
        int stdinFd = -1;
        if (script.isInline) {
            stdinFd = ChildProcess::TemporaryFileWith(script.text);
            if (stdinFd < 0) {
                m_setupError = "cannot store the script in a temporary file";
                return;
            }
        }
        m_process = std::make_unique<ChildProcess>(Arguments(script, options), stdinFd);
        if (stdinFd >= 0)
            ::close(stdinFd);
        ReadPort();
    }

    // Finishes the host when the test did not; a failure there fails the test.
    ~FakeHost() {
        if (!m_finished && !Finish())
            ADD_FAILURE() << Report();
    }

    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // True once the host listens; Port() is valid then.
    bool Started() const { return m_port != 0; }
    std::uint16_t Port() const { return m_port; }

    // Waits for the host to end: at most one host time-out plus a margin,
    // after which it is killed. True only when the whole script was played.
    // A demo host is stopped; true when it ended cleanly. Repeated calls
    // return the first result.
    bool Finish() {
        if (m_finished)
            return m_ok;
        m_finished = true;
        const auto limit = m_timeout + kExitMargin;
        m_ok = m_process && (m_demo ? m_process->Terminate(limit) : m_process->Wait(limit)) &&
               m_process->ExitCode() == kDone;
        return m_ok;
    }

    // fakehost.py's exit code after Finish(); -1 when it never ran or was killed.
    int ExitCode() const { return m_process && m_finished ? m_process->ExitCode() : -1; }

    // What the host wrote to stderr: the diff of a mismatch, a time-out, a script error.
    std::string Errors() const { return m_process ? m_process->Errors() : m_setupError; }

    // Exit status and stderr as one text for a failure message.
    std::string Report() const {
        std::string text = "fake host: ";
        if (!m_process)
            text += m_setupError;
        else if (!m_finished)
            text += "not finished";
        else
            text += m_process->Describe() + ExitMeaning(m_process->ExitCode());
        const std::string errors = Errors();
        if (!errors.empty())
            text += "\n" + errors;
        return text;
    }

    // The system interpreter that tools/deps installs, before whatever PATH
    // holds: version-manager shims there cost a shell start per host.
    static std::string Python() { return ::access(kSystemPython, X_OK) == 0 ? kSystemPython : "python3"; }

private:
    // Python start-up and script parsing; generous for loaded CI machines.
    static constexpr std::chrono::milliseconds kStartLimit{30000};
    // Time for the host to write its capture and exit after its last read.
    static constexpr std::chrono::milliseconds kExitMargin{10000};
    static constexpr const char* kSystemPython = "/usr/bin/python3";

    static std::vector<std::string> Arguments(const FakeHostScript& script, const FakeHostOptions& options) {
        std::vector<std::string> args{Python(), ORV_SOURCE_DIR "/tests/support/fakehost.py", "--timeout",
                                      Seconds(options.timeout)};
        if (!options.capturePath.empty())
            args.insert(args.end(), {"--capture", options.capturePath});
        if (!options.logPath.empty())
            args.insert(args.end(), {"--log", options.logPath});
        if (!options.jobPath.empty())
            args.insert(args.end(), {"--job", options.jobPath});
        if (!options.filesPath.empty())
            args.insert(args.end(), {"--files", options.filesPath});
        if (!options.ftMode.empty())
            args.insert(args.end(), {"--ft-mode", options.ftMode});
        args.insert(args.end(), options.demoArgs.begin(), options.demoArgs.end());
        if (!script.demoKind.empty())
            args.insert(args.end(), {"--demo", script.demoKind});
        else
            args.push_back(script.isInline ? "-" : script.path);
        return args;
    }

    static std::string Seconds(std::chrono::milliseconds ms) {
        const auto count = ms.count() > 0 ? ms.count() : 1;
        std::string fraction = std::to_string(count % 1000);
        fraction.insert(0, 3 - fraction.size(), '0');
        return std::to_string(count / 1000) + "." + fraction;
    }

    static const char* ExitMeaning(int code) {
        switch (code) {
        case kDone: return " (script done, or demo stopped)";
        case kMismatch: return " (mismatch)";
        case kTimeout: return " (time-out)";
        case kScriptError: return " (usage or script error)";
        default: return "";
        }
    }

    void ReadPort() {
        const auto line = m_process->ReadLine(kStartLimit);
        constexpr std::string_view kPrefix = "PORT ";
        if (!line || line->rfind(kPrefix, 0) != 0)
            return;
        unsigned value = 0;
        const char* first = line->data() + kPrefix.size();
        const char* last = line->data() + line->size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc{} && end == last && value > 0 && value <= 65535)
            m_port = static_cast<std::uint16_t>(value);
    }

    std::chrono::milliseconds m_timeout;
    bool m_demo;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_setupError;
    std::uint16_t m_port = 0;
    bool m_finished = false;
    bool m_ok = false;
};

}  // namespace orv
