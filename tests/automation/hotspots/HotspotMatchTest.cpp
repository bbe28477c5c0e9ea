// Matching hotspots against screens: row texts, areas, expressions, actions and splicing.
#include <gtest/gtest.h>

#include <cctype>
#include <atomic>
#include <functional>
#include <thread>

#include "automation/hotspots/CompiledHotspot.h"
#include "automation/hotspots/OrvHotspots.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "tests/automation/hotspots/HotspotTestSupport.h"
#include "tests/support/TestFolder.h"

namespace orv::test {
namespace {

using Setup = std::function<void(TOrvHotspots&)>;

// The style has to be set because a hotspot of style none makes no field. The reference returned
// is the entry inside the set, so callers can go on to change its area, style or active state.
TOrvHotspot& Link(TOrvHotspots& set, const std::string& pattern, const std::string& action = {}) {
    TOrvHotspot& hotspot = set.Items().Add();
    hotspot.SetViewAs(TOrvHotspotViewAs::hsLink);
    hotspot.SetPattern(pattern);
    hotspot.SetActionFieldData(action);
    return hotspot;
}

// An item asks for a leading blank unless told otherwise, and a text at column 1 has none before
// it. Turning that off lets the cases match at the start of a row.
THotSpotItem Item(std::string pattern, std::string action, std::int32_t type = 0) {
    THotSpotItem item;
    item.Pattern = std::move(pattern);
    item.Action = std::move(action);
    item.Type = type;
    item.LeadingSpace = false;
    return item;
}

// The hotspot's own pattern and action stay empty, so the items alone supply both the expression
// to search for and the action to send.
TOrvHotspot& WithItems(TOrvHotspots& set, std::vector<THotSpotItem> items) {
    TOrvHotspot& hotspot = Link(set, {});
    for (auto& item : items) hotspot.AddItem(std::move(item));
    return hotspot;
}

// The setup gets an empty set and runs before the match. A screen field is given as row, column,
// text, editable and visible, the last two being optional.
struct MatchCase {
    const char* name;
    std::vector<ScreenField> screen;
    Setup setup;
    const char* fields;  // Dump after MatchScreen
};

// In the expected dumps " | " parts the fields, "->" marks a hotspot with its action, and a type
// is shown when it is not 0. In the case of leading blanks the match starts at column 14, but its
// two blanks stay with the plain text, so the hotspot starts at 16. In the case of doubled
// backslashes the item's \$1 becomes \\$1, which is an escaped backslash followed by group 1,
// hence \3. The gap between "Cust" at 2 and "omer" at 7 counts as a blank at column 6.
const MatchCase kMatchCases[] = {
    {"no visible protected field leaves the list alone",
     {{1, 1, "PF3", true}, {2, 1, "PF3", false, false}},
     [](TOrvHotspots& set) { Link(set, "PF3", "x"); },
     "1,1 'PF3' | 2,1 'PF3'"},
    {"leading blanks of a match move its column",
     {{1, 1, "ABCDEFGHIJKLM  Exit  X"}},
     [](TOrvHotspots& set) { Link(set, R"(\s\sExit\s\s)", "{PF3}").SetStartCol(5); },
     "1,1 'ABCDEFGHIJKLM  ' | 1,16 'Exit' -> {PF3} | 1,20 '  X'"},
    {"a literal full stop is no wildcard",
     {{1, 1, "AxB A.B"}},
     [](TOrvHotspots& set) {
         // With IsRegExp off the stop is escaped as \x2E, so "AxB" at column 1 is passed over and
         // only the text at column 5 matches.
         auto item = Item("A.B", "hit");
         item.IsRegExp = false;
         WithItems(set, {item});
     },
     "1,1 'AxB ' | 1,5 'A.B' -> hit"},
    {"a literal vertical bar stays an alternation",
     {{1, 1, "A|B"}},
     [](TOrvHotspots& set) {
         // Escaping leaves the vertical bar alone, so the expression still means A or B. It
         // matches at columns 1 and 3, and the bar between them remains as a plain field.
         auto item = Item("A|B", "hit");
         item.IsRegExp = false;
         WithItems(set, {item});
     },
     "1,1 'A' -> hit | 1,2 '|' | 1,3 'B' -> hit"},
    {"case rules belong to each item",
     {{1, 1, "help HELP stop STOP"}},
     [](TOrvHotspots& set) {
         // The loose item switches case off for its own part of the expression and on again after
         // it. So "help" matches at columns 1 and 6, while "STOP" matches only at 16 and the small
         // "stop" stays plain text.
         auto loose = Item("help", "h", 1);
         loose.CaseSensitive = false;
         WithItems(set, {loose, Item("STOP", "s", 1)});
     },
     "1,1 'help' -> h type 1 | 1,5 ' ' | 1,6 'HELP' -> h type 1 | 1,10 ' stop ' | 1,16 'STOP' -> s type 1"},
    {"type 0 puts an AID name in braces",
     {{1, 1, "enter"}},
     [](TOrvHotspots& set) { WithItems(set, {Item("enter", "enter")}); },
     "1,1 'enter' -> {enter}"},
    {"another type sends the name as it is",
     {{1, 1, "enter"}},
     [](TOrvHotspots& set) { WithItems(set, {Item("enter", "enter", 1)}); },
     "1,1 'enter' -> enter type 1"},
    {"a group goes into the action before the braces",
     {{1, 1, "F3=Exit"}},
     [](TOrvHotspots& set) { WithItems(set, {Item(R"(F(\d+)=\w+)", "PF$1")}); },
     "1,1 'F3=Exit' -> {PF3}"},
    {"a backslash of the hotspot's action escapes the dollar",
     {{1, 1, "F3=Exit"}},
     [](TOrvHotspots& set) { Link(set, R"(F(\d)=\w+)", R"(\$1)"); },
     "1,1 'F3=Exit' -> $1"},
    {"an item's backslashes are doubled first",
     {{1, 1, "F3=Exit"}},
     [](TOrvHotspots& set) { WithItems(set, {Item(R"(F(\d)=\w+)", R"(\$1)", 1)}); },
     "1,1 'F3=Exit' -> \\3 type 1"},
    {"no matching item leaves the action empty",
     {{1, 1, "F3=Exit"}},
     [](TOrvHotspots& set) {
         // The hotspot's own pattern finds "Exit", and the items are then asked for the action.
         // None of them matches, so the field is still made but has nothing to send.
         TOrvHotspot& hotspot = WithItems(set, {Item("zzz", "z")});
         hotspot.SetPattern("Exit");
     },
     "1,1 'F3=' | 1,4 'Exit' -> "},
    {"style none makes no field",
     {{1, 1, "Exit"}},
     [](TOrvHotspots& set) { Link(set, "Exit", "x").SetViewAs(TOrvHotspotViewAs::hsNone); },
     "1,1 'Exit'"},
    {"an inactive hotspot makes no field",
     {{1, 1, "Exit"}},
     [](TOrvHotspots& set) { Link(set, "Exit", "x").SetActive(false); },
     "1,1 'Exit'"},
    {"a match over two fields takes the first and cuts the second",
     {{1, 2, "Cust"}, {1, 7, "omer list"}},
     [](TOrvHotspots& set) { Link(set, "Cust +omer", "1"); },
     "1,2 'Cust omer' -> 1 | 1,11 ' list'"},
    {"an editable field under a match stays",
     {{1, 2, "Cust"}, {1, 7, "omer list"}, {1, 20, "__", true}},
     [](TOrvHotspots& set) { Link(set, "Cust", "1"); },
     "1,2 'Cust' -> 1 | 1,7 'omer list' | 1,20 '__'"},
    {"a hotspot inside a longer field splits it",
     {{3, 5, "Press F1 for help"}},
     [](TOrvHotspots& set) { Link(set, "F1", "{PF1}"); },
     "3,5 'Press ' | 3,11 'F1' -> {PF1} | 3,13 ' for help'"},
    {"a later hotspot inside a longer earlier one is dropped",
     {{1, 1, "F12=Cancel"}},
     [](TOrvHotspots& set) {
         // The first match covers columns 1 to 10 and the second would cover 5 to 10. The hotspot
         // added first keeps the range, so no {CLEAR} field appears.
         Link(set, "F12=Cancel", "{PF12}");
         Link(set, "Cancel", "{CLEAR}");
     },
     "1,1 'F12=Cancel' -> {PF12}"},
    {"rows keep their columns and an overlap is appended",
     {{2, 10, "abc"}, {2, 11, "XY"}},
     [](TOrvHotspots& set) { Link(set, "abcXY", "x"); },
     "2,10 'abcXY' -> x"},
    {"the area leaves other rows and columns alone",
     {{1, 1, "F1 F1"}, {2, 1, "F1 F1"}},
     [](TOrvHotspots& set) {
         // Row 1 is outside the area. On row 2 the first "F1" stands at columns 1 and 2, before
         // the start column, while the second fills columns 4 and 5 and so ends exactly at the end
         // column.
         TOrvHotspot& hotspot = Link(set, "F1", "x");
         hotspot.SetStartRow(2);
         hotspot.SetEndRow(2);
         hotspot.SetStartCol(3);
         hotspot.SetEndCol(5);
     },
     "1,1 'F1 F1' | 2,1 'F1 ' | 2,4 'F1' -> x"},
    {"a field on row 0 takes no part",
     {{0, 1, "F1"}, {1, 1, "F1"}},
     [](TOrvHotspots& set) { Link(set, "F1", "x"); },
     "0,1 'F1' | 1,1 'F1' -> x"},
    {"a pattern that does not compile makes nothing",
     {{1, 1, "F1"}},
     [](TOrvHotspots& set) { Link(set, "F(1", "x"); },
     "1,1 'F1'"},
    {"an empty match moves one character on and makes nothing",
     {{1, 1, "ab"}},
     [](TOrvHotspots& set) { Link(set, "x*", "x"); },
     "1,1 'ab'"},
};

class HotspotMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HotspotMatch, Fields) {
    const MatchCase& c = GetParam();
    TOrvHotspots set;
    c.setup(set);
    const auto screen = MakeScreen(c.screen);
    // The match changes the field list in place, so the same screen is dumped afterwards.
    set.MatchScreen(screen);
    EXPECT_EQ(Dump(*screen), c.fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotspotMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. Two cases whose names differ only
                             // in punctuation would clash after the replacement.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

struct AreaCase {
    std::int32_t startRow, startCol, endRow, endCol;
    int lines;
    HotspotArea area;
};

TEST(HotspotArea, Clamps) {
    // The inputs are start row, start column, end row, end column and screen lines; the expected
    // area is first row, first column, last row, last column. A start row of 50 is held to 43 even
    // on 60 lines. An end of 0 means the last line or column 132, an end column of 200 is cut to
    // 132, and an end row of 3 before a start row of 5 also becomes the last line, 24. Starts
    // below 1 become 1.
    const AreaCase cases[] = {
        {50, 0, 0, 0, 60, {43, 1, 60, 132}},
        {0, 0, 0, 200, 24, {1, 1, 24, 132}},
        {5, 0, 3, 0, 24, {5, 1, 24, 132}},
        {2, 10, 30, 20, 24, {2, 10, 24, 20}},
        {-4, -1, 0, 5, 3, {1, 1, 3, 5}},
    };
    for (const auto& c : cases) {
        const HotspotArea area = AreaOf(c.startRow, c.startCol, c.endRow, c.endCol, c.lines);
        EXPECT_EQ(area.firstRow, c.area.firstRow);
        EXPECT_EQ(area.lastRow, c.area.lastRow);
        EXPECT_EQ(area.firstCol, c.area.firstCol);
        EXPECT_EQ(area.lastCol, c.area.lastCol);
    }
}

TEST(HotspotRowTexts, OnlyVisibleProtectedFieldsAtTheirColumns) {
    // Four blanks bring "abc" to column 5. Its trailing blanks are dropped, and "X", whose column
    // 6 is already taken, is appended. The editable field at column 12 is left out. Row 2 has only
    // a hidden field but keeps an empty entry, so that the index still gives the row, and the
    // control character on row 3 leaves no trace at the end.
    const auto screen = MakeScreen({{1, 5, "abc  "}, {1, 6, "X"}, {1, 12, "in", true}, {3, 2, "z\x01"}, {2, 1, "", false, false}});
    EXPECT_EQ(HotspotRowTexts(*screen), (std::vector<std::string>{"    abcX", "", " z"}));
    EXPECT_TRUE(HotspotRowTexts(*MakeScreen({})).empty());
}

TEST(HotspotMatch, FieldCarriesTheHotspotsLook) {
    TOrvHotspots set;
    TOrvHotspot& hotspot = Link(set, "Exit", "{PF3}");
    hotspot.SetToolbar("Leave");
    hotspot.SetColor(0x123456);
    const auto screen = MakeScreen({{1, 1, "Exit"}});
    // The attribute is set on the plain field before the match, to show that the hotspot field
    // replacing it takes the value over.
    screen->Items(0)->SetEab(0x40);
    set.MatchScreen(screen);
    ASSERT_EQ(screen->Count(), 1);
    const auto* field = dynamic_cast<const TOrvHotSpotField*>(screen->Items(0).get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Hotspot(), &hotspot);
    EXPECT_EQ(field->Toolbar(), "Leave");
    EXPECT_EQ(field->ViewAs(), 2);
    EXPECT_EQ(field->Foreground(), 0x123456u);
    EXPECT_EQ(field->Background(), kColorNone);
    EXPECT_EQ(field->Eab(), 0x40);
    EXPECT_EQ(field->Len(), 4);
    EXPECT_FALSE(field->GetEditable());
    EXPECT_TRUE(field->GetVisible());
    EXPECT_FALSE(field->GetModified());
}

TEST(HotspotMatch, EscapeLiteral) {
    // Each special character becomes \x and two capital hex digits. The vertical bar is the
    // exception, which is why a literal item can still hold alternatives.
    EXPECT_EQ(EscapeLiteral("a#$()*+.?[\\]^{}|z"), R"(a\x23\x24\x28\x29\x2A\x2B\x2E\x3F\x5B\x5C\x5D\x5E\x7B\x7D|z)");
    // Bytes above 0x7F pass through unchanged. Only the stop between them is escaped.
    EXPECT_EQ(EscapeLiteral("\xE9.\xFF"), "\xE9\\x2E\xFF");
}

TEST(HotspotMatch, ItemExpression) {
    THotSpotItem item;
    item.Pattern = "a.b";
    // A new item is a case-sensitive regular expression with a leading blank, hence the \s in
    // front.
    EXPECT_EQ(item.Expression(), R"(\sa.b)");
    item.CaseSensitive = false;
    item.LeadingSpace = false;
    item.TrailingSpace = true;
    item.IsRegExp = false;
    // The closing (?-i) ends the case rule with the item, so it cannot reach an expression that
    // follows. The trailing blank stays inside that range.
    EXPECT_EQ(item.Expression(), R"((?i)a\x2Eb\s(?-i))");
}

// The keys a press sends.
class KeyRecorder final : public IKeyStringTarget {
public:
    // Each call is kept as a separate entry, so the tests can tell one press from two as well as
    // check the text.
    void SendKeys(const std::string& keys) override { sent.push_back(keys); }
    std::vector<std::string> sent;
};

TEST(HotspotPress, SendsOnlyWhenTheHandlerSaysSo) {
    TOrvHotspots set;
    Link(set, "Exit", "{PF3}");
    const auto screen = MakeScreen({{1, 1, "Exit"}});
    set.MatchScreen(screen);
    // The field belongs to the screen's list, so the screen must stay alive for as long as this
    // reference is used.
    auto& field = dynamic_cast<TOrvHotSpotField&>(*screen->Items(0));
    KeyRecorder keys;

    set.Press(&keys, field);
    EXPECT_TRUE(keys.sent.empty()) << "no handler, nothing sent";

    int calls = 0;
    set.OnHotspotPressed = [&](TOrvHotSpotField& sender, bool& executeDefault) {
        ++calls;
        EXPECT_EQ(&sender, &field);
        // The flag arrives as false, so a handler that does nothing about it suppresses the keys.
        EXPECT_FALSE(executeDefault);
    };
    set.Press(&keys, field);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(keys.sent.empty()) << "the handler left ExecuteDefault false";

    set.OnHotspotPressed = [](TOrvHotSpotField&, bool& executeDefault) { executeDefault = true; };
    set.Press(&keys, field);
    EXPECT_EQ(keys.sent, std::vector<std::string>{"{PF3}"});
    set.Press(nullptr, field);  // no target: nothing to send to
}

TEST(HotspotPress, AFieldOfADeletedHotspotDoesNothing) {
    TOrvHotspots set;
    Link(set, "Exit", "{PF3}");
    const auto screen = MakeScreen({{1, 1, "Exit"}});
    set.MatchScreen(screen);
    auto& field = dynamic_cast<TOrvHotSpotField&>(*screen->Items(0));
    int calls = 0;
    set.OnHotspotPressed = [&](TOrvHotSpotField&, bool& executeDefault) {
        ++calls;
        executeDefault = true;
    };
    // The field is still on the screen but its hotspot is gone. The handler would ask for the keys
    // to be sent, so a count of 0 shows that Press stops before calling it.
    set.Items().Delete(0);
    KeyRecorder keys;
    set.Press(&keys, field);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(keys.sent.empty());
}

TEST(HotspotMatch, AnEditBetweenScreensTakesEffect) {
    TOrvHotspots set;
    TOrvHotspot& hotspot = Link(set, "Exit", "a");
    auto screen = MakeScreen({{1, 1, "Exit"}});
    set.MatchScreen(screen);
    EXPECT_EQ(Dump(*screen), "1,1 'Exit' -> a");
    hotspot.SetActionFieldData("b");
    // The first match has already replaced the plain field, so a new screen is needed. If the set
    // held on to what it prepared for the first match, the action would still be "a".
    screen = MakeScreen({{1, 1, "Exit"}});
    set.MatchScreen(screen);
    EXPECT_EQ(Dump(*screen), "1,1 'Exit' -> b");
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// A reader thread matches screens while the main thread edits and replaces hotspots: every
// screen sees one state of each definition, and nothing the reader holds goes away under it.
TEST(HotspotMatch, EditsWhileAnotherThreadMatches) {
    TOrvHotspots set;
    Link(set, "Exit", "a");
    std::atomic<bool> stop = false;
    std::atomic<int> screens = 0;
    std::thread reader([&] {
        while (!stop) {
            const auto screen = MakeScreen({{1, 1, "F3=Exit"}, {2, 1, "F1=Help"}});
            set.MatchScreen(screen);
            ++screens;
        }
    });
    // At least 200 edits are made, and they go on until the reader has matched 50 screens. The
    // bound of 1000000 keeps a stalled reader from holding the loop forever.
    for (int i = 0; i < 200 || (screens < 50 && i < 1000000); ++i) {
        TOrvHotspot& added = Link(set, i % 2 ? "Help" : "F\\d", "b");
        added.SetStartRow(i % 3);
        // Entry 0 is edited on every pass and must stay in place, so the deletion below always
        // takes entry 1. That also keeps the set at four hotspots or fewer after each pass.
        set.Items().GetItem(0).SetActionFieldData(std::to_string(i));
        if (set.Items().Count() > 4) set.Items().Delete(1);
    }
    // The flag must be set before the join, since the reader leaves its loop only when it sees it.
    stop = true;
    reader.join();
    EXPECT_GE(screens.load(), 50);
}

}  // namespace
}  // namespace orv::test

namespace orv::test::hotspot_limits {

// 40 letters "a" and a stop: "(a+)+$" tries every split of the letters before failing.
const std::string kRunawayRow = std::string(40, 'a') + "!";

TEST(HotspotRegexLimits, ARunawaySearchEndsAtTheBoundAndSaysSo) {
    const HotspotRegex runaway("(a+)+$");
    RegexMatch match;
    // Search returns false both for a miss and for a search that was cut short. LimitReached tells
    // the two apart.
    EXPECT_FALSE(runaway.Search(kRunawayRow, 0, match));
    EXPECT_TRUE(match.LimitReached());
    // The same match object is used again on purpose: each search has to reset the flag left by
    // the one before.
    EXPECT_TRUE(runaway.Search("aaaa", 0, match)) << "a row it matches quickly still matches";
    EXPECT_FALSE(match.LimitReached());
    EXPECT_FALSE(HotspotRegex("b+").Search(kRunawayRow, 0, match));
    EXPECT_FALSE(match.LimitReached()) << "an ordinary miss is no limit";
}

TEST(HotspotRegexLimits, ARunawayHotspotMatchesNothingOnItsScreenAndTheOthersStillMatch) {
    TestFolder logs("hotspot-limits");
    // The log goes to a folder of this test's own at error level, so the message can be looked for
    // afterwards.
    SetLogDir(logs.Path().string());
    SetLogLevel(kLogErrors);
    TOrvHotspots set;
    TOrvHotspot& runaway = set.Items().Add();
    runaway.SetViewAs(TOrvHotspotViewAs::hsLink);
    runaway.SetDescription("Runaway");
    runaway.SetPattern("(a+)+$");
    runaway.SetActionFieldData("run");
    TOrvHotspot& help = set.Items().Add();
    help.SetViewAs(TOrvHotspotViewAs::hsLink);
    help.SetPattern("Help");
    help.SetActionFieldData("{HELP}");

    // Row 1 alone would give the runaway hotspot a field; a later row stops it for the screen.
    std::vector<ScreenField> rows{{1, 1, "aaa"}};
    // Rows 2 to 23 all hold the costly text, but the message names row 2, the first on which the
    // search hits the bound. "Help" on row 24 comes after them all and must still be found.
    for (int row = 2; row <= 23; ++row) rows.push_back({row, 1, kRunawayRow});
    rows.push_back({24, 1, "Help"});
    const auto screen = MakeScreen(rows);
    set.MatchScreen(screen);
    SetLogLevel(0);
    const std::string dump = Dump(*screen);
    // The search covers the whole dump, so it also shows that the match already found on row 1 was
    // thrown away.
    EXPECT_EQ(dump.find("-> run"), std::string::npos) << dump;
    EXPECT_NE(dump.find("24,1 'Help' -> {HELP}"), std::string::npos) << dump;
    const std::string log = ReadFolderBytes(logs.Path());
    EXPECT_NE(log.find("Hotspot \"Runaway\" matches nothing on this screen: its expression took too long on row 2"), std::string::npos) << log;

    // The set is not edited in between, so this shows that the stop holds for one screen only and
    // does not switch the hotspot off.
    const auto next = MakeScreen({{1, 1, "aaa"}, {24, 1, "Help"}});
    set.MatchScreen(next);
    EXPECT_EQ(Dump(*next), "1,1 'aaa' -> run | 24,1 'Help' -> {HELP}") << "the next screen matches as before";
}

TEST(HotspotRegexLimits, APatternThatDoesNotCompileIsKeptAndMatchesNothing) {
    TOrvHotspots set;
    TOrvHotspot& broken = set.Items().Add();
    broken.SetViewAs(TOrvHotspotViewAs::hsLink);
    broken.SetPattern("(unclosed");
    // The row holds the same characters as the pattern, so falling back to a literal search would
    // show up as a hotspot field.
    const auto screen = MakeScreen({{1, 1, "(unclosed"}});
    set.MatchScreen(screen);
    EXPECT_EQ(Dump(*screen), "1,1 '(unclosed'");
    EXPECT_EQ(set.Items().GetItem(0).Pattern(), "(unclosed");
}

}  // namespace orv::test::hotspot_limits
