#pragma once
// How the programs read their command lines, so that all of them behave alike:
// options in any order around the operands, "--" ending the options, --help (or -h) printing
// the usage, what the program does and one line an option to standard output with status 0,
// and a wrong option named on standard error with the usage status:
//   NAME: unknown option '--x' (see NAME --help)
//   NAME: option '--x' needs a value (see NAME --help)
// The reader knows names and value counts only; what a value means, and which options go
// together, each program checks itself and refuses through Refuse.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct OptionRule {
    std::string_view name;    // "--type"
    std::string_view values;  // the words that follow it, one a value ("MS", "FILE NAME"); empty for a switch
    std::string_view help;    // one line on what it does
};

// One option as given, with its values.
struct GivenOption {
    std::string name;
    std::vector<std::string> values;
};

struct CommandLine {
    // Set when the program ends at once with it: 0 after the help, the usage status after a
    // wrong option.
    std::optional<int> endStatus;
    std::string message;  // with endStatus: the help (standard output) or the refusal (standard error)
    std::string fault;    // with a usage error: what is wrong, as the refusal words it after "NAME: "
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    // With "--": where the words after it begin in operands (a program may hand them on, as
    // runscript hands them to its script).
    std::optional<std::size_t> restAt;

    bool Has(std::string_view name) const;
    // The first value of the last such option; null when it was not given.
    const std::string* Last(std::string_view name) const;
};

struct ProgramOptions {
    std::string_view name;      // "hostscreen"
    std::string_view operands;  // what follows "[options]" on the usage line
    std::string_view about;     // a line or two on what the program does
    std::vector<OptionRule> options;
    std::string_view notes = {};  // printed after the options (a syntax the options refer to)
    int usageStatus = 2;          // the status of a usage error
    std::string_view helpLine = "prints this text and ends (-h too)";  // --help's line in the help

    // Parse, and the message printed where it belongs.
    CommandLine Read(int argc, const char* const* argv) const;
    // The arguments after the program's name; prints nothing.
    CommandLine Parse(std::span<const std::string> args) const;
    std::string Help() const;
    // "NAME: why (see NAME --help)", one line.
    std::string Refusal(std::string_view why) const;
    // The refusal on standard error; returns the usage status.
    int Refuse(std::string_view why) const;

    // The program's options, filled from the command line by fill, which returns why it
    // refuses them; nothing when the program ends at once with status (its help shown, or a
    // usage error named).
    template <class Options>
    std::optional<Options> Read(int argc, const char* const* argv, int& status,
                                std::optional<std::string> (*fill)(const CommandLine&, Options&)) const {
        const CommandLine line = Read(argc, argv);
        Options options;
        if (line.endStatus) {
            status = *line.endStatus;
        } else if (const auto why = fill(line, options)) {
            status = Refuse(*why);
        } else {
            return options;
        }
        return std::nullopt;
    }
};

// text as a whole decimal number in [low, high]; nothing when it is not one.
std::optional<long> ReadNumber(std::string_view text, long low, long high);
// The option's first value as such a number into value; why not, when it is none.
std::optional<std::string> ReadNumber(const GivenOption& option, int low, int high, int& value);

}  // namespace orv
