// The language's library as scripts use it: dates, number formats and the other functions,
// and the runtime's RegExp, Dictionary and FileSystemObject made by CreateObject. One table per
// area; each row names what it checks, and its expected value is the language's answer in the
// C locale (dates "MM/DD/YY", 24-hour times, "." before decimals).
#include <gtest/gtest.h>

#include <string>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/vbs/VbsFakes.h"

namespace orv::script::vbs::test {
namespace {

struct LibraryRow {
    const char* checks;
    const char* script;
    const char* result;  // "Subtype:text" of r, or "#number" of the error
};

// The subtype and text of a value: "Date:01/31/26", "Long:3", "Null".
std::string ShowValue(const com::Variant& value) {
    static const std::pair<com::VARTYPE, const char*> kNames[] = {
        {com::VT_I2, "Integer"}, {com::VT_I4, "Long"},    {com::VT_R4, "Single"},  {com::VT_R8, "Double"},
        {com::VT_CY, "Currency"}, {com::VT_DATE, "Date"}, {com::VT_BSTR, "String"}, {com::VT_BOOL, "Boolean"},
        {com::VT_UI1, "Byte"},
    };
    if (value.Type() == com::VT_EMPTY) return "Empty";
    if (value.Type() == com::VT_NULL) return "Null";
    if (value.Type() == com::VT_DISPATCH) return "Object";
    if (value.Type() & com::VT_ARRAY) return "Array";
    for (const auto& [type, name] : kNames) {
        if (type != value.Type()) continue;
        com::Variant text;
        com::VariantChangeType(text.Out(), &value.Raw(), com::VARIANT_ALPHABOOL, com::VT_BSTR);
        return std::string(name) + ":" + text.Ansi();
    }
    return "vt " + std::to_string(value.Type());
}

class VbsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Succeeded(com::CoInitialize(nullptr)));
    }
    void TearDown() override {
        while (com::IsApartmentThread()) com::CoUninitialize();
        Dispatcher::Reset();
    }

    // Runs the script in a new engine, "@" standing for the scratch folder.
    std::string Outcome(std::string script) {
        for (std::size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + 1)) {
            script.replace(at, 1, folder.Path().string());
        }
        FakeSite site;
        VbsEngine engine(site);
        engine.ParseScriptText(script);
        if (const auto& error = engine.LastError()) return "#" + std::to_string(error->Number);
        return ShowValue(engine.Value("r"));
    }

    void RunTable(std::initializer_list<LibraryRow> rows) {
        for (const LibraryRow& row : rows) EXPECT_EQ(Outcome(row.script), row.result) << row.checks << "\n" << row.script;
    }

    TestFolder folder{"vbs-library"};
};

