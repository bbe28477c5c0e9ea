// runscript: connects to a host, waits for its first screen, runs a script against the session
// and prints the screen the script leaves.
//
//   runscript [options] FILE (TARGET | --profile FILE NAME) [-- ARGUMENT...]
//
// A ".js" FILE runs as JScript, any other as VBScript. The script gets the items "OrvSync"
// (the wait object bound to the session), "Orv3270" or "Orv5250" (the session), "OrvIndFile"
// (the IND$FILE transfer, bound to a 3270 session), "Telnet" (the session the wait object is
// bound to) and "WScript" (output, the ARGUMENTs, Sleep and Quit; workbench/shell/script/
// WScript.h). TARGET and --profile are hostscreen's. The screen is printed as hostscreen
// prints screens, also after a stop.
//
// --timeout bounds the whole run, from the start to the script's end: a script still running
// then is stopped, as is one that Ctrl+C (SIGINT) stops, the session's waits cancelled and
// the engine aborted; the session is left as it was and disconnected as at any end.
//
// Exit status: the code of WScript.Quit; 0 when the script ends; 1 when it fails, is stopped,
// or the connection or the first screen does not come in time; 2 for a usage error or a FILE
// that cannot be read.
//
// Message and input boxes have no window here: each box's prompt is one line on standard
// output, and a box with more than one button reads its answer (a button's caption, in any
// case) and an input box its text as one line of standard input. At the end of input, or for
// a line that names no button of the box, a box takes its default answer: an input box its
// default text, a question the answer nobody gives (No, Cancel or Abort).
#include <QCoreApplication>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/transfer/OrvIndFile.h"
#include "engine/base/AttentionKeys.h"
#include "examples/ExampleSession.h"
#include "examples/ProgramOptions.h"
#include "examples/ScreenPrint.h"
#include "platform/AnsiText.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/WScript.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace {

using namespace orv;
using namespace orv::examples;
using namespace orv::script;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPollMs = 10;
constexpr const char* kAbortCode = "86664004";

// Text as the terminal takes it: the engine's 8-bit text in UTF-8, each NUL a blank.
void WriteText(std::FILE* out, std::string_view text) {
    const std::string utf8 = AnsiToUtf8(OutputText(text));
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fflush(out);
}

