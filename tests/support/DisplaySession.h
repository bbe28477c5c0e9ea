#pragma once
// A 3270 or 5250 display session aimed at a local test host, not yet connected, and the
// screen it shows as text.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/session/OrvComApi.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"

namespace orv::test {

// kind: "3270", else a 5250 session.
inline std::unique_ptr<TOrvComApi> NewDisplaySession(const std::string& kind, std::uint16_t port) {
    std::unique_ptr<TOrvComApi> session;
    if (kind == "3270") {
        session = TOrvComApi::Make<TOrv3270E>();
    } else {
        session = TOrvComApi::Make<TOrv5250>();
    }
    session->SetHost("127.0.0.1");
    session->SetPort(port);
    return session;
}

// The whole screen, one line a row.
inline std::string ScreenText(TOrvComApi& session) {
    std::string text;
    for (int row = 1; row <= session.GetRows(); ++row) text += session.GetScreenRow(row) + "\n";
    return text;
}

}  // namespace orv::test