TEST_F(VbsLibraryTest, Dates) {
    RunTable({
        {"a literal reads month first", "r = #1/31/2026#", "Date:01/31/26"},
        {"a literal with the year first and a time", "r = #2026-01-31 10:00#", "Date:01/31/26 10:00:00"},
        {"a literal with PM", "r = #1/31/2026 10:30 PM#", "Date:01/31/26 22:30:00"},
        {"a literal with the month's name", "r = #January 31, 2026#", "Date:01/31/26"},
        {"a literal of a time alone", "r = #10:05:30#", "Date:10:05:30"},
        {"a literal of no such day", "r = #2/30/2026#", "#1002"},
        {"a literal without its end", "r = #1/31/2026", "#1002"},
        {"a date plus days is a date", "r = #1/31/2026# + 1", "Date:02/01/26"},
        {"a fraction of a day is a time", "r = #1/31/2026# + 0.5", "Date:01/31/26 12:00:00"},
        {"a number plus a date is a date", "r = 1 + #1/31/2026#", "Date:02/01/26"},
        {"a date minus days is a date", "r = #3/1/2026# - 1", "Date:02/28/26"},
        {"a date minus a date is days", "r = #3/1/2026# - #2/1/2026#", "Double:28"},
        {"a date times a number is a Double", "r = TypeName(#1/2/1900# * 2)", "String:Double"},
        {"a date past the range is a Double", "r = #12/31/9999# + 1", "Double:2958466"},
        {"dates compare in time", "r = #1/1/2026 23:59# < #1/2/2026#", "Boolean:True"},
        {"a date before day zero keeps its time", "r = CDbl(#12/29/1899 06:00#)", "Double:-1.25"},
        {"DateSerial runs past December", "r = DateSerial(2026, 13, 1)", "Date:01/01/27"},
        {"DateSerial day 0 is the month before's last", "r = DateSerial(2026, 3, 0)", "Date:02/28/26"},
        {"DateSerial two-digit years", "r = Year(DateSerial(29, 1, 1)) & \",\" & Year(DateSerial(30, 1, 1))",
         "String:2029,1930"},
        {"DateSerial past the year 9999", "r = DateSerial(10000, 1, 1)", "#5"},
        {"TimeSerial runs into the next day", "r = TimeSerial(25, 0, 0)", "Date:12/31/99 01:00:00"},
        {"TimeSerial before midnight of day zero", "r = TimeSerial(-1, 0, 0)", "Date:12/29/99 23:00:00"},
        {"DateAdd months stop at the month's end", "r = DateAdd(\"m\", 1, #1/31/2026#)", "Date:02/28/26"},
        {"DateAdd months in a leap year", "r = DateAdd(\"m\", 1, #1/31/2024#)", "Date:02/29/24"},
        {"DateAdd years from a leap day", "r = DateAdd(\"yyyy\", -1, #2/29/2024#)", "Date:02/28/23"},
        {"DateAdd quarters from text", "r = DateAdd(\"q\", 1, \"31-Jan-10\")", "Date:04/30/10"},
        {"DateAdd weeks", "r = DateAdd(\"ww\", 1, \"31-Jan-10\")", "Date:02/07/10"},
        {"DateAdd hours past midnight", "r = DateAdd(\"h\", 3, #1/31/2026 22:00#)", "Date:02/01/26 01:00:00"},
        {"DateAdd seconds", "r = DateAdd(\"s\", 1, \"31-Jan-10 08:50:00\")", "Date:01/31/10 08:50:01"},
        {"DateAdd rounds the number half to even", "r = DateAdd(\"d\", 2.5, #1/1/2026#)", "Date:01/03/26"},
        {"DateAdd of no such interval", "r = DateAdd(\"x\", 1, Now)", "#5"},
        {"DateAdd past the year 9999", "r = DateAdd(\"yyyy\", 1, #12/31/9999#)", "#5"},
        {"DateAdd of the most months", "r = DateAdd(\"m\", 2147483647, #1/1/2026#)", "#5"},
        {"DateDiff days counts midnights", "r = DateDiff(\"d\", #1/1/2026 23:00#, #1/2/2026 01:00#)", "Long:1"},
        {"DateDiff backwards is negative", "r = DateDiff(\"d\", #1/10/2026#, #1/1/2026#)", "Long:-9"},
        {"DateDiff months counts month starts", "r = DateDiff(\"m\", #1/31/2026#, #2/1/2026#)", "Long:1"},
        {"DateDiff years counts new years", "r = DateDiff(\"yyyy\", #12/31/2025#, #1/1/2026#)", "Long:1"},
        {"DateDiff hours counts whole hours passed", "r = DateDiff(\"h\", #1/1/2026 10:59#, #1/1/2026 11:01#)",
         "Long:1"},
        {"DateDiff seconds", "r = DateDiff(\"s\", #1/1/2026#, #1/2/2026#)", "Long:86400"},
        {"DateDiff weeks counts Sundays", "r = DateDiff(\"ww\", #1/3/2026#, #1/4/2026#) & DateDiff(\"w\", #1/3/2026#, #1/4/2026#)",
         "String:10"},
        {"DateDiff weeks from Monday", "r = DateDiff(\"ww\", #1/4/2026#, #1/5/2026#, vbMonday)", "Long:1"},
        {"DatePart quarter", "r = DatePart(\"q\", #8/15/2026#)", "Integer:3"},
        {"DatePart day of a leap year", "r = DatePart(\"y\", #12/31/2024#)", "Integer:366"},
        {"DatePart weekday from Monday", "r = DatePart(\"w\", #1/31/2026#, vbMonday)", "Integer:6"},
        {"DatePart week of 1 January", "r = DatePart(\"ww\", #1/1/2026#)", "Integer:1"},
        {"DatePart week, four days, from Monday", "r = DatePart(\"ww\", #1/1/2021#, vbMonday, vbFirstFourDays)",
         "Integer:53"},
        {"DatePart week, first full week", "r = DatePart(\"ww\", #1/3/2026#, vbSunday, vbFirstFullWeek)",
         "Integer:52"},
        {"DatePart of no such first day", "r = DatePart(\"ww\", Now, 8)", "#5"},
        {"the parts of a date", "d = #2026-01-31 22:05:30#\nr = Year(d) & \"-\" & Month(d) & \"-\" & Day(d) & \" \" & "
                                "Hour(d) & \":\" & Minute(d) & \":\" & Second(d)",
         "String:2026-1-31 22:5:30"},
        {"a time rounds to the second", "x = CDate(59.6 / 86400)\nr = Minute(x) & \":\" & Second(x)", "String:1:0"},
        {"parts of Null are Null", "r = Year(Null)", "Null"},
        {"Weekday from Sunday and from Monday", "r = Weekday(#1/31/2026#) & Weekday(#1/31/2026#, vbMonday)",
         "String:76"},
        {"WeekdayName", "r = WeekdayName(1) & \" \" & WeekdayName(1, True, vbMonday)", "String:Sunday Mon"},
        {"WeekdayName of no such day", "r = WeekdayName(8)", "#5"},
        {"MonthName", "r = MonthName(2) & \" \" & MonthName(12, True)", "String:February Dec"},
        {"MonthName of no such month", "r = MonthName(0)", "#5"},
        {"DateValue keeps the day", "r = DateValue(\"1/31/2026 10:00\")", "Date:01/31/26"},
        {"TimeValue keeps the time", "r = TimeValue(\"1/31/2026 10:00 PM\")", "Date:22:00:00"},
        {"IsDate of texts", "r = IsDate(\"2026-01-31\") & IsDate(\"31 Jan 2026\") & IsDate(\"2/30/2026\")",
         "String:TrueTrueFalse"},
        {"IsDate of a number and a date", "r = IsDate(1) & IsDate(Now)", "String:FalseTrue"},
        {"CDate of text", "r = CDate(\"January 31, 2026 6:00 AM\")", "Date:01/31/26 06:00:00"},
        {"CDate of a number", "r = CDate(46053)", "Date:01/31/26"},
        {"CDate of no date", "r = CDate(\"someday\")", "#13"},
        {"CDate past the first day", "r = CDate(-657435)", "#6"},
        {"the first day there is", "r = Year(#1/1/100#)", "Integer:100"},
        {"FormatDateTime long date", "r = FormatDateTime(#1/31/2026#, vbLongDate)",
         "String:Saturday, January 31, 2026"},
        {"FormatDateTime short date", "r = FormatDateTime(#1/31/2026 22:05:30#, vbShortDate)", "String:01/31/26"},
        {"FormatDateTime long time", "r = FormatDateTime(#1/31/2026 22:05:30#, vbLongTime)", "String:22:05:30"},
        {"FormatDateTime short time", "r = FormatDateTime(#1/31/2026 22:05:30#, vbShortTime)", "String:22:05"},
        {"FormatDateTime general", "r = FormatDateTime(#1/31/2026 22:05:30#)", "String:01/31/26 22:05:30"},
        {"FormatDateTime of no such format", "r = FormatDateTime(Now, 5)", "#5"},
    });
}

