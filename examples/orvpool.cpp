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
#include <string>
#include <vector>

#include "examples/NamedFile.h"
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--registry") {
        ::setenv("ORV_REGISTRY", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: orvpool [--registry FILE] HOST PORT USER PASSWORD\n");
        return 2;
    }
    if (!examples::CheckNamedFile("orvpool", RegistryFile::DefaultPath(), examples::WhenMissing::Accept)) return 1;
    int status = 1;
    if (Failed(CoInitialize(nullptr))) return 1;
    try {
        status = Run(args[0], static_cast<std::int32_t>(std::atoi(args[1].c_str())), args[2], args[3]);
    } catch (const DispatchError& error) {
        std::fprintf(stderr, "orvpool: error 0x%08X\n  source: %s\n  description: %s\n",
                     static_cast<unsigned>(error.Code()), error.Source().c_str(), error.what());
    } catch (const OleError& error) {
        std::fprintf(stderr, "orvpool: error 0x%08X: %s\n", static_cast<unsigned>(error.Code()), error.what());
    }
    CoUninitialize();
    return status;
}
