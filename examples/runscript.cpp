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
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "automation/transfer/OrvIndFile.h"
#include "examples/ExampleSession.h"
#include "examples/ScreenPrint.h"
#include "platform/Dispatcher.h"
#include "workbench/shell/qt/JScriptEngine.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace {

using namespace orv;
using namespace orv::examples;
using namespace orv::script;

constexpr int kPollMs = 10;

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

    std::unique_ptr<TOrvProfiles> store;
    auto session = OpenSession("runscript", options->session, store);
    if (!session) {
        if (options->session.profileFile.empty()) Usage();
        return options->session.profileFile.empty() ? 2 : 1;
    }
    return Run(*session, *options, script);
}