// A host may hand over a Date no conversion would make.
TEST_F(VbsLibraryTest, ADateAHostGivesOutsideTheRangeIsOverflow) {
    FakeSite site;
    auto host = com::New<FakeHost>();
    host->data = com::Variant::FromDate(1e300);
    site.items["TELNET"] = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(host.Get()));
    VbsEngine engine(site);
    for (const char* script : {"r = Year(Telnet.Data)", "r = CStr(Telnet.Data)", "r = DateAdd(\"d\", 1, Telnet)"}) {
        engine.ParseScriptText(script);
        ASSERT_TRUE(engine.LastError()) << script;
        EXPECT_EQ(engine.LastError()->Number, err::kOverflow) << script;
    }
}

TEST_F(VbsLibraryTest, FormatsAndNumbers) {
    RunTable({
        {"FormatNumber: two decimals, no groups", "r = FormatNumber(1234.5)", "String:1234.50"},
        {"FormatNumber groups when asked", "r = FormatNumber(1234.5, 2, vbUseDefault, vbUseDefault, vbTrue)",
         "String:1,234.50"},
        {"FormatNumber rounds the digits as written", "r = FormatNumber(2.675, 2)", "String:2.68"},
        {"FormatNumber rounds half away from zero", "r = FormatNumber(2.5, 0) & \" \" & FormatNumber(-2.5, 0)",
         "String:3 -3"},
        {"FormatNumber without the leading zero", "r = FormatNumber(0.5, 1, vbFalse)", "String:.5"},
        {"FormatNumber in parentheses", "r = FormatNumber(-1234.567, 1, vbTrue, vbTrue, vbTrue)", "String:(1,234.6)"},
        {"FormatNumber of a rounded zero has no sign", "r = FormatNumber(-0.001, 2)", "String:0.00"},
        {"FormatNumber of many groups", "r = FormatNumber(1234567.891, 0, vbTrue, vbFalse, vbTrue)",
         "String:1,234,568"},
        {"FormatNumber of text", "r = FormatNumber(\"12.3\")", "String:12.30"},
        {"FormatNumber of no number", "r = FormatNumber(\"abc\")", "#13"},
        {"FormatNumber of no such count of decimals", "r = FormatNumber(1, -2)", "#5"},
        {"FormatCurrency", "r = FormatCurrency(1234.5)", "String:$1234.50"},
        {"FormatCurrency negative", "r = FormatCurrency(-3) & \" \" & FormatCurrency(-3, 2, vbTrue, vbTrue)",
         "String:-$3.00 ($3.00)"},
        {"FormatCurrency of a Currency", "r = FormatCurrency(CCur(\"1234.5678\"), 3)", "String:$1234.568"},
        {"FormatPercent", "r = FormatPercent(0.125) & \" \" & FormatPercent(0.5, 0)", "String:12.50% 50%"},
        {"FormatPercent rounds", "r = FormatPercent(-0.0125, 1)", "String:-1.3%"},
        {"CCur keeps four decimals", "r = CCur(\"1.23456\")", "Currency:1.2346"},
        {"Currency adds exactly", "r = CCur(0.1) + CCur(0.2) = CCur(0.3)", "Boolean:True"},
        {"Currency plus a number", "r = TypeName(CCur(1) + 1) & \" \" & TypeName(CCur(1) + 1.5)",
         "String:Currency Currency"},
        {"Currency times a Double", "r = TypeName(CCur(1) * 1.5)", "String:Double"},
        {"Currency times Currency", "r = CCur(1.5) * CCur(2.25)", "Currency:3.375"},
        {"Currency divided", "r = CCur(1) / 4", "Double:0.25"},
        {"Currency past its range", "r = CCur(922337203685477) + 1", "#6"},
        {"Currency's text", "r = CStr(CCur(-2.5))", "String:-2.5"},
        {"Int and Fix keep Currency", "r = Int(CCur(-2.5)) & \" \" & TypeName(Fix(CCur(2.5)))",
         "String:-3 Currency"},
        {"Int keeps a Date", "r = TypeName(Int(#1/31/2026 10:00#))", "String:Date"},
        {"CSng", "r = CSng(1.1)", "Single:1.1"},
        {"Single times Integer stays Single", "r = CSng(1.1) * 2", "Single:2.2"},
        {"Single plus Long widens", "r = TypeName(CSng(1) + 40000)", "String:Double"},
        {"CSng past its range", "r = CSng(1E39)", "#6"},
        {"TypeName of each subtype",
         "r = TypeName(CSng(1)) & \" \" & TypeName(CCur(1)) & \" \" & TypeName(#1/1/2026#) & \" \" & TypeName(Err) & "
         "\" \" & TypeName(Array()) & \" \" & TypeName(CByte(1))",
         "String:Single Currency Date ErrObject Variant() Byte"},
        {"VarType of each subtype", "r = VarType(CSng(1)) & \",\" & VarType(CCur(1)) & \",\" & VarType(#1/1/2026#) & \",\" & "
                                    "VarType(CByte(1)) & \",\" & VarType(Empty)",
         "String:4,6,7,17,0"},
        {"IsNumeric of Currency, Single and a date", "r = IsNumeric(CCur(1)) & IsNumeric(CSng(1)) & IsNumeric(Now)",
         "String:TrueTrueFalse"},
        {"Sqr", "r = Sqr(16)", "Double:4"},
        {"Sqr of a negative", "r = Sqr(-1)", "#5"},
        {"Exp and Log", "r = Log(Exp(2))", "Double:2"},
        {"Log of zero", "r = Log(0)", "#5"},
        {"Exp past the Double's range", "r = Exp(1000)", "#6"},
        {"the angles", "r = Sin(0) & Cos(0) & Tan(0) & \" \" & Atn(1) * 4", "String:010 3.14159265358979"},
        {"Sqr of Null", "r = Sqr(Null)", "Null"},
        {"ChrW and AscW", "r = AscW(ChrW(8364)) & \" \" & AscW(\"A\")", "String:8364 65"},
        {"ChrW of a negative code", "r = AscW(ChrW(-1))", "Integer:-1"},
        {"ChrW past 65535", "r = ChrW(65536)", "#5"},
        {"AscW of nothing", "r = AscW(\"\")", "#5"},
        {"Escape", "r = Escape(\"a b&c/\" & Chr(233)) & Escape(ChrW(8364))", "String:a%20b%26c/%E9%u20AC"},
        {"Unescape", "r = Unescape(\"%u20AC%41%zz\") = ChrW(8364) & \"A%zz\"", "Boolean:True"},
        {"the engine's name and version", "r = ScriptEngine & ScriptEngineMajorVersion & \".\" & ScriptEngineMinorVersion",
         "String:VBScript5.8"},
        {"the engine's build", "r = TypeName(ScriptEngineBuildVersion)", "String:Long"},
        {"Rnd's first numbers", "r = Rnd & \" \" & Rnd", "String:0.7055475 0.533424"},
        {"Rnd of a negative starts again", "r = Rnd(-1)", "Single:0.224007"},
        {"Rnd(0) repeats the last", "x = Rnd\nr = (Rnd(0) = x)", "Boolean:True"},
        {"Randomize with a seed repeats its sequence",
         "x = Rnd(-1)\nRandomize 10\na = Rnd\nx = Rnd(-1)\nRandomize 10\nr = (a = Rnd) And a <> Rnd(0) - 1",
         "Boolean:True"},
        {"Randomize changes the sequence", "x = Rnd(-1)\nRandomize 10\na = Rnd\nx = Rnd(-1)\nRandomize 11\nr = (a = Rnd)",
         "Boolean:False"},
    });
}

