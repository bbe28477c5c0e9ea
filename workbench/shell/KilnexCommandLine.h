#pragma once
// The workbench's command line: kilnex [/DUMP] [--profiles DIR] [--connect NAME]
// [--keys TEXT]... [--script FILE [--run]] [--view TAB] [--screenshot FILE] [--trace-file FILE]
// [--save-trace FILE] [--save-screen FILE] [--dump FILE [--replay N]...]
// [--follow NAME [--session TEXT]] [--templates DIR]. --run
// needs --script, --session needs --follow. "/DUMP" counts in any
// letter case and at any position; --dump needs it, --replay needs --dump, and N counts the
// listed entries from 1.
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct KilnexOptions {
    bool dump = false;
    std::string profiles;  // the stores' folder; empty: the user's configuration folder
    std::string connect;
    std::vector<std::string> keys;
    std::string view;
    std::string screenshot;
    std::string script;  // loaded into the script view at the start
    bool run = false;    // and run once the connection is up
    std::string dumpFile;     // opened in the dump viewer at the start
    std::vector<int> replay;  // listed entries replayed, in this order
    std::string traceFile;  // opened in the trace viewer at the start
    std::string saveTrace;  // the trace saved here before the end
    std::string saveScreen;  // "Save Screen &as" answered with this after the last screen
    std::string templates;  // the template designer switched on with this folder at the start
    std::string follow;     // the trace connection followed at the start
    // The picker answered with the first session whose name holds this (empty: the first).
    std::optional<std::string> session;
};

// None for an unknown option, an option without its value, or a stray argument.
std::optional<KilnexOptions> ParseKilnexArguments(const std::vector<std::string>& arguments);

// Whether one of the arguments is "/DUMP", ignoring case.
bool HasDumpSwitch(const std::vector<std::string>& arguments);

}  // namespace orv
