// The workbench's command line: options with their values, "/DUMP" anywhere in any case, and
// what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench/shell/KilnexCommandLine.h"

namespace orv {
namespace kilnexcmdtest {

TEST(KilnexCommandLine, TakesEveryOptionWithItsValue) {
    const auto options = ParseKilnexArguments({"--profiles", "/p", "--connect", "Demo", "--keys", "joe{TAB}",
                                               "--keys", "demo{ENTER}", "--view", "XML", "--screenshot", "a.png", "--run", "--script", "s.vbs"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->profiles, "/p");
    EXPECT_EQ(options->connect, "Demo");
    EXPECT_EQ(options->keys, (std::vector<std::string>{"joe{TAB}", "demo{ENTER}"}));
    EXPECT_EQ(options->view, "XML");
    EXPECT_EQ(options->screenshot, "a.png");
    EXPECT_EQ(options->script, "s.vbs");
    EXPECT_TRUE(options->run);
    EXPECT_FALSE(options->dump);
    EXPECT_FALSE(ParseKilnexArguments({"--script", "s.vbs"})->run);
}

TEST(KilnexCommandLine, TakesTheFileASavedScreenGoesTo) {
    const auto options = ParseKilnexArguments({"--view", "XML", "--save-screen", "screen.xml"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->saveScreen, "screen.xml");
    EXPECT_FALSE(ParseKilnexArguments({"--save-screen"})) << "the file is missing";
}

TEST(KilnexCommandLine, TakesTheTemplateFolderTheDesignerStartsWith) {
    const auto options = ParseKilnexArguments({"--templates", "xtp", "--connect", "demo"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->templates, "xtp");
    EXPECT_TRUE(ParseKilnexArguments({})->templates.empty());
    EXPECT_FALSE(ParseKilnexArguments({"--templates"})) << "the folder is missing";
}

TEST(KilnexCommandLine, TakesTheTraceFileToOpenAndTheOneToSave) {
    const auto options = ParseKilnexArguments({"--trace-file", "in.hst", "--save-trace", "out.hst"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->traceFile, "in.hst");
    EXPECT_EQ(options->saveTrace, "out.hst");
}

TEST(KilnexCommandLine, DumpCountsInAnyCaseAndPosition) {
    struct Case {
        std::vector<std::string> arguments;
        bool dump;
    };
    const Case cases[] = {
        {{}, false},
        {{"/DUMP"}, true},
        {{"--view", "XML", "/dump"}, true},
        {{"/Dump", "--connect", "Demo"}, true},
        {{"DUMP"}, false},
        {{"/DUMPS"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasDumpSwitch(c.arguments), c.dump) << testing::PrintToString(c.arguments);
        if (const auto options = ParseKilnexArguments(c.arguments)) {
            EXPECT_EQ(options->dump, c.dump);
        }
    }
}

TEST(KilnexCommandLine, DumpFileAndReplaysInTheirOrder) {
    const auto options = ParseKilnexArguments({"--replay", "3", "/dump", "--dump", "d.dat", "--replay", "1"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->dumpFile, "d.dat");
    EXPECT_EQ(options->replay, (std::vector<int>{3, 1}));
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--dump", "d.dat"},
             {"/DUMP", "--replay", "1"},
             {"/DUMP", "--dump", "d.dat", "--replay", "0"},
             {"/DUMP", "--dump", "d.dat", "--replay", "-1"},
             {"/DUMP", "--dump", "d.dat", "--replay", "x"},
             {"/DUMP", "--dump", "d.dat", "--replay"}}) {
        EXPECT_FALSE(ParseKilnexArguments(arguments)) << testing::PrintToString(arguments);
    }
}

TEST(KilnexCommandLine, FollowsATraceConnectionWithOrWithoutASessionText) {
    const auto chosen = ParseKilnexArguments({"--follow", "Demo trace", "--session", ""});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->follow, "Demo trace");
    EXPECT_EQ(chosen->session, std::optional<std::string>(""));
    const auto asked = ParseKilnexArguments({"--follow", "Demo trace"});
    ASSERT_TRUE(asked);
    EXPECT_FALSE(asked->session) << "the picker is left to a person";
    EXPECT_FALSE(ParseKilnexArguments({"--session", "x"})) << "--session needs --follow";
    EXPECT_FALSE(ParseKilnexArguments({"--follow"}));
}

TEST(KilnexCommandLine, RefusesUnknownOptionsMissingValuesAndStrayArguments) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--connect"}, {"--keys"}, {"--screenshot"}, {"--script"}, {"--trace-file"}, {"--save-trace"}, {"--run"}, {"--run", "--view", "XML"}, {"--style", "x"}, {"Demo"}, {"DUMP"}}) {
        EXPECT_FALSE(ParseKilnexArguments(arguments)) << testing::PrintToString(arguments);
    }
}

TEST(KilnexCommandLine, NamesWhatIsWrongWithACommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--connect", "Demo", "-x"}, "unknown option '-x'"},
        {{"--view", "XML", "--connect"}, "option '--connect' needs a value"},
        {{"/DUMP", "--dump", "d.dat", "--replay", "0"}, "option '--replay' does not take '0'"},
        {{"Demo"}, "unexpected argument 'Demo'"},
        {{"Demo", "--bogus"}, "unknown option '--bogus'"},
        {{"Demo", "--connect", "Demo", "Other"}, "unexpected argument 'Demo'"},
        {{"--", "--connect", "Demo"}, "unexpected argument '--connect'"},
        {{"--run"}, "--run needs --script"},
        {{"--session", "x"}, "--session needs --follow"},
        {{"--dump", "d.dat"}, "--dump needs /DUMP"},
        {{"/DUMP", "--replay", "1"}, "--replay needs --dump"},
    };
    for (const Case& c : cases) {
        const KilnexCommandLine line = ReadKilnexCommandLine(c.arguments);
        EXPECT_EQ(line.error, c.error) << testing::PrintToString(c.arguments);
        EXPECT_FALSE(line.options);
        EXPECT_FALSE(line.help);
    }
    const KilnexCommandLine ended = ReadKilnexCommandLine({"--connect", "Demo", "--"});
    ASSERT_TRUE(ended.options) << ended.error;
    EXPECT_EQ(ended.options->connect, "Demo");
}

TEST(KilnexCommandLine, HelpWinsWhereverItStandsAndListsEachOptionItTakes) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--connect", "Demo", "--help"}, {"--bogus", "-h"}}) {
        const KilnexCommandLine line = ReadKilnexCommandLine(arguments);
        EXPECT_TRUE(line.help) << testing::PrintToString(arguments);
        EXPECT_FALSE(line.options);
    }
    const std::string text = KilnexHelpText();
    EXPECT_EQ(text.rfind("usage: kilnex [options]\n", 0), 0u) << text;
    std::vector<std::string> listed;
    for (std::size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 1)) {
        const std::size_t start = at + 3;
        const std::size_t end = text.find(' ', start);
        const std::string name = text.substr(start, end - start);
        listed.push_back(name);
        const std::size_t valueEnd = text.find(' ', end + 1);
        const bool takesValue = text[end + 1] >= 'A' && text[end + 1] <= 'Z';
        const std::string value = takesValue ? text.substr(end + 1, valueEnd - end - 1) : std::string();
        // Each listed option is one the reader knows, with the value the line names.
        std::vector<std::string> arguments{name};
        if (takesValue) arguments.push_back(value == "N" ? "1" : value);
        const std::string error = ReadKilnexCommandLine(arguments).error;
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << name;
        EXPECT_EQ(error.find("needs a value"), std::string::npos) << name;
    }
    const std::vector<std::string> expected{"/DUMP",        "--profiles",   "--connect",    "--keys",
                                            "--script",     "--run",        "--view",       "--screenshot",
                                            "--trace-file", "--save-trace", "--save-screen", "--dump",
                                            "--replay",     "--follow",     "--session",    "--templates",
                                            "--help"};
    EXPECT_EQ(listed, expected);
}

}  // namespace kilnexcmdtest
}  // namespace orv
