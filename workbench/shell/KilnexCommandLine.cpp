#include "workbench/shell/KilnexCommandLine.h"

#include <algorithm>

#include "engine/base/TextCase.h"

namespace orv {

namespace {

constexpr std::string_view kDump = "/DUMP";

// "/DUMP" stands in the option table for the help alone: it does not start with '-', so the
// reader hands it over as an operand.
const ProgramOptions kProgram{
    .name = "kilnex",
    .operands = "",
    .about = "The workbench: a live terminal on a stored connection, the trace of its screens, the\n"
             "template designer, and the XML and script views. Without a display it writes its\n"
             "picture (into the --screenshot file, else kilnex.png) and ends.",
    .options = {
        {kDump, "", "offers \"Read Dump \" in the File menu (any letter case)"},
        {"--profiles", "DIR", "the folder of the profile stores (default: the user's configuration folder)"},
        {"--connect", "NAME", "connects the stored connection NAME at the start"},
        {"--keys", "TEXT", "types TEXT after the last screen and waits for the next (may come again)"},
        {"--script", "FILE", "loads the script FILE into the \"Scripting\" view"},
        {"--run", "", "runs the --script once the connection is up"},
        {"--view", "CAPTION", "brings the tab or the docked panel of that caption to the front"},
        {"--screenshot", "FILE", "writes a picture of the workbench into the PNG FILE and ends"},
        {"--trace-file", "FILE", "opens the trace file FILE, as \"Open\" does"},
        {"--save-trace", "FILE", "saves the trace into FILE when the program ends"},
        {"--save-screen", "FILE", "saves the last screen as an XML document into FILE"},
        {"--dump", "FILE", "opens the dump viewer on the data dump FILE (with /DUMP)"},
        {"--replay", "N", "replays the Nth listed dump, from 1 (with --dump; may come again)"},
        {"--follow", "NAME", "follows the stored trace connection NAME"},
        {"--session", "TEXT", "picks the first followed session whose name holds TEXT (with --follow)"},
        {"--templates", "DIR", "switches the template designer on with the template folder DIR"},
    },
    .helpLine = "prints this help and ends (also -h)",
};

// A --replay number: 1 or more, digits only.
std::optional<int> EntryNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int number = std::stoi(text);
    if (number < 1) return std::nullopt;
    return number;
}

// An option whose value is one text kept as given; the last such option counts.
struct TextOption {
    std::string_view name;
    std::string KilnexOptions::*field;
};

constexpr TextOption kTexts[] = {
    {"--profiles", &KilnexOptions::profiles},      {"--connect", &KilnexOptions::connect},
    {"--script", &KilnexOptions::script},          {"--view", &KilnexOptions::view},
    {"--screenshot", &KilnexOptions::screenshot},  {"--trace-file", &KilnexOptions::traceFile},
    {"--save-trace", &KilnexOptions::saveTrace},   {"--save-screen", &KilnexOptions::saveScreen},
    {"--dump", &KilnexOptions::dumpFile},          {"--follow", &KilnexOptions::follow},
    {"--templates", &KilnexOptions::templates},
};

// Sets the option's field; false when its value is refused.
bool Take(const GivenOption& given, KilnexOptions& options) {
    if (given.name == "--run") return options.run = true;
    const std::string& value = given.values.front();
    if (given.name == "--replay") {
        const auto entry = EntryNumber(value);
        if (entry) options.replay.push_back(*entry);
        return entry.has_value();
    }
    if (given.name == "--keys") {
        options.keys.push_back(value);
    } else if (given.name == "--session") {
        options.session = value;
    } else {
        const auto text = std::ranges::find(kTexts, std::string_view(given.name), &TextOption::name);
        options.*(text->field) = value;
    }
    return true;
}

// The first option that needs another the command line lacks, as "--x needs --y".
std::optional<std::string> MissingCompanion(const KilnexOptions& options) {
    if (options.run && options.script.empty()) return "--run needs --script";
    if (options.session && options.follow.empty()) return "--session needs --follow";
    if (!options.dumpFile.empty() && !options.dump) return "--dump needs /DUMP";
    if (!options.replay.empty() && options.dumpFile.empty()) return "--replay needs --dump";
    return std::nullopt;
}

}  // namespace

const ProgramOptions& KilnexProgram() { return kProgram; }

std::optional<std::string> FillKilnexOptions(const CommandLine& line, KilnexOptions& options) {
    for (const GivenOption& given : line.options) {
        if (!Take(given, options)) return "option '" + given.name + "' does not take '" + given.values.front() + "'";
    }
    const std::size_t rest = line.restAt.value_or(line.operands.size());
    for (std::size_t i = 0; i < line.operands.size(); ++i) {
        const std::string& operand = line.operands[i];
        if (i < rest && SameText(operand, kDump)) {
            options.dump = true;
        } else if (!operand.empty()) {  // an empty word (a quoted unset shell variable) is no argument
            return "unexpected argument '" + operand + "'";
        }
    }
    return MissingCompanion(options);
}

bool HasDumpSwitch(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments, [](const std::string& arg) { return SameText(arg, kDump); });
}

KilnexCommandLine ReadKilnexCommandLine(const std::vector<std::string>& arguments) {
    const CommandLine line = kProgram.Parse(arguments);
    KilnexCommandLine read;
    if (line.endStatus) {
        read.help = *line.endStatus == 0;
        read.error = line.fault;
        return read;
    }
    KilnexOptions options;
    if (auto why = FillKilnexOptions(line, options)) {
        read.error = std::move(*why);
    } else {
        read.options = std::move(options);
    }
    return read;
}

std::optional<KilnexOptions> ParseKilnexArguments(const std::vector<std::string>& arguments) {
    return ReadKilnexCommandLine(arguments).options;
}

std::string KilnexHelpText() { return kProgram.Help(); }

}  // namespace orv
