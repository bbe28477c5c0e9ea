#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/ProgramOptions.h"

namespace orv::examples {
namespace {

const ProgramOptions kProgram{
    .name = "prog",
    .operands = "FILE",
    .about = "Does what a test asks.",
    .options = {{"--fields", "", "each field on a line"},
                {"--type", "3270|5250", "the session's kind"},
                {"--profile", "FILE NAME", "the profile NAME of the store FILE"},
                {"--keys", "TEXT", "keys to type, in turn"}},
};

// What a command line read into: the options in order, then the operands; or the status and
// the message of a program that ends at once (its first line).
std::string Transcript(const CommandLine& line) {
    if (line.endStatus) return "end " + std::to_string(*line.endStatus) + ": " + line.message.substr(0, line.message.find('\n'));
    std::string text;
    for (const GivenOption& option : line.options) {
        text += option.name;
        for (const std::string& value : option.values) text += " " + value;
        text += "; ";
    }
    text += "|";
    for (const std::string& operand : line.operands) text += " " + operand;
    return text;
}

TEST(ProgramOptionsTest, ReadsOptionsAnywhereAndNamesAWrongOne) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* read;
    };
    const Case kCases[] = {
        {"an option after the operand", {"model.hsv", "--fields"}, "--fields; | model.hsv"},
        {"an option before the operand", {"--fields", "model.hsv"}, "--fields; | model.hsv"},
        {"repeats kept in order", {"--keys", "a", "x", "--keys", "b"}, "--keys a; --keys b; | x"},
        {"two values", {"--profile", "s.xml", "Demo", "--type", "5250"}, "--profile s.xml Demo; --type 5250; |"},
        {"a value may start with a dash", {"--keys", "-x", "f"}, "--keys -x; | f"},
        {"-- ends the options", {"--fields", "--", "--type", "-x", "--help"}, "--fields; | --type -x --help"},
        {"a lone dash is an operand", {"-", "--fields"}, "--fields; | -"},
        {"an unknown option", {"f", "--colour"}, "end 2: prog: unknown option '--colour' (see prog --help)"},
        {"an unknown short option", {"-q", "f"}, "end 2: prog: unknown option '-q' (see prog --help)"},
        {"the first wrong option is named", {"--a", "--type"}, "end 2: prog: unknown option '--a' (see prog --help)"},
        {"a value missing", {"f", "--type"}, "end 2: prog: option '--type' needs a value (see prog --help)"},
        {"one of two values missing", {"--profile", "s.xml"}, "end 2: prog: option '--profile' needs 2 values (see prog --help)"},
        {"--help wins over a wrong option", {"--colour", "--help"}, "end 0: usage: prog [options] FILE"},
        {"-h is --help", {"f", "-h"}, "end 0: usage: prog [options] FILE"},
    };
    for (const Case& c : kCases) EXPECT_EQ(Transcript(kProgram.Parse(c.args)), c.read) << c.name;
}

// The words after "--" can be told from the operands before it, and may be none.
TEST(ProgramOptionsTest, TheWordsAfterTheEndOfOptionsAreFound) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::size_t> restAt;
    };
    const Case kCases[] = {
        {{"script.vbs", "host", "--", "a", "--b"}, 2},
        {{"script.vbs", "--fields", "--"}, 1},
        {{"--", "x"}, 0},
        {{"script.vbs", "host"}, std::nullopt},
    };
    for (const Case& c : kCases) EXPECT_EQ(kProgram.Parse(c.args).restAt, c.restAt) << c.args.size();
}

TEST(ProgramOptionsTest, HelpListsEveryOptionOnALineOfItsOwn) {
    ProgramOptions program = kProgram;
    program.options.push_back({"--a-very-long-option-name", "WITH VALUES", "still one line"});
    program.notes = "Notes follow the options.";
    EXPECT_EQ(program.Help(),
              "usage: prog [options] FILE\n"
              "Does what a test asks.\n"
              "\n"
              "options:\n"
              "  --fields             each field on a line\n"
              "  --type 3270|5250     the session's kind\n"
              "  --profile FILE NAME  the profile NAME of the store FILE\n"
              "  --keys TEXT          keys to type, in turn\n"
              "  --a-very-long-option-name WITH VALUES  still one line\n"
              "  --help               prints this text and ends (-h too)\n"
              "\n"
              "Notes follow the options.\n");
}

TEST(ProgramOptionsTest, AProgramMayKeepAUsageStatusOfItsOwn) {
    ProgramOptions program = kProgram;
    program.usageStatus = 3;
    EXPECT_EQ(Transcript(program.Parse(std::vector<std::string>{"--x"})),
              "end 3: prog: unknown option '--x' (see prog --help)");
    EXPECT_EQ(program.Refusal("two targets"), "prog: two targets (see prog --help)\n");
}

TEST(ProgramOptionsTest, ReadsWholeNumbersInTheirRange) {
    struct Case {
        const char* text;
        long low, high;
        std::optional<long> read;
    };
    const Case kCases[] = {
        {"5", 1, 10, 5},   {"10", 1, 10, 10}, {"11", 1, 10, {}}, {"0", 1, 10, {}},   {"-3", -5, 5, -3},
        {"", 0, 10, {}},   {"x", 0, 10, {}},  {"5x", 0, 10, {}}, {" 5", 0, 10, {}},  {"+5", 0, 10, {}},
        {"99999999999999999999", 0, 10, {}},
    };
    for (const Case& c : kCases) EXPECT_EQ(ReadNumber(c.text, c.low, c.high), c.read) << '"' << c.text << '"';

    int value = 7;
    EXPECT_EQ(ReadNumber(GivenOption{"--timeout", {"9"}}, 1, 10, value), std::nullopt);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(ReadNumber(GivenOption{"--timeout", {"0"}}, 1, 10, value),
              "--timeout takes a whole number from 1 to 10, not \"0\"");
    EXPECT_EQ(value, 9) << "a refused value was kept";
}

// A session program's (TARGET | --profile FILE NAME).
TEST(ProgramOptionsTest, ASessionIsATargetOrAProfileOfAStore) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* read;  // "target|file|name", or why not
    };
    const Case kCases[] = {
        {"a target", {"host:2323"}, "host:2323||"},
        {"a profile", {"--profile", "s.xml", "Demo"}, "|s.xml|Demo"},
        {"neither", {"--fields"}, "name a TARGET or a --profile, one of them"},
        {"both", {"host", "--profile", "s.xml", "Demo"}, "name a TARGET or a --profile, one of them"},
        {"two targets", {"host", "other"}, "one TARGET only, not \"other\" too"},
        {"two profiles", {"--profile", "s.xml", "A", "--profile", "s.xml", "B"}, "one --profile only"},
    };
    for (const Case& c : kCases) {
        std::string target, file, name;
        const auto why = ReadTarget(kProgram.Parse(c.args), target, file, name);
        EXPECT_EQ(why.value_or(target + "|" + file + "|" + name), c.read) << c.name;
    }
}

}  // namespace
}  // namespace orv::examples