TEST_F(VbsLibraryTest, RegExp) {
    const std::string make = "Set re = CreateObject(\"VBScript.RegExp\")\n";
    const std::string scripts[][3] = {
        {"Test matches", "re.Pattern = \"^\\d{3}-\\d{4}$\"\nr = re.Test(\"555-1234\") & re.Test(\"555-12345\")",
         "String:TrueFalse"},
        {"IgnoreCase", "re.Pattern = \"abc\"\nre.IgnoreCase = True\nr = re.Test(\"xABCx\")", "Boolean:True"},
        {"Execute without Global finds the first",
         "re.Pattern = \"\\d+\"\nSet ms = re.Execute(\"a1 b22 c333\")\nr = ms.Count & \" \" & ms(0).Value", "String:1 1"},
        {"Execute with Global, For Each over the matches",
         "re.Pattern = \"\\d+\"\nre.Global = True\nFor Each m In re.Execute(\"a1 b22 c333\")\n"
         " r = r & m.FirstIndex & \":\" & m.Length & \":\" & m & \" \"\nNext",
         "String:1:1:1 4:2:22 8:3:333 "},
        {"SubMatches and For Each over them",
         "re.Pattern = \"(\\w+)@(\\w+)\\.com\"\nSet m = re.Execute(\"mail joe@example.com\")(0)\n"
         "For Each s In m.SubMatches\n r = r & s & \";\"\nNext\nr = r & m.SubMatches.Count & m.SubMatches(1)",
         "String:joe;example;2example"},
        {"a group that took no part is Empty",
         "re.Pattern = \"(a)|(b)\"\nSet m = re.Execute(\"b\")(0)\nr = IsEmpty(m.SubMatches(0)) & m.SubMatches(1)",
         "String:Trueb"},
        {"Replace with groups", "re.Pattern = \"(\\w+)\\s(\\w+)\"\nr = re.Replace(\"John Smith\", \"$2, $1\")",
         "String:Smith, John"},
        {"Replace with the match, the text around it and a dollar",
         "re.Pattern = \"b\"\nr = re.Replace(\"abc\", \"[$&|$`|$'|$$|$9]\")", "String:a[b|a|c|$|$9]c"},
        {"Replace without Global replaces the first", "re.Pattern = \"o\"\nr = re.Replace(\"foo\", \"0\")",
         "String:f0o"},
        {"Replace with Global replaces all", "re.Pattern = \"o\"\nre.Global = True\nr = re.Replace(\"foo\", \"0\")",
         "String:f00"},
        {"empty matches step on", "re.Pattern = \"x*\"\nre.Global = True\nr = re.Replace(\"abc\", \"-\")",
         "String:-a-b-c-"},
        {"$ without Multiline only at the end", "re.Pattern = \"a$\"\nr = re.Test(\"a\" & vbLf) & re.Test(\"ba\")",
         "String:FalseTrue"},
        {"Multiline anchors at each line",
         "re.Pattern = \"^\\w+$\"\nre.Multiline = True\nre.Global = True\nr = re.Execute(\"one\" & vbLf & \"two\").Count",
         "Long:2"},
        {"an escaped letter is the letter", "re.Pattern = \"\\i\\q\"\nr = re.Test(\"iq\")", "Boolean:True"},
        {"\\u and \\x take their hex digits", "re.Pattern = \"\\u0041\\x42\"\nr = re.Test(\"AB\")", "Boolean:True"},
        {"\\v is a vertical tab", "re.Pattern = \"\\v\"\nr = re.Test(Chr(11)) & re.Test(vbLf)", "String:TrueFalse"},
        {"a reference to a group that took no part matches nothing", "re.Pattern = \"(a)?b\\1\"\nr = re.Test(\"b\")",
         "Boolean:True"},
        {"an open group", "re.Pattern = \"(a\"\nr = re.Test(\"a\")", "#5020"},
        {"a quantifier of nothing", "re.Pattern = \"*a\"\nr = re.Test(\"a\")", "#5018"},
        {"an open class", "re.Pattern = \"[a\"\nr = re.Test(\"a\")", "#5019"},
        {"a range backwards", "re.Pattern = \"[b-a]\"\nr = re.Test(\"a\")", "#5021"},
        {"a match past the last", "re.Pattern = \"a\"\nr = re.Execute(\"a\")(1)", "#5"},
        {"runaway backtracking is bounded", "re.Pattern = \"^(a+)+$\"\nr = re.Test(String(40, \"a\") & \"!\")", "#28"},
        {"the type names", "re.Pattern = \"(a)\"\nSet ms = re.Execute(\"a\")\nr = TypeName(re) & \" \" & TypeName(ms) & "
                           "\" \" & TypeName(ms(0)) & \" \" & TypeName(ms(0).SubMatches)",
         "String:IRegExp2 IMatchCollection2 IMatch2 ISubMatches"},
        {"the properties read back", "re.Pattern = \"p\"\nre.Global = True\nr = re.Pattern & re.Global & re.IgnoreCase",
         "String:pTrueFalse"},
    };
    for (const auto& row : scripts) {
        EXPECT_EQ(Outcome(make + row[1]), row[2]) << row[0] << "\n" << row[1];
    }
}

