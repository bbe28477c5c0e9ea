// firstscreen HOST[:PORT]: connects a 3270 session to the host and prints its first screen,
// one line a row. Built against the installed library alone (see CMakeLists.txt). Exit
// status 1 with the session's error when the connection fails or no screen comes in time,
// 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/session/OrvComApi.h"
#include "engine/tn3270/Orv3270E.h"

namespace {

constexpr int kTimeoutMs = 10000;

int Fail(orv::TOrvComApi& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "firstscreen: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

// The first screen with something on it and the keyboard free: a host may clear the screen
// before it writes the first one.
bool AwaitFirstScreen(orv::TOrvComApi& session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (session.ScreenCounter() == 0 || session.GetIsLocked() || session.IsScreenEmpty()) {
        if (!session.IsConnected() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: firstscreen HOST[:PORT]\n");
        return 2;
    }
    std::string host = argv[1];
    int port = orv::TOrvTelnet::kTelnetPort;
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    if (host.empty() || port < 1 || port > 65535) {
        std::fprintf(stderr, "firstscreen: \"%s\" is no HOST[:PORT]\n", argv[1]);
        return 2;
    }
    auto session = orv::TOrvComApi::Make<orv::TOrv3270E>();
    session->SetHost(host);
    session->SetPort(port);
    if (!session->ConnectAndWait(kTimeoutMs)) return Fail(*session, "the connection failed");
    if (!AwaitFirstScreen(*session)) return Fail(*session, "no screen came in time");
    for (int row = 1; row <= session->GetRows(); ++row) std::printf("%s\n", session->GetScreenRow(row).c_str());
    session->Disconnect();
    return 0;
}
