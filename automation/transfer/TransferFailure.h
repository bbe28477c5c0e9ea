#pragma once
// What a person is told when a transfer fails. "can't start." (or, for a send of data,
// "Unknown IND$FILE error.") alone does not say why the host never took the command; the
// screen the host answered with (a sign-on panel, a menu, an error line) usually does, so
// programs that show the failure add its first lines.
#include <string>

namespace orv {

class TOrvComApi;

// The component's messages for a transfer the host never started: a receive or an empty send,
// and a send of data.
inline constexpr const char* kTransferCantStart = "can't start.";
inline constexpr const char* kTransferUnknownError = "Unknown IND$FILE error.";
// Rows a failure message quotes: a panel's title and its first line, short enough for one
// message line.
inline constexpr int kQuotedRows = 2;

// The first non-blank rows of the session's screen, at most `rows`, each trimmed with its runs
// of blanks made one, joined by " / "; empty when the screen is blank.
std::string ScreenHeadline(TOrvComApi& session, int rows = kQuotedRows);

// message as it is; either message above, with a session that shows something, becomes
//   can't start. The host showed: "<ScreenHeadline>"
// A screen that cannot be read leaves the message as it is.
std::string TransferFailureText(const std::string& message, TOrvComApi* session);

}  // namespace orv
