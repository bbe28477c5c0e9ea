#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orv {
namespace {

constexpr const char* kText =
    "; a comment line\r\n"
    "top=before any section\r\n"
    "[Main]\r\n"
    "  LogLevel  =  4  \r\n"
    "LogDir= /var/log/orv/ \r\n"
    "loglevel=9\r\n"
    "   ; indented comment = not a key\r\n"
    "\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"abc\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Latin=\xC1\xE9\xFF\r\n"
    "Trailing=5 ; not a comment here\r\n"
    "Negative=-12\r\n"
    "Plus=+7\r\n"
    "Word=abc\r\n"
    "Huge=99999999999\r\n"
    "[ second ]\n"
    "a=1\n"
    "[broken\n"
    "b=2\n"
    "[MAIN]\n"
    "LogLevel=7\n"
    "Extra=seen only in the duplicate\n";

struct StringCase {
    const char* name;
    const char* section;
    const char* key;
    const char* expected;
};

const StringCase kStringCases[] = {
    {"value trimmed", "Main", "LogDir", "/var/log/orv/"},
    {"section and key ignore case", "mAiN", "LOGDIR", "/var/log/orv/"},
    {"first duplicate key wins", "Main", "LogLevel", "4"},
    {"quotes removed, inner blanks kept", "Main", "Quoted", "  spaced  "},
    {"single quotes removed", "Main", "Single", "x"},
    {"unmatched quote kept", "Main", "HalfQuoted", "\"abc"},
    {"empty value is not the default", "Main", "Empty", ""},
    {"line without = is no key", "Main", "NoEquals", "<def>"},
    {"comment line is no key", "Main", "; indented comment", "<def>"},
    {"8-bit bytes kept", "Main", "Latin", "\xC1\xE9\xFF"},
    {"inline ; is part of the value", "Main", "Trailing", "5 ; not a comment here"},
    {"key before any section ignored", "", "top", "<def>"},
    {"section name trimmed, LF line ends", "Second", "a", "1"},
    {"duplicate section not seen", "Main", "Extra", "<def>"},
    {"unclosed section header ignored", "Second", "b", "2"},
    {"missing section", "Nope", "a", "<def>"},
};

TEST(IniFile, ReadStringFollowsProfileRules) {
    const IniFile ini(kText);
    for (const auto& c : kStringCases) {
        EXPECT_EQ(c.expected, ini.ReadString(c.section, c.key, "<def>")) << c.name;
    }
}

struct IntCase {
    const char* key;
    int expected;
};

const IntCase kIntCases[] = {
    {"LogLevel", 4},   {"Trailing", 5}, {"Negative", -12}, {"Plus", 7},
    {"Word", -1},      {"Empty", -1},   {"Huge", -1},      {"Missing", -1},
};

TEST(IniFile, ReadIntegerTakesLeadingNumberElseDefault) {
    const IniFile ini(kText);
    for (const auto& c : kIntCases) {
        EXPECT_EQ(c.expected, ini.ReadInteger("Main", c.key, -1)) << c.key;
    }
}

TEST(IniFile, LoadReadsFileAndRefusesMissingFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("orv_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "t.ini").string();
    std::ofstream(path, std::ios::binary) << "[S]\nk=v\n";
    const auto ini = IniFile::Load(path);
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ("v", ini->ReadString("s", "K", ""));
    EXPECT_FALSE(IniFile::Load((dir / "missing.ini").string()).has_value());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(IniFileWriter, KeysInFileOrderAndWritesWithoutCase) {
    IniFile ini("[Functions]\r\nPF1=PF1\r\nenter=Enter\r\nPF1=again\r\nClear=Clear\r\n[functions]\r\nlate=1\r\n");
    EXPECT_EQ((std::vector<std::string>{"PF1", "enter", "Clear"}), ini.ReadSection("FUNCTIONS"));
    EXPECT_TRUE(ini.ReadSection("none").empty());

    IniFile written;
    written.WriteString("Profile", "id", "KBD");
    written.WriteString("Functions", "PF1", "PF1");
    written.WriteString("PROFILE", "Description", "Mine");
    written.WriteString("functions", "pf1", "F One");
    EXPECT_EQ("[Profile]\r\nid=KBD\r\nDescription=Mine\r\n\r\n[Functions]\r\nPF1=F One\r\n", written.Text());
    const IniFile reread(written.Text());
    EXPECT_EQ("Mine", reread.ReadString("profile", "description", ""));
    EXPECT_EQ("F One", reread.ReadString("Functions", "PF1", ""));
}

}  // namespace
}  // namespace orv
