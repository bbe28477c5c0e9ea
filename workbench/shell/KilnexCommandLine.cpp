#include "workbench/shell/KilnexCommandLine.h"

#include <algorithm>
#include <span>

#include "engine/base/TextCase.h"

namespace orv {

namespace {

// A --replay number: 1 or more, digits only.
std::optional<int> EntryNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int number = std::stoi(text);
    if (number < 1) return std::nullopt;
    return number;
}

// Takes an option's value (empty for a switch); false when the value is refused.
using Take = bool (*)(KilnexOptions&, const std::string&);

struct OptionRow {
    const char* name;
    const char* value;  // null: a switch
    const char* help;
    Take take;
};

const OptionRow kOptions[] = {
    {"/DUMP", nullptr, "offers \"Read Dump \" in the File menu (any letter case)",
     [](KilnexOptions& o, const std::string&) { return o.dump = true; }},
    {"--profiles", "DIR", "the folder of the profile stores (default: the user's configuration folder)",
     [](KilnexOptions& o, const std::string& v) { o.profiles = v; return true; }},
    {"--connect", "NAME", "connects the stored connection NAME at the start",
     [](KilnexOptions& o, const std::string& v) { o.connect = v; return true; }},
    {"--keys", "TEXT", "types TEXT after the last screen and waits for the next (may come again)",
     [](KilnexOptions& o, const std::string& v) { o.keys.push_back(v); return true; }},
    {"--script", "FILE", "loads the script FILE into the \"Scripting\" view",
     [](KilnexOptions& o, const std::string& v) { o.script = v; return true; }},
    {"--run", nullptr, "runs the --script once the connection is up",
     [](KilnexOptions& o, const std::string&) { return o.run = true; }},
    {"--view", "CAPTION", "brings the tab or the docked panel of that caption to the front",
     [](KilnexOptions& o, const std::string& v) { o.view = v; return true; }},
    {"--screenshot", "FILE", "writes a picture of the workbench into the PNG FILE and ends",
     [](KilnexOptions& o, const std::string& v) { o.screenshot = v; return true; }},
    {"--trace-file", "FILE", "opens the trace file FILE, as \"Open\" does",
     [](KilnexOptions& o, const std::string& v) { o.traceFile = v; return true; }},
    {"--save-trace", "FILE", "saves the trace into FILE when the program ends",
     [](KilnexOptions& o, const std::string& v) { o.saveTrace = v; return true; }},
    {"--save-screen", "FILE", "saves the last screen as an XML document into FILE",
     [](KilnexOptions& o, const std::string& v) { o.saveScreen = v; return true; }},
    {"--dump", "FILE", "opens the dump viewer on the data dump FILE (with /DUMP)",
     [](KilnexOptions& o, const std::string& v) { o.dumpFile = v; return true; }},
    {"--replay", "N", "replays the Nth listed dump, from 1 (with --dump; may come again)",
     [](KilnexOptions& o, const std::string& v) {
         const auto entry = EntryNumber(v);
         if (entry) o.replay.push_back(*entry);
         return entry.has_value();
     }},
    {"--follow", "NAME", "follows the stored trace connection NAME",
     [](KilnexOptions& o, const std::string& v) { o.follow = v; return true; }},
    {"--session", "TEXT", "picks the first followed session whose name holds TEXT (with --follow)",
     [](KilnexOptions& o, const std::string& v) { o.session = v; return true; }},
    {"--templates", "DIR", "switches the template designer on with the template folder DIR",
     [](KilnexOptions& o, const std::string& v) { o.templates = v; return true; }},
};

const OptionRow* FindOption(const std::string& arg) {
    for (const OptionRow& row : kOptions) {
        if (row.name[0] == '/' ? SameText(arg, row.name) : arg == row.name) return &row;
    }
    return nullptr;
}

// The first option that needs another the command line lacks, as "--x needs --y".
std::string MissingCompanion(const KilnexOptions& options) {
    if (options.run && options.script.empty()) return "--run needs --script";
    if (options.session && options.follow.empty()) return "--session needs --follow";
    if (!options.dumpFile.empty() && !options.dump) return "--dump needs /DUMP";
    if (!options.replay.empty() && options.dumpFile.empty()) return "--replay needs --dump";
    return {};
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

KilnexCommandLine Help() {
    KilnexCommandLine line;
    line.help = true;
    return line;
}

// The fault, unless --help stands among the arguments not read yet: help wins anywhere.
KilnexCommandLine Fault(std::string text, std::span<const std::string> rest) {
    const auto end = std::ranges::find(rest, std::string("--"));
    if (std::any_of(rest.begin(), end, IsHelp)) return Help();
    KilnexCommandLine line;
    line.error = std::move(text);
    return line;
}

}  // namespace

bool HasDumpSwitch(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments, [](const std::string& arg) { return SameText(arg, "/DUMP"); });
}

KilnexCommandLine ReadKilnexCommandLine(const std::vector<std::string>& arguments) {
    KilnexOptions options;
    bool operands = false;
    // A stray argument is named once the rest holds no wrong option, which is named first.
    std::string stray;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (!operands && arg == "--") {
            operands = true;
            continue;
        }
        if (!operands && IsHelp(arg)) return Help();
        const std::span<const std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
        const OptionRow* row = operands ? nullptr : FindOption(arg);
        if (row == nullptr) {
            if (!operands && arg.size() > 1 && arg[0] == '-') return Fault("unknown option '" + arg + "'", rest);
            if (stray.empty()) stray = arg;
            continue;
        }
        if (row->value == nullptr) {
            row->take(options, {});
            continue;
        }
        if (i + 1 >= arguments.size()) return Fault("option '" + arg + "' needs a value", {});
        const std::string& value = arguments[++i];
        if (!row->take(options, value)) return Fault("option '" + arg + "' does not take '" + value + "'", rest);
    }
    if (!stray.empty()) return Fault("unexpected argument '" + stray + "'", {});
    if (std::string missing = MissingCompanion(options); !missing.empty()) return Fault(std::move(missing), {});
    KilnexCommandLine line;
    line.options = std::move(options);
    return line;
}

std::optional<KilnexOptions> ParseKilnexArguments(const std::vector<std::string>& arguments) {
    return ReadKilnexCommandLine(arguments).options;
}

std::string KilnexHelpText() {
    constexpr std::size_t kColumn = 22;  // where the lines' texts start
    std::string text =
        "usage: kilnex [options]\n"
        "The workbench: a live terminal on a stored connection, the trace of its screens, the\n"
        "template designer, and the XML and script views. Without a display it writes its\n"
        "picture (into the --screenshot file, else kilnex.png) and ends.\n"
        "\n"
        "options:\n";
    const auto line = [&](std::string head, const char* help) {
        head.resize(std::max(head.size() + 2, kColumn), ' ');
        text += head + help + "\n";
    };
    for (const OptionRow& row : kOptions) {
        line(std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : std::string()), row.help);
    }
    line("  --help", "prints this help and ends (also -h)");
    return text;
}

}  // namespace orv