// Boxes as lines of standard output and answers as lines of standard input.
class LinePrompter final : public Prompter {
public:
    PromptAnswer MessageBox(std::string_view /*caption*/, std::string_view text, PromptButtons buttons,
                            PromptIcon /*icon*/) override {
        Show(text);
        if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        std::string line;
        if (!ReadLine(line)) return UnansweredBox(buttons);
        for (const PromptAnswer answer : Answers(buttons)) {
            if (Same(line, Caption(answer))) return answer;
        }
        return UnansweredBox(buttons);
    }
    bool InputQuery(std::string_view /*caption*/, std::string_view prompt, std::string& value) override {
        Show(prompt);
        std::string line;
        if (ReadLine(line)) value = line;
        return true;
    }

private:
    // The whole text on one line: its line breaks blanks.
    static void Show(std::string_view text) {
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
        }
        WriteText(stdout, line + "\n");
    }
    static bool ReadLine(std::string& line) {
        if (!std::getline(std::cin, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    static std::vector<PromptAnswer> Answers(PromptButtons buttons) {
        switch (buttons) {
        case PromptButtons::Ok: return {PromptAnswer::Ok};
        case PromptButtons::YesNo: return {PromptAnswer::Yes, PromptAnswer::No};
        case PromptButtons::OkCancel: return {PromptAnswer::Ok, PromptAnswer::Cancel};
        case PromptButtons::YesNoCancel: return {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel};
        case PromptButtons::RetryCancel: return {PromptAnswer::Retry, PromptAnswer::Cancel};
        case PromptButtons::AbortRetryIgnore: return {PromptAnswer::Abort, PromptAnswer::Retry, PromptAnswer::Ignore};
        }
        return {};
    }
    static const char* Caption(PromptAnswer answer) {
        static const char* const kCaptions[] = {"OK", "Yes", "No", "Cancel", "Abort", "Retry", "Ignore"};
        return kCaptions[static_cast<int>(answer)];
    }
    static bool Same(const std::string& a, const char* b) {
        if (a.size() != std::strlen(b)) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }
};

struct Options {
    std::string file;
    SessionChoice session;
    int timeoutMs = 30000;
    std::vector<std::string> arguments;  // the words after --
    bool aidKeys = false;
};

const ProgramOptions kOptions{
    .name = "runscript",
    .operands = "FILE (TARGET | --profile FILE NAME) [-- ARGUMENT...]",
    .about = "Connects to a host, waits for its first screen, runs the script FILE against the session and prints\n"
             "the screen it leaves. A \".js\" FILE runs as JScript, any other as VBScript; the words after --\n"
             "are the script's WScript.Arguments. TARGET is HOST[:PORT] or a connection string.",
    .options = {
        {"--type", "3270|5250", "the session's kind (3270)"},
        {"--timeout", "MS", "bounds the whole run, connection and script (30000); a script still running is stopped"},
        {"--profile", "FILE NAME", "loads the profile NAME of the profile store FILE instead of a TARGET"},
        {"--aid-keys", "", "prints the attention-key numbers SendAid and AidKey take, and ends"},
    },
    .notes = "Exit status: the script's WScript.Quit code, else 0; 1 when the script fails or is stopped (at the\n"
             "time-out or by Ctrl+C), or the connection or the first screen does not come; 2 for a usage error.",
};

std::optional<std::string> ReadOptions(const CommandLine& line, Options& options) {
    for (const GivenOption& given : line.options) {
        if (given.name == "--type") {
            options.session.type = given.values.front();
            if (options.session.type != "3270" && options.session.type != "5250") {
                return "--type takes 3270 or 5250, not \"" + options.session.type + "\"";
            }
        }
        if (given.name == "--timeout") {
            if (auto why = ReadNumber(given, 1, 86400000, options.timeoutMs)) return why;
        }
        if (given.name == "--aid-keys") options.aidKeys = true;
    }
    if (options.aidKeys) return std::nullopt;
    const auto end = static_cast<std::ptrdiff_t>(line.restAt.value_or(line.operands.size()));
    if (end == 0) return std::string("name the script FILE");
    options.file = line.operands.front();
    options.arguments.assign(line.operands.begin() + end, line.operands.end());
    CommandLine target = line;
    target.operands.assign(line.operands.begin() + 1, line.operands.begin() + end);
    target.restAt.reset();
    return ReadTarget(target, options.session.target, options.session.profileFile, options.session.profileName);
}

// The table of the attention keys a script may send, from the one table of them.
void PrintAidKeys() {
    std::printf("| number | key | 3270 | 5250 |\n|---|---|---|---|\n");
    for (int number = 0; number <= 0xFF; ++number) {
        const bool in3270 = SessionTakesAid(false, number);
        const bool in5250 = SessionTakesAid(true, number);
        if (!in3270 && !in5250) continue;
        const auto key = static_cast<std::uint8_t>(number);
        std::string name(AttentionKeyName(key, KeyReader::Names));
        if (name.empty()) name = AttentionKeyName(key, KeyReader::Session3270);
        if (number == 0) name = "none (sends nothing)";
        std::printf("| %d | %s | %s | %s |\n", number, name.c_str(), in3270 ? "yes" : "-", in5250 ? "yes" : "-");
    }
}

// ---- stopping ----

int g_interruptPipe[2] = {-1, -1};

// Blocked on the main thread before any other thread starts, so that every thread the run
// makes inherits the block and Ctrl+C reaches only the stop's watcher.
void SetInterruptBlocked(bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

extern "C" void OnInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_interruptPipe[1], &byte, 1);
}

// When the run is to stop: at its deadline or at Ctrl+C. A watcher thread interrupts the
// running engine (which JScript needs: its loops run no pump) and cancels the waits; the
// pump, which the waits, VBScript's runs and Sleep call on the main thread, cancels waits that
// begin later and resets the host as the workbench's Stop does.
class RunStop {
public:
    enum class Reason { None, Timeout, Interrupt };

    RunStop(SteadyClock::time_point deadline, int timeoutMs) : m_deadline(deadline), m_timeoutMs(timeoutMs) {
        if (::pipe(m_done) == 0 && ::pipe(g_interruptPipe) == 0) {
            std::signal(SIGINT, OnInterrupt);
            m_watcher = std::thread([this] {
                // Only this thread takes Ctrl+C: it waits in poll, so the signal is handled at
                // once even where a runtime defers signals while a script spins without calls.
                SetInterruptBlocked(false);
                Watch();
            });
        }
    }
    ~RunStop() {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_done[1], &byte, 1);
        if (m_watcher.joinable()) m_watcher.join();
        // A second Ctrl+C still pending goes to the handler, not to the default that kills.
        SetInterruptBlocked(false);
        std::signal(SIGINT, SIG_DFL);
        for (int fd : {m_done[0], m_done[1], g_interruptPipe[0], g_interruptPipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    RunStop(const RunStop&) = delete;
    RunStop& operator=(const RunStop&) = delete;

    // What the watcher stops; set before the script runs, cleared after it.
    void Watch(TActiveScript* host, TOrvSync* sync, TOrvComApi* session) {
        std::scoped_lock lock(m_lock);
        m_host = host;
        m_sync = sync;
        m_session = session;
    }
    Reason Why() const { return m_reason.load(); }
    int Left() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SteadyClock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    }
    // Main thread, often: the waits that begin after the stop end too, and the host is reset.
    void Pump() {
        if (m_reason.load() == Reason::None) return;
        CancelWaits();
        if (m_host && !m_reset) {
            m_reset = true;
            m_host->Reset();
        }
    }
    std::string Message() const {
        if (m_reason.load() == Reason::Interrupt) return "Script stopped by Ctrl+C";
        return "Script stopped after " + std::to_string(m_timeoutMs) + " ms";
    }

private:
    void Watch() {
        pollfd fds[2] = {{m_done[0], POLLIN, 0}, {g_interruptPipe[0], POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds, 2, std::max(Left(), 1));
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && (fds[0].revents & POLLIN)) return;
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                Stop(Reason::Interrupt);
                return;
            }
            if (Left() == 0) {
                Stop(Reason::Timeout);
                return;
            }
        }
    }
    void Stop(Reason reason) {
        m_reason = reason;
        std::scoped_lock lock(m_lock);
        if (m_host) m_host->Interrupt();
        CancelWaits();
    }
    void CancelWaits() {
        if (m_sync) m_sync->Cancel();
        if (m_session) m_session->Sync().Cancel();
    }

    SteadyClock::time_point m_deadline;
    int m_timeoutMs;
    int m_done[2] = {-1, -1};
    std::atomic<Reason> m_reason{Reason::None};
    std::mutex m_lock;
    TActiveScript* m_host = nullptr;
    TOrvSync* m_sync = nullptr;
    TOrvComApi* m_session = nullptr;
    bool m_reset = false;
    std::thread m_watcher;
};

