#pragma once
// Fake host script pieces the 3270 session and control tests both play. Header-only.

#include <initializer_list>
#include <string>

namespace orv::test {

// One script from its pieces, in order.
inline std::string Script(std::initializer_list<std::string> parts) {
    std::string text;
    for (const auto& part : parts) text += part;
    return text;
}

// The host offers TN3270E, confirms the device type with the LU name "LU0001" and agrees on
// BIND-IMAGE and RESPONSES.
inline constexpr const char* kTn3270e = R"(
    send IAC DO TN3270E
    expect IAC WILL TN3270E
    send IAC SB TN3270E 08 02 IAC SE
    expect IAC SB TN3270E 02 07 "IBM-3278-2-E" IAC SE
    send IAC SB TN3270E 02 04 "IBM-3278-2-E" 01 "LU0001" IAC SE
    expect IAC SB TN3270E 03 07 00 02 03 04 IAC SE
    send IAC SB TN3270E 03 04 00 02 IAC SE
)";

// Plain TN3270 (or TN5250 after its NEW-ENVIRON): TERMINAL-TYPE, END-OF-RECORD and BINARY
// both ways. The terminal type the client names must be `terminalType`; any is taken when
// it is empty.
inline std::string PlainTelnetStart(const std::string& terminalType = {}) {
    const std::string named = terminalType.empty()
                                  ? std::string("    expect-until IAC SE\n")
                                  : "    expect IAC SB TERMINAL-TYPE 00 \"" + terminalType + "\" IAC SE\n";
    return R"(
    send IAC DO TERMINAL-TYPE
    expect IAC WILL TERMINAL-TYPE
    send IAC SB TERMINAL-TYPE 01 IAC SE
)" + named + R"(    send IAC DO EOR IAC WILL EOR IAC DO BINARY IAC WILL BINARY
    expect IAC WILL EOR IAC DO EOR IAC WILL BINARY IAC DO BINARY
)";
}

// Plain TN3270, then a screen with one input field holding the cursor, and the typed
// command's record.
inline const std::string kPlainCommandTyped = PlainTelnetStart() + R"(
    send F5 C3 11 40 40 1D 60 ebcdic "CMD" 11 40 C5 1D 40 11 C1 C6 1D 60 11 40 C6 13 IAC EOR
    expect-record 7D ...
)";

}  // namespace orv::test
