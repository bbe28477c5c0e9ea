/*
 * Joins the title front to back, each part bringing its own trailing " - ", so an absent host or
 * kind leaves no stray separator.
 */
#include "emulator/qt/WindowTitle.h"

#include "engine/session/OrvComApi.h"
#include "engine/session/TelnetSettings.h"

namespace orv {

std::string TerminalWindowTitle(const TOrvComApi& session, std::string_view program) {
    const std::string kind = session.GetSessionType();
    const std::string host = session.GetHost();
    std::string title;
    if (!host.empty()) {
        // Only a negative port takes the default; zero is shown as 0.
        const int port = session.GetPort() < 0 ? kTelnetPort : session.GetPort();
        title = host + ":" + std::to_string(port) + " - ";
    }
    if (!kind.empty()) title += kind + " - ";
    return title + std::string(program);
}

}  // namespace orv