// WScript's writes, sleeps and quit.
class ScriptSite final : public WScriptSite {
public:
    ScriptSite(RunStop& stop, TActiveScript& host) : m_stop(stop), m_host(host) {}

    void Write(ScriptStream stream, std::string_view text) override {
        WriteText(stream == ScriptStream::Out ? stdout : stderr, text);
    }
    void Sleep(int ms) override {
        const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
        while (SteadyClock::now() < end && m_stop.Why() == RunStop::Reason::None) {
            Dispatcher::ProcessPending();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<long long>(left, 0, kPollMs)));
        }
        m_stop.Pump();
    }
    void Quit(int code) override {
        m_quitCode = code;
        m_host.Reset();
    }
    std::optional<int> QuitCode() const { return m_quitCode; }

private:
    RunStop& m_stop;
    TActiveScript& m_host;
    std::optional<int> m_quitCode;
};

// ---- the run ----

// Until the first screen shows, the keyboard is free and something is on the screen.
bool AwaitFirstScreen(TOrvComApi& session, const RunStop& stop) {
    while (session.ScreenCounter() < 1 || session.GetIsLocked() || session.IsScreenEmpty()) {
        if (!session.IsConnected() || stop.Left() == 0 || stop.Why() != RunStop::Reason::None) return false;
        Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

int Fail(TOrvComApi& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "runscript: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

// "Script Error in FILE", the description, and "Line: L, position: P" where the engine gave
// them, as the workbench shows an error with the file added.
void ReportScriptError(const EScriptError& error, const std::string& file) {
    if (error.Line < 0 && error.Description.empty()) {
        std::string text = error.what();
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
        std::fprintf(stderr, "runscript: %s: %s\n", file.c_str(), text.c_str());
        return;
    }
    std::string where;
    if (error.Line >= 0) where = "Line: " + std::to_string(error.Line + 1);
    if (error.Line >= 0 && error.Column >= 0) where += ", position: " + std::to_string(error.Column + 1);
    std::string text = "Script Error in " + file + "\n" + error.Description + "\n";
    if (!where.empty()) text += where + "\n";
    WriteText(stderr, text);
}

int Run(TOrvTelnet& session, const Options& options, const std::string& script, RunStop& stop) {
    stop.Watch(nullptr, nullptr, &session);
    const auto pump = [&stop] { stop.Pump(); };
    TOrvSync::SetWaitPump(pump);
    struct Unpump {
        ~Unpump() {
            TOrvSync::SetWaitPump(nullptr);
            vbs::SetRunPump(nullptr);
        }
    } unpump;
    const bool ready = session.ConnectAndWait(stop.Left()) && AwaitFirstScreen(session, stop);
    if (!ready && stop.Why() == RunStop::Reason::Interrupt) {
        std::fprintf(stderr, "runscript: stopped by Ctrl+C before the script ran\n");
        return 1;
    }
    if (!ready) return Fail(session, session.IsConnected() ? "no screen came in time" : "the connection failed");

    TOrvSync sync;
    sync.SetOrvCom(&session);
    TOrvIndFile transfer;
    if (dynamic_cast<TOrv3270E*>(&session)) transfer.SetOrvCom(&session);

    TActiveScript host;
    host.SetScriptType(options.file.ends_with(".js") ? stJavaScript : stVBScript);
    ScriptSite site(stop, host);
    const auto wscript = MakeWScript(site, {std::filesystem::absolute(options.file).string(), options.arguments});
    vbs::SetRunPump(pump);
    int status = 0;
    try {
        host.Reset();
        host.AddObject("OrvSync", ScriptRef::Of(&sync), false);
        const bool is5250 = dynamic_cast<TOrv5250*>(&session) != nullptr;
        host.AddObject(is5250 ? "Orv5250" : "Orv3270", ScriptRef::Of(&session), false);
        host.AddObject("OrvIndFile", ScriptRef::Of(&transfer), false);
        if (TOrvComApi* bound = sync.OrvCom()) host.AddObject("Telnet", ScriptRef::Of(bound), false);
        host.AddNamedItem("WScript", com::ComPtr<com::IUnknown>(wscript.Get()), false);
        stop.Watch(&host, &sync, &session);
        // A stop that came already ends the run at once.
        if (stop.Why() != RunStop::Reason::None) host.Interrupt();
        host.Execute(script);
    } catch (const EScriptError& error) {
        const bool aborted = std::string_view(error.what()).find(kAbortCode) != std::string_view::npos;
        if (aborted && site.QuitCode()) {
            status = *site.QuitCode();
        } else if (aborted && stop.Why() != RunStop::Reason::None) {
            status = 1;
        } else {
            ReportScriptError(error, options.file);
            status = 1;
        }
    }
    // The session is left as the script left it: its later waits run as at any end.
    stop.Watch(nullptr, nullptr, nullptr);
    TOrvSync::SetWaitPump(nullptr);
    vbs::SetRunPump(nullptr);
    // A script that quit ends with its code even when a stop came after.
    if (!site.QuitCode() && stop.Why() != RunStop::Reason::None) {
        status = 1;
        std::fprintf(stderr, "%s\n", stop.Message().c_str());
    } else if (site.QuitCode()) {
        status = *site.QuitCode();
    }
    PrintScreenRows(session);
    host.Reset();
    transfer.SetOrvCom(nullptr);
    sync.SetOrvCom(nullptr);
    session.Disconnect();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The whole run's clock starts now.
    const auto start = SteadyClock::now();
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    if (options->aidKeys) {
        PrintAidKeys();
        return 0;
    }
    const auto script = ReadNamedFile("runscript", options->file);
    if (!script) return 2;

    SetInterruptBlocked(true);
    // The JScript engine needs a Qt application; nothing here shows a window.
    QCoreApplication app(argc, argv);
    Dispatcher::SetMainThread();
    RegisterScriptMembers();
    SetNamedFieldErrors(true);
    RegisterJScriptEngine();
    vbs::RegisterVBScriptEngine();
    // Scripts make the runtime's registered classes by ProgID (CreateObject) on this thread.
    com::CoInitialize(nullptr);
    struct Uninitialize {
        ~Uninitialize() { com::CoUninitialize(); }
    } uninitialize;
    LinePrompter prompter;
    SetPrompter(&prompter);
    struct Unplug {
        ~Unplug() { SetPrompter(nullptr); }
    } unplug;

    std::unique_ptr<TOrvProfiles> store;
    auto session = OpenSession("runscript", options->session, store);
    if (!session) {
        if (!options->session.profileFile.empty()) return 1;
        return RefuseTarget(kOptions, options->session.target);
    }
    RunStop stop(start + std::chrono::milliseconds(options->timeoutMs), options->timeoutMs);
    return Run(*session, *options, *script, stop);
}