TEST_F(VbsLibraryTest, Dictionary) {
    const std::string make = "Set d = CreateObject(\"Scripting.Dictionary\")\n";
    const std::string scripts[][3] = {
        {"Add, Item and Count", "d.Add \"a\", 1\nd.Add \"b\", 2\nr = d.Item(\"b\") & d(\"a\") & d.Count", "String:212"},
        {"Add of a key there is", "d.Add \"a\", 1\nd.Add \"a\", 2", "#457"},
        {"reading a missing key adds it", "x = d(\"x\")\nr = d.Count & IsEmpty(x) & d.Exists(\"x\")", "String:1TrueTrue"},
        {"writing adds and replaces", "d(\"a\") = 1\nd(\"a\") = 2\nd.Item(\"b\") = 3\nr = d(\"a\") & d.Count",
         "String:22"},
        {"Exists", "d.Add \"a\", 1\nr = d.Exists(\"a\") & d.Exists(\"A\")", "String:TrueFalse"},
        {"Keys and Items in the order added", "d.Add \"z\", 1\nd.Add \"a\", 2\nr = Join(d.Keys, \",\") & \" \" & Join(d.Items, \",\")",
         "String:z,a 1,2"},
        {"For Each over the keys", "d.Add \"x\", 1\nd.Add \"y\", 2\nFor Each k In d\n r = r & k & d(k)\nNext", "String:x1y2"},
        {"Remove", "d.Add \"a\", 1\nd.Add \"b\", 2\nd.Remove \"a\"\nr = Join(d.Keys, \",\")", "String:b"},
        {"Remove of a missing key", "d.Remove \"a\"", "#32811"},
        {"RemoveAll", "d.Add \"a\", 1\nd.RemoveAll\nr = d.Count", "Long:0"},
        {"Key renames in place", "d.Add \"a\", 1\nd.Add \"b\", 2\nd.Key(\"a\") = \"c\"\nr = Join(d.Keys, \",\") & d(\"c\")",
         "String:c,b1"},
        {"Key to a key there is", "d.Add \"a\", 1\nd.Add \"b\", 2\nd.Key(\"a\") = \"b\"", "#457"},
        {"Key of a missing key", "d.Key(\"a\") = \"b\"", "#32811"},
        {"CompareMode text ignores case", "d.CompareMode = vbTextCompare\nd.Add \"Abc\", 1\nr = d.Exists(\"aBC\") & d.CompareMode",
         "String:True1"},
        {"CompareMode only while empty", "d.Add \"a\", 1\nd.CompareMode = vbTextCompare", "#5"},
        {"numbers are keys by value", "d.Add 1, \"x\"\nr = d.Exists(1.0) & d.Exists(CCur(1)) & d.Exists(\"1\")",
         "String:TrueTrueFalse"},
        {"objects as items and keys",
         "Set o = CreateObject(\"Scripting.Dictionary\")\nSet d(\"k\") = o\nd.Add o, \"v\"\nr = IsObject(d(\"k\")) & d(o)",
         "String:Truev"},
        {"an array is no key", "d.Add Array(1), 1", "#13"},
        {"the type name", "r = TypeName(d)", "String:Dictionary"},
        {"Items of an empty dictionary", "r = UBound(d.Items)", "Long:-1"},
    };
    for (const auto& row : scripts) {
        EXPECT_EQ(Outcome(make + row[1]), row[2]) << row[0] << "\n" << row[1];
    }
}

