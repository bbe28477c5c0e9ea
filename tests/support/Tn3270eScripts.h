#pragma once
// Fake host script pieces the 3270 session and control tests both play. Header-only.

namespace orv::test {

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

}  // namespace orv::test
