#pragma once
// The levels log lines are written at; a log file takes the lines at or below its own level.

namespace orv {

inline constexpr int kLogErrors = 1;      // errors, warnings, screen-lock tracing
inline constexpr int kLogSettings = 2;    // option answers, time-out settings
inline constexpr int kLogConnect = 3;     // TLS set-up and connect failures
inline constexpr int kLogEvents = 4;      // notifications, connect and close
inline constexpr int kLogWaits = 5;       // waits and key strings
inline constexpr int kLogDumps = 6;       // data dumps
inline constexpr int kLogTlsFiles = 7;    // TLS certificate and key files
inline constexpr int kLogTlsDetails = 8;  // TLS password and certificate details
inline constexpr int kLogExits = 9;       // reader-thread exits; a session's debug files log everything

}  // namespace orv
