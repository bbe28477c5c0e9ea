#pragma once
// The workbench's command line: kilnex [/DUMP] [options]. Options come in any order, each with
// its value after it; "--" ends them (kilnex takes no operands, so nothing may follow it).
// --keys and --replay may come again. --run needs --script, --session needs --follow. "/DUMP"
// counts in any letter case and at any position; --dump needs it, --replay needs --dump, and
// N counts the listed entries from 1. --help (or -h) asks for the help text.
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramOptions.h"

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

// What the command line asks: the options, the help text, or neither with the fault's text
// ("unknown option '--x'", "option '--x' needs a value", ...).
struct KilnexCommandLine {
    std::optional<KilnexOptions> options;
    bool help = false;
    std::string error;
};

KilnexCommandLine ReadKilnexCommandLine(const std::vector<std::string>& arguments);

// kilnex's options for the shared reader, and the KilnexOptions they fill; why the line is
// refused, when it is (a value, a stray argument, a missing companion).
const ProgramOptions& KilnexProgram();
std::optional<std::string> FillKilnexOptions(const CommandLine& line, KilnexOptions& options);

// ReadKilnexCommandLine's options alone: none for help or a fault.
std::optional<KilnexOptions> ParseKilnexArguments(const std::vector<std::string>& arguments);

// The text --help prints: the usage line, what the program does, one line per option.
std::string KilnexHelpText();

// Whether one of the arguments is "/DUMP", ignoring case.
bool HasDumpSwitch(const std::vector<std::string>& arguments);

}  // namespace orv