TEST_F(VbsLibraryTest, FileSystemObject) {
    const std::string make = "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n";
    const std::string scripts[][3] = {
        {"write lines and read them back",
         "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.WriteLine \"one\"\nt.Write \"two\"\nt.Close\n"
         "Set t = fso.OpenTextFile(\"@/a.txt\")\nr = t.ReadLine & \"|\" & t.AtEndOfStream & \"|\" & t.ReadLine & \"|\" & t.AtEndOfStream",
         "String:one|False|two|True"},
        {"ReadAll keeps the line ends", "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.WriteLine \"x\"\nt.Close\n"
                                        "r = Len(fso.OpenTextFile(\"@/a.txt\").ReadAll)",
         "Long:3"},
        {"Read takes characters", "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.Write \"abcdef\"\nt.Close\n"
                                  "Set t = fso.OpenTextFile(\"@/a.txt\", 1)\nr = t.Read(2) & \"|\" & t.Read(10)",
         "String:ab|cdef"},
        {"appending keeps what was there",
         "Set t = fso.OpenTextFile(\"@/a.txt\", 8, True)\nt.WriteLine \"1\"\nt.Close\n"
         "Set t = fso.OpenTextFile(\"@/a.txt\", 8)\nt.WriteLine \"2\"\nt.Close\n"
         "r = Replace(fso.OpenTextFile(\"@/a.txt\").ReadAll, vbCrLf, \",\")",
         "String:1,2,"},
        {"writing replaces what was there",
         "fso.CreateTextFile(\"@/a.txt\").Write \"long text\"\nSet t = fso.OpenTextFile(\"@/a.txt\", 2)\nt.Write \"new\"\nt.Close\n"
         "r = fso.OpenTextFile(\"@/a.txt\").ReadAll",
         "String:new"},
        {"Line counts the lines", "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.WriteLine \"a\"\nt.WriteBlankLines 2\nr = t.Line\nt.Close\n"
                                  "Set t = fso.OpenTextFile(\"@/a.txt\")\nt.SkipLine\nr = r & t.Line & Len(t.ReadLine)",
         "String:420"},
        {"a line ends at LF and drops its CR", "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.Write \"a\" & vbCr & vbLf & \"b\" & vbLf\nt.Close\n"
                                               "Set t = fso.OpenTextFile(\"@/a.txt\")\nr = t.ReadLine & t.ReadLine & t.AtEndOfStream",
         "String:abTrue"},
        {"Unicode text round trip", "Set t = fso.CreateTextFile(\"@/u.txt\", True, True)\nt.Write ChrW(8364) & \"x\"\nt.Close\n"
                                    "Set t = fso.OpenTextFile(\"@/u.txt\", 1, False, -1)\nr = AscW(t.Read(1)) & t.ReadAll",
         "String:8364x"},
        {"reading a missing file", "Set t = fso.OpenTextFile(\"@/none.txt\")", "#53"},
        {"a file in a missing folder", "Set t = fso.OpenTextFile(\"@/no/none.txt\", 2, True)", "#76"},
        {"the create flag makes the file", "fso.OpenTextFile(\"@/new.txt\", 1, True).Close\nr = fso.FileExists(\"@/new.txt\")",
         "Boolean:True"},
        {"no such mode", "Set t = fso.OpenTextFile(\"@/a.txt\", 3, True)", "#5"},
        {"CreateTextFile without overwriting", "fso.CreateTextFile(\"@/a.txt\").Close\nfso.CreateTextFile \"@/a.txt\", False",
         "#58"},
        {"a folder opened as a file", "Set t = fso.OpenTextFile(\"@\")", "#70"},
        {"reading past the end", "fso.CreateTextFile(\"@/a.txt\").Close\nfso.OpenTextFile(\"@/a.txt\").ReadLine", "#62"},
        {"ReadAll of an empty file", "fso.CreateTextFile(\"@/a.txt\").Close\nr = fso.OpenTextFile(\"@/a.txt\").ReadAll",
         "#62"},
        {"writing to a file opened for reading", "fso.CreateTextFile(\"@/a.txt\").Close\nfso.OpenTextFile(\"@/a.txt\").Write \"x\"",
         "#54"},
        {"reading a file opened for writing", "fso.CreateTextFile(\"@/a.txt\").ReadLine", "#54"},
        {"a stream after Close", "Set t = fso.CreateTextFile(\"@/a.txt\")\nt.Close\nt.Write \"x\"", "#52"},
        {"folders", "fso.CreateFolder \"@/sub\"\nr = fso.FolderExists(\"@/sub\") & fso.FileExists(\"@/sub\") & fso.FolderExists(\"@/none\")",
         "String:TrueFalseFalse"},
        {"a folder there is", "fso.CreateFolder \"@/sub\"\nfso.CreateFolder \"@/sub\"", "#58"},
        {"a folder in a missing folder", "fso.CreateFolder \"@/no/sub\"", "#76"},
        {"DeleteFile by a pattern",
         "fso.CreateTextFile(\"@/x1.tmp\").Close\nfso.CreateTextFile(\"@/x2.tmp\").Close\nfso.CreateTextFile(\"@/x.txt\").Close\n"
         "fso.DeleteFile \"@/*.tmp\"\nr = fso.FileExists(\"@/x1.tmp\") & fso.FileExists(\"@/x2.tmp\") & fso.FileExists(\"@/x.txt\")",
         "String:FalseFalseTrue"},
        {"DeleteFile of a missing file", "fso.DeleteFile \"@/none.txt\"", "#53"},
        {"the parts of a path",
         "p = \"/data/in/report.2026.txt\"\nr = fso.GetFileName(p) & \"|\" & fso.GetBaseName(p) & \"|\" & fso.GetExtensionName(p) & "
         "\"|\" & fso.GetParentFolderName(p)",
         "String:report.2026.txt|report.2026|txt|/data/in"},
        {"paths written with backslashes", "p = \"C:\\logs\\run.log\"\nr = fso.GetFileName(p) & \"|\" & fso.GetParentFolderName(p)",
         "String:run.log|C:\\logs"},
        {"the parents at the top", "r = fso.GetParentFolderName(\"/a\") & \"|\" & fso.GetParentFolderName(\"a\") & \"|\" & "
                                   "fso.GetFileName(\"/a/b/\")",
         "String:/||b"},
        {"BuildPath adds one separator", "r = fso.BuildPath(\"/a\", \"b\") & \" \" & fso.BuildPath(\"/a/\", \"/b\") & \" \" & "
                                         "fso.BuildPath(\"C:\\a\", \"b\")",
         "String:/a/b /a/b C:\\a\\b"},
        {"GetAbsolutePathName", "r = fso.GetAbsolutePathName(\"@/x/../y/\")", ""},
        {"the type names", "r = TypeName(fso) & \" \" & TypeName(fso.CreateTextFile(\"@/a.txt\"))",
         "String:FileSystemObject TextStream"},
    };
    for (const auto& row : scripts) {
        std::string expected = row[2];
        if (expected.empty()) expected = "String:" + folder.Path("y");
        EXPECT_EQ(Outcome(make + row[1]), expected) << row[0] << "\n" << row[1];
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
    }
}

}  // namespace
}  // namespace orv::script::vbs::test
