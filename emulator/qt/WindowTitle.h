#pragma once
// The title of a terminal's main window. A user with several windows open tells them apart
// by where each is connected, so the title leads with the host, its port and the session's
// kind, as terminal emulators do, and ends with the program's name.
#include <string>
#include <string_view>

namespace orv {

class TOrvComApi;

// "HOST:PORT - KIND - PROGRAM" with the session type as KIND (a negative port is Telnet's 23);
// without a host, a session that plays files instead: "KIND - PROGRAM". Any thread that may read the session's settings.
std::string TerminalWindowTitle(const TOrvComApi& session, std::string_view program);

}  // namespace orv
