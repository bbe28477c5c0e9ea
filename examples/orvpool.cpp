// orvpool: a 5250 session signed on through the library's 5250 control, waited for through
// its sync control, then a session pool at work, all by name as a script client would.
//
//   orvpool [--registry FILE] HOST PORT USER PASSWORD
//
// It connects with UserId and Password (the session sends them in NEW-ENVIRON), links a sync
// control with TelnetControl, waits for the keyboard, prints the screen, then acquires a
// pooled 5250 session, releases it and acquires it again, printing the pool's counts.
// It uses the object runtime only, never a class of the engine.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"
#include "platform/com/Activation.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/RegistryFile.h"

namespace {

using namespace orv;
using namespace orv::com;

constexpr std::int32_t kWaitMs = 10000;

ComPtr<IDispatch> Create(const char* progId) {
    ComPtr<IDispatch> made;
    const HRESULT code = CreateObjectByProgID(progId, IID_IDispatch, reinterpret_cast<void**>(made.Out()));
    if (Failed(code)) throw OleError(code, std::string("cannot create ") + progId);
    return made;
}

void PrintScreen(DispatchClient& session) {
    const std::int32_t rows = session.Get("Rows").ToI4();
    for (std::int32_t row = 1; row <= rows; ++row) {
        std::printf("%s\n", session.Get("ScreenRow", {Variant(row)}).ToAnsi().c_str());
    }
}

void PrintCounts(const char* when, DispatchClient& pool) {
    std::printf("%s: acquired %d, released %d, count %d\n", when, pool.Get("AcquiredCount").ToI4(),
                pool.Get("ReleasedCount").ToI4(), pool.Get("Count").ToI4());
}

int Run(const std::string& host, std::int32_t port, const std::string& user, const std::string& password) {
    DispatchClient session(Create("OrvLib.ORV5250X"));
    DispatchClient sync(Create("OrvLib.OrvXSync"));
    sync.Put("TelnetControl", Variant(session.Object().Get()));
    session.Put("Host", Variant(host));
    session.Put("Port", Variant(port));
    session.Put("UserId", Variant(user));
    session.Put("Password", Variant(password));
    if (!sync.Call("Connect", {Variant(kWaitMs)}).Bool()) {
        std::fprintf(stderr, "orvpool: not connected: %s\n", session.Get("LastErrMsg").ToAnsi().c_str());
        return 1;
    }
    if (!sync.Call("Wait", {Variant(kWaitMs)}).Bool()) {
        std::fprintf(stderr, "orvpool: the keyboard stayed locked\n");
        return 1;
    }
    std::printf("Signed on through NEW-ENVIRON (seed %s):\n", session.Get("RandomSeed").ToAnsi().c_str());
    PrintScreen(session);
    sync.Call("Disconnect", {Variant(kWaitMs)});

    DispatchClient pool(Create("OrvLib.OrvXPool"));
    pool.Put("Id", Variant("orvpool"));
    pool.Put("Type", Variant(std::int32_t{1}));
    DispatchClient pooled(pool.Call("Acquire", {Variant("")}).Dispatch());
    const std::string id = pooled.Get("SessionId").ToAnsi();
    PrintCounts("Acquired", pool);
    pool.Call("Release", {Variant(pooled.Object().Get())});
    PrintCounts("Released", pool);
    DispatchClient again(pool.Call("Acquire", {Variant("")}).Dispatch());
    PrintCounts("Acquired again", pool);
    std::printf("The same session: %s\n", again.Get("SessionId").ToAnsi() == id ? "yes" : "no");
    return 0;
}

const examples::ProgramOptions kOptions{
    .name = "orvpool",
    .operands = "HOST PORT USER PASSWORD",
    .about = "Signs on to a 5250 host through the library's 5250 control by name, waits through its sync\n"
             "control and prints the screen, then acquires, releases and acquires a pooled 5250 session.",
    .options = {
        {"--registry", "FILE", "the registry file to use instead of the default one"},
    },
};

struct Options {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    if (const std::string* registry = line.Last("--registry")) ::setenv("ORV_REGISTRY", registry->c_str(), 1);
    if (line.operands.size() != 4) return std::string("name HOST PORT USER PASSWORD");
    const auto port = examples::ReadNumber(line.operands[1], 1, 65535);
    if (!port) return "PORT is a number from 1 to 65535, not \"" + line.operands[1] + "\"";
    options = {line.operands[0], static_cast<int>(*port), line.operands[2], line.operands[3]};
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    if (!examples::CheckNamedFile("orvpool", RegistryFile::DefaultPath(), examples::WhenMissing::Accept)) return 1;
    status = 1;
    if (Failed(CoInitialize(nullptr))) return 1;
    try {
        status = Run(options->host, options->port, options->user, options->password);
    } catch (const DispatchError& error) {
        std::fprintf(stderr, "orvpool: error 0x%08X\n  source: %s\n  description: %s\n",
                     static_cast<unsigned>(error.Code()), error.Source().c_str(), error.what());
    } catch (const OleError& error) {
        std::fprintf(stderr, "orvpool: error 0x%08X: %s\n", static_cast<unsigned>(error.Code()), error.what());
    }
    CoUninitialize();
    return status;
}
