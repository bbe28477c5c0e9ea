// runscript: connects to a host, waits for its first screen, runs a script against the session
// and prints the screen the script leaves.
//
//   runscript FILE [--type 3270|5250] [--timeout MS] (TARGET | --profile STORE NAME)
//
// A ".js" FILE runs as JScript, any other as VBScript. The script gets the items "OrvSync"
// (the wait object bound to the session), "Orv3270" or "Orv5250" (the session), "OrvIndFile"
// (the IND$FILE transfer, bound to a 3270 session) and "Telnet" (the session the wait object is
// bound to). TARGET and --profile are hostscreen's. The screen is printed as hostscreen prints
// screens. Exit status 1 with the script error's text (or the session's error) when the
// script fails or the connection or the first screen does not come in time, 2 for a usage error.
//
// Message and input boxes have no window here: each box's prompt is one line on standard
// output, and a box with more than one button reads its answer (a button's caption, in any
// case) and an input box its text as one line of standard input. At the end of input, or for
// a line that names no button of the box, a box takes its default answer: an input box its
// default text, a question the answer nobody gives (No, Cancel or Abort).
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/transfer/OrvIndFile.h"
#include "examples/ExampleSession.h"
#include "examples/ScreenPrint.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace {

using namespace orv;
using namespace orv::examples;
using namespace orv::script;

constexpr int kPollMs = 10;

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
    static void Show(std::string_view text) {
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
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
};

void Usage() {
    std::fprintf(stderr,
                 "usage: runscript FILE [--type 3270|5250] [--timeout MS] (TARGET | --profile STORE NAME)\n");
}

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--type" && hasValue) {
            options.session.type = argv[++i];
        } else if (arg == "--timeout" && hasValue) {
            options.timeoutMs = std::atoi(argv[++i]);
            if (options.timeoutMs <= 0) return std::nullopt;
        } else if (arg == "--profile" && i + 2 < argc) {
            options.session.profileFile = argv[++i];
            options.session.profileName = argv[++i];
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else if (options.file.empty()) {
            options.file = arg;
        } else if (options.session.target.empty()) {
            options.session.target = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.file.empty()) return std::nullopt;
    if (options.session.target.empty() == options.session.profileFile.empty()) return std::nullopt;
    if (options.session.type != "3270" && options.session.type != "5250") return std::nullopt;
    return options;
}

// Until the first screen shows, the keyboard is free and something is on the screen.
bool AwaitFirstScreen(TOrvComApi& session, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (session.ScreenCounter() < 1 || session.GetIsLocked() || session.IsScreenEmpty()) {
        if (!session.IsConnected() || std::chrono::steady_clock::now() >= deadline) return false;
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

int Run(TOrvTelnet& session, const Options& options, const std::string& script) {
    if (!session.ConnectAndWait(options.timeoutMs)) return Fail(session, "the connection failed");
    if (!AwaitFirstScreen(session, options.timeoutMs)) return Fail(session, "no screen came in time");

    TOrvSync sync;
    sync.SetOrvCom(&session);
    TOrvIndFile transfer;
    if (dynamic_cast<TOrv3270E*>(&session)) transfer.SetOrvCom(&session);

    TActiveScript host;
    host.SetScriptType(options.file.ends_with(".js") ? stJavaScript : stVBScript);
    int status = 0;
    try {
        host.Reset();
        host.AddObject("OrvSync", ScriptRef::Of(&sync), false);
        const bool is5250 = dynamic_cast<TOrv5250*>(&session) != nullptr;
        host.AddObject(is5250 ? "Orv5250" : "Orv3270", ScriptRef::Of(&session), false);
        host.AddObject("OrvIndFile", ScriptRef::Of(&transfer), false);
        if (TOrvComApi* bound = sync.OrvCom()) host.AddObject("Telnet", ScriptRef::Of(bound), false);
        host.Execute(script);
        PrintScreenRows(session);
    } catch (const EScriptError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    transfer.SetOrvCom(nullptr);
    sync.SetOrvCom(nullptr);
    session.Disconnect();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        Usage();
        return 2;
    }
    std::ifstream in(options->file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "runscript: cannot read %s\n", options->file.c_str());
        return 2;
    }
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The JScript engine needs a Qt application; nothing here shows a window.
    QCoreApplication app(argc, argv);
    Dispatcher::SetMainThread();
    RegisterScriptMembers();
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
        if (options->session.profileFile.empty()) Usage();
        return options->session.profileFile.empty() ? 2 : 1;
    }
    return Run(*session, *options, script);
}
