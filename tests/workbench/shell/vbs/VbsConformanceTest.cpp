#include <gtest/gtest.h>

#include <string>

#include "tests/workbench/shell/vbs/VbsFakes.h"

namespace orv::script::vbs::test {
namespace {

// The type and value of a result as the table spells it.
std::string Describe(const com::Variant& value) {
    switch (value.Type()) {
    case com::VT_EMPTY: return "Empty";
    case com::VT_NULL: return "Null";
    case com::VT_BOOL: return std::string("Boolean:") + (value.Bool() ? "True" : "False");
    case com::VT_I2: return "Integer:" + std::to_string(value.I2());
    case com::VT_I4: return "Long:" + std::to_string(value.I4());
    case com::VT_R8: return "Double:" + value.ToAnsi();
    case com::VT_BSTR: return "String:" + value.Ansi();
    case com::VT_DISPATCH: return value.Raw().pdispVal ? "Object" : "Nothing";
    default: return "vt " + std::to_string(value.Type());
    }
}

struct Row {
    const char* script;
    const char* result;  // the value of r, or "#<number>" for an error
    int line = 0;        // of the error, 0-based
    int column = 0;
};

// Runs the script in a new engine: the description of r, or "#number@line:column".
std::string Outcome(const std::string& script) {
    FakeSite site;
    VbsEngine engine(site);
    const HRESULT answer = engine.ParseScriptText(script);
    if (const auto& error = engine.LastError()) {
        EXPECT_EQ(answer, kScriptErrorReported);
        EXPECT_EQ(site.last.description, error->what());
        return "#" + std::to_string(error->Number) + "@" + std::to_string(error->Line) + ":" +
               std::to_string(error->Column);
    }
    EXPECT_EQ(answer, S_OK);
    return Describe(engine.Value("r"));
}

std::string Expected(const Row& row) {
    if (row.result[0] != '#') return row.result;
    return std::string(row.result) + "@" + std::to_string(row.line) + ":" + std::to_string(row.column);
}

void RunTable(std::initializer_list<Row> rows) {
    for (const Row& row : rows) EXPECT_EQ(Outcome(row.script), Expected(row)) << row.script;
}

TEST(VbsConformance, PrecedenceAndAssociativity) {
    RunTable({
        {"r = 1 + 2 * 3", "Integer:7"},
        {"r = (1 + 2) * 3", "Integer:9"},
        {"r = -2 ^ 2", "Double:-4"},
        {"r = 2 ^ 3 ^ 2", "Double:64"},
        {"r = 2 ^ -1", "Double:0.5"},
        {"r = 10 - 4 - 3", "Integer:3"},
        {"r = 7 \\ 2 * 2", "Integer:1"},
        {"r = 7 Mod 4 \\ 2", "Integer:1"},
        {"r = 2 * 3 Mod 4", "Integer:2"},
        {"r = 1 + 2 & 3 + 4", "String:37"},
        {"r = 1 < 2 = True", "Boolean:True"},
        {"r = Not 1 = 2", "Boolean:True"},
        {"r = True Or False And False", "Boolean:True"},
        {"r = True Xor True Or True", "Boolean:False"},
        {"r = False Imp False Eqv False", "Boolean:True"},
    });
}

TEST(VbsConformance, OperatorsOnEachSubtype) {
    RunTable({
        {"r = \"1\" + 1", "Double:2"},
        {"r = \"1\" + \"1\"", "String:11"},
        {"r = \"1\" & 1", "String:11"},
        {"r = 1.5 & True", "String:1.5True"},
        {"r = True + True", "Integer:-2"},
        {"r = -True", "Integer:1"},
        {"r = 32767 + 1", "Long:32768"},
        {"r = 200 * 200", "Long:40000"},
        {"r = &H8000 - 1", "Long:-32769"},
        {"r = -&H8000", "Long:32768"},
        {"r = 2147483647 + 1", "Double:2147483648"},
        {"r = 1.5 + 1", "Double:2.5"},
        {"r = 7 / 2", "Double:3.5"},
        {"r = 6 / 3", "Double:2"},
        {"r = 7 \\ 2", "Integer:3"},
        {"r = -7 \\ 2", "Integer:-3"},
        {"r = 7.5 \\ 2", "Long:4"},
        {"r = 6.5 \\ 1", "Long:6"},
        {"r = -7 Mod 3", "Integer:-1"},
        {"r = 70000 Mod 3", "Long:1"},
        {"r = 5 And 3", "Integer:1"},
        {"r = 5 Or 3", "Integer:7"},
        {"r = 5 Xor 3", "Integer:6"},
        {"r = 5 Eqv 3", "Integer:-7"},
        {"r = 5 Imp 3", "Integer:-5"},
        {"r = Not 0", "Integer:-1"},
        {"r = Not True", "Boolean:False"},
        {"r = True And 1", "Integer:1"},
        {"r = 70000 And 1", "Long:0"},
        {"r = \"abc\" < \"abd\"", "Boolean:True"},
        {"r = \"a\" < \"B\"", "Boolean:False"},
        {"r = \"10\" = 10", "Boolean:True"},
        {"r = \"9\" < \"10\"", "Boolean:False"},
        {"r = 9 < \"10\"", "Boolean:True"},
        {"r = 2.5 >= 2", "Boolean:True"},
        {"r = 1 <> 1", "Boolean:False"},
        {"r = \"x\" = 1", "#13", 0, 8},
        {"r = \"a\" * 2", "#13", 0, 8},
        {"r = \"2\" * \"3\"", "Double:6"},
        {"r = \"True\" And True", "#13", 0, 11},
    });
}

TEST(VbsConformance, NullAndEmpty) {
    RunTable({
        {"r = Null + 1", "Null"},
        {"r = Null & \"a\"", "String:a"},
        {"r = Null & Null", "Null"},
        {"r = Null = Null", "Null"},
        {"r = Null And False", "Boolean:False"},
        {"r = Null And True", "Null"},
        {"r = Null Or True", "Boolean:True"},
        {"r = Null Or False", "Null"},
        {"r = False Imp Null", "Boolean:True"},
        {"r = Not Null", "Null"},
        {"r = -Null", "Null"},
        {"r = Empty + Empty", "Integer:0"},
        {"r = Empty & \"x\"", "String:x"},
        {"r = Empty + \"a\"", "String:a"},
        {"r = Empty = 0", "Boolean:True"},
        {"r = Empty = \"\"", "Boolean:True"},
        {"r = -Empty", "Integer:0"},
        {"r = never", "Empty"},
        {"r = 1 : If Null Then r = 2 Else r = 3", "Integer:3"},
    });
}

TEST(VbsConformance, NumbersStringsAndLayout) {
    RunTable({
        {"r = &HFF", "Integer:255"},
        {"r = &HFFFF", "Integer:-1"},
        {"r = &H10000", "Long:65536"},
        {"r = &h7fffffff", "Long:2147483647"},
        {"r = &HFFFFFFFF&", "Long:-1"},
        {"r = &H123456789", "#1031", 0, 4},
        {"r = &HG", "#1031", 0, 4},
        {"r = 1.5E3", "Double:1500"},
        {"r = .5", "Double:0.5"},
        {"r = 32768", "Long:32768"},
        {"r = 3000000000", "Double:3000000000"},
        {"r = 12abc", "#1031", 0, 4},
        {"r = \"say \"\"hi\"\"\"", "String:say \"hi\""},
        {"r = 1 + _\n  2", "Integer:3"},
        {"r = 1 + _  \r\n  2", "Integer:3"},
        {"a = 1 : b = 2 : r = a + b", "Integer:3"},
        {"r = 1 ' a comment\nRem another\nr = r + 1 REM at the end", "Integer:2"},
        {"Dim Total\ntotal = 3\nTOTAL = toTal + 1\nR = TOTAL", "Integer:4"},
        {"if TRUE then r = 1 ELSE r = 2", "Integer:1"},
    });
}

TEST(VbsConformance, IfInBothForms) {
    RunTable({
        {"If 1 < 2 Then r = \"yes\" Else r = \"no\"", "String:yes"},
        {"If 1 > 2 Then r = \"yes\" Else r = \"no\"", "String:no"},
        {"r = 0 : If False Then r = 1 : r = 2", "Integer:0"},
        {"If True Then r = 1 : r = r + 1 Else r = 9", "Integer:2"},
        {"If False Then r = 1 Else r = 5 : r = r + 1\nr = r * 2", "Integer:12"},
        {"x = 5\nIf x < 3 Then\n r = \"a\"\nElseIf x < 10 Then\n r = \"b\"\nElse\n r = \"c\"\nEnd If", "String:b"},
        {"x = 50\nIf x < 3 Then\n r = \"a\"\nElseIf x < 10 Then\n r = \"b\"\nElse\n r = \"c\"\nEnd If", "String:c"},
        {"If \"1\" Then\nr = 1\nEnd If", "Integer:1"},
        {"If \"abc\" Then r = 1", "#13", 0, 3},
        {"If 1 Then\nr = 1", "#1014", 1, 5},
        {"If 1 Then\nr = 1\nEnd", "#1012", 2, 3},
        {"If x r = 1", "#1017", 0, 5},
        {"If 1 Then r = 1 End If", "#1025", 0, 16},
    });
}

TEST(VbsConformance, LoopsWithTheirExitsAndSteps) {
    RunTable({
        {"Do While i < 5\n i = i + 1\nLoop\nr = i", "Integer:5"},
        {"Do Until i >= 5\n i = i + 1\nLoop\nr = i", "Integer:5"},
        {"Do\n i = i + 1\nLoop While i < 5\nr = i", "Integer:5"},
        {"Do\n i = i + 1\nLoop Until i = 7\nr = i", "Integer:7"},
        {"i = 10\nDo\n i = i + 1\nLoop While i < 5\nr = i", "Integer:11"},
        {"i = 10\nDo While i < 5\n i = i + 1\nLoop\nr = i", "Integer:10"},
        {"Do\n i = i + 1\n If i = 3 Then Exit Do\nLoop\nr = i", "Integer:3"},
        {"While i < 4\n i = i + 1\nWend\nr = i", "Integer:4"},
        {"For i = 1 To 10\n s = s + i\nNext\nr = s", "Integer:55"},
        {"For i = 10 To 1 Step -3\n s = s & i & \",\"\nNext\nr = s", "String:10,7,4,1,"},
        {"For i = 1 To 3\nNext\nr = i", "Integer:4"},
        {"For i = 5 To 1\n s = 1\nNext\nr = i", "Integer:5"},
        {"For i = 1 To 5 Step 0\n n = n + 1\n If n = 4 Then Exit For\nNext\nr = n", "Integer:4"},
        {"For i = 0 To 1 Step 0.5\n n = n + 1\nNext\nr = n", "Integer:3"},
        {"For i = 1 To 3\n For j = 1 To 3\n  If j = 2 Then Exit For\n  n = n + 1\n Next\nNext\nr = n", "Integer:3"},
        {"Do\n For i = 1 To 3\n  Exit Do\n Next\nLoop\nr = i", "Integer:1"},
        {"For i = 1 To 2\n Do\n  Exit For\n Loop\nNext\nr = i", "Integer:1"},
        {"For i = 32766 To 32768\nNext\nr = i", "Long:32769"},
        {"For i = 1 To 3\nNext i\nr = i", "Integer:4"},
        {"For i = 1 To 3\nNext j", "#1002", 1, 5},
        {"For i = 1 10", "#1013", 0, 10},
        {"For i = 1 To Null\nNext", "#94", 0, 13},
        {"Do\nr = 1", "#1019", 1, 5},
        {"While 1\n", "#1018", 1, 0},
        {"For i = 1 To 2\n", "#1020", 1, 0},
        {"Exit Do", "#1039", 0, 0},
        {"While True\n Exit Do\nWend", "#1039", 1, 1},
        {"Do\nLoop While 1 Until 2", "#1025", 1, 13},
    });
}

TEST(VbsConformance, DeclarationsAndObjects) {
    RunTable({
        {"Option Explicit\nDim r\nr = 1", "Integer:1"},
        {"option explicit\ndim R, s\nr = s", "Empty"},
        {"Option Explicit\nDim r\nr = y + 1", "#500", 2, 4},
        {"Option Explicit\nx = 1", "#500", 1, 0},
        {"x = 1\nOption Explicit", "#1024", 1, 0},
        {"Dim a\nDim A", "#1041", 1, 4},
        {"Const c = 5\nr = c * 2", "Integer:10"},
        {"Const c = 5\nc = 1", "#501", 1, 0},
        {"Set o = Nothing\nr = o Is Nothing", "Boolean:True"},
        {"Set r = Nothing", "Nothing"},
        {"Set r = 5", "#424", 0, 8},
        {"r = Nothing", "#91", 0, 4},
        {"r = 1 Is 1", "#424", 0, 4},
        {"Set o = Nothing\nr = o.Foo", "#91", 1, 4},
        {"r = 5\nr.Foo = 1", "#424", 1, 0},
        {"r = Undefined(1)", "#13", 0, 4},
        {"r = 1\nr", "#424", 1, 0},
    });
}

TEST(VbsConformance, SyntaxErrorsAtTheirPosition) {
    RunTable({
        {"r = (1 + 2", "#1006", 0, 10},
        {"r = 1 +", "#1023", 0, 7},
        {"r = 1 2", "#1025", 0, 6},
        {"r = \"abc", "#1033", 0, 4},
        {"r = 1 $ 2", "#1032", 0, 6},
        {"x = 1\n  = 2", "#1024", 1, 2},
        {"Sub Foo\nEnd Sub", "#1002", 0, 0},
        {"r = #1/1/2000#", "#1002", 0, 4},
        {"For Each x In y\nNext", "#1002", 0, 4},
        {"Dim a(3)", "#1002", 0, 5},
        {"On Error Resume Next", "#1002", 0, 0},
        {"Select Case x\nEnd Select", "#1002", 0, 0},
        {"r = Foo(1, , 2)", "#1002", 0, 11},
        {"Set = 1", "#1010", 0, 4},
    });
}

TEST(VbsConformance, RunTimeErrorsAtTheirPosition) {
    RunTable({
        {"r = 1\nr = r / 0", "#11", 1, 6},
        {"r = 0 / 0", "#6", 0, 6},
        {"r = 1 \\ 0", "#11", 0, 6},
        {"r = 1 Mod 0", "#11", 0, 6},
        {"r = 2 ^ 1024", "#6", 0, 6},
        {"r = &H7FFFFFFF * 2 \\ 1", "#6", 0, 19},
        {"r = 1e308 * 10", "#6", 0, 10},
        {"x = 1\n\n  y = x / (x - 1)", "#11", 2, 8},
    });
}

TEST(VbsConformance, ASyntaxErrorRunsNothing) {
    FakeSite site;
    VbsEngine engine(site);
    EXPECT_EQ(engine.ParseScriptText("r = 1\nr = 2 +\n"), kScriptErrorReported);
    EXPECT_EQ(Describe(engine.Value("r")), "Empty");
    EXPECT_EQ(site.last.line, 1);
    EXPECT_EQ(site.last.column, 7);
    EXPECT_EQ(site.last.sourceLine, "r = 2 +");
    EXPECT_EQ(site.last.description, "Expected expression");
    // Variables stay from one run to the next.
    ASSERT_EQ(engine.ParseScriptText("r = 41"), S_OK);
    ASSERT_EQ(engine.ParseScriptText("r = r + 1"), S_OK);
    EXPECT_EQ(Describe(engine.Value("R")), "Integer:42");
}

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(VbsConformance, EachLimitIsAnErrorAtItsPosition) {
    // Parentheses and block Ifs count two levels each, so the 100th goes past kMaxNesting.
    EXPECT_EQ(Outcome("x = 1\nr = " + Repeat("(", 300) + "1" + Repeat(")", 300)), "#28@1:104");
    // A chain of operators is as deep as it is long: the 200th "+" is one too many.
    EXPECT_EQ(Outcome("r = 1" + Repeat(" + 1", 300)), "#28@0:" + std::to_string(6 + 199 * 4));
    EXPECT_EQ(Outcome(Repeat("If 1 Then\n", 300)), "#28@100:0");
    EXPECT_EQ(Outcome("r = 1" + Repeat(" + 1", 150)), "Integer:151");
    // Names: one past kMaxNames.
    std::string names;
    for (std::size_t i = 0; i <= kMaxNames; ++i) names += "v" + std::to_string(i) + " = 1\n";
    EXPECT_EQ(Outcome(names), "#7@" + std::to_string(kMaxNames) + ":0");
    EXPECT_EQ(Outcome("r" + std::string(kMaxNameLength - 1, 'x') + " = 1"), "Empty");
    EXPECT_EQ(Outcome("\n r" + std::string(kMaxNameLength, 'x') + " = 1"), "#1030@1:1");
    // A string that doubles until it is longer than kMaxStringLength.
    EXPECT_EQ(Outcome("s = \"0123456789abcdef\"\nDo\n  s = s & s\nLoop"), "#7@2:8");
}

}  // namespace
}  // namespace orv::script::vbs::test
