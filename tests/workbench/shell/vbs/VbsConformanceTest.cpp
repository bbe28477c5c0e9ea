#include <gtest/gtest.h>

#include <string>

#include "tests/workbench/shell/vbs/VbsOutcome.h"

namespace orv::script::vbs::test {
namespace {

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
        return Spelled(*error);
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
        {"r = -2 ^ 2", "Double:4"},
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
        {"r = \"x\" = 1", "Boolean:False"},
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
        {"Class Foo\nEnd Class", "Empty"},
        {"r = #13/45/2000#", "#1002", 0, 4},
        {"For Each x In y\nNext", "#451", 0, 14},
        {"Dim a(3)\nr = UBound(a)", "Long:3"},
        {"On Error Resume Next\nr = 1 / 0", "Empty"},
        {"Select Case x\nEnd Select\nr = 1", "Integer:1"},
        {"r = Foo(1, , 2)", "#13", 0, 4},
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

TEST(VbsConformance, ProceduresStayFromOneRunToTheNext) {
    FakeSite site;
    VbsEngine engine(site);
    ASSERT_EQ(engine.ParseScriptText("Function F()\n F = 1\nEnd Function\nSub S()\n t = 5\nEnd Sub"), S_OK);
    ASSERT_EQ(engine.ParseScriptText("r = F + 1"), S_OK);
    EXPECT_EQ(Describe(engine.Value("r")), "Integer:2");
    // A later definition replaces the earlier one; the others stay callable.
    ASSERT_EQ(engine.ParseScriptText("Function F()\n F = 10\nEnd Function"), S_OK);
    ASSERT_EQ(engine.ParseScriptText("Function F()\n F = 20\nEnd Function\nr = F"), S_OK);
    ASSERT_EQ(engine.ParseScriptText("S\nr = r + F"), S_OK);
    EXPECT_EQ(Describe(engine.Value("r")), "Integer:40");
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

TEST(VbsConformance, ProceduresPassByReferenceAndByValue) {
    RunTable({
        {"Sub Inc(x)\n x = x + 1\nEnd Sub\nr = 1\nInc r", "Integer:2"},
        {"Sub Inc(ByRef x)\n x = x + 1\nEnd Sub\nr = 1\nCall Inc(r)", "Integer:2"},
        {"Sub Inc(ByVal x)\n x = x + 1\nEnd Sub\nr = 1\nInc r", "Integer:1"},
        {"Sub Inc(x)\n x = x + 1\nEnd Sub\nr = 1\nCall Inc((r))", "Integer:1"},
        {"Sub Inc(x)\n x = x + 1\nEnd Sub\nr = 1\nInc r + 0", "Integer:1"},
        {"Sub Inc(x)\n x = x + 1\nEnd Sub\nDim a(2)\na(1) = 5\nInc a(1)\nr = a(1)", "Integer:6"},
        {"Sub Inc(ByVal x)\n x = x + 1\nEnd Sub\nDim a(2)\na(1) = 5\nInc a(1)\nr = a(1)", "Integer:5"},
        {"Sub Swap(a, b)\n Dim t\n t = a : a = b : b = t\nEnd Sub\nx = 1 : y = 2\nSwap x, y\nr = x & y", "String:21"},
        {"Const c = 1\nSub Inc(x)\n x = x + 1\nEnd Sub\nInc c\nr = c", "Integer:1"},
        {"Sub Grow(a)\n ReDim Preserve a(3)\nEnd Sub\nReDim v(1)\nGrow v\nr = UBound(v)", "Long:3"},
        {"Dim list()\nSub Add(x)\n ReDim Preserve list(UBound(list) + 1)\n list(UBound(list)) = x\nEnd Sub\n"
         "ReDim list(-1)\nAdd 1\nAdd 2\nr = Join(list, \",\")", "String:1,2"},
        {"Option Explicit\nDim r\nSub S()\n ReDim t(2)\n t(2) = 5\n r = t(2)\nEnd Sub\nS", "Integer:5"},
        {"Dim a\nSub S(x)\n a = 1\nEnd Sub\na = Array(1)\nS a(0)", "#10", 2, 1},
    });
}

TEST(VbsConformance, ProceduresCallsScopesAndExits) {
    RunTable({
        {"Function Twice(n)\n Twice = n * 2\nEnd Function\nr = Twice(21)", "Integer:42"},
        {"r = Sq(3)\nFunction Sq(n)\n Sq = n * n\nEnd Function", "Integer:9"},
        {"Function Fact(n)\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function\nr = Fact(10)",
         "Long:3628800"},
        {"Function Fib(n)\n If n < 2 Then\n  Fib = n\n Else\n  Fib = Fib(n - 1) + Fib(n - 2)\n End If\nEnd Function\n"
         "r = Fib(15)", "Integer:610"},
        {"Dim r\nSub S()\n r = 1\n Exit Sub\n r = 2\nEnd Sub\nS", "Integer:1"},
        {"Function F()\n F = 1\n Exit Function\n F = 2\nEnd Function\nr = F()", "Integer:1"},
        {"Function F()\n Do\n  F = F + 1\n  If F = 3 Then Exit Function\n Loop\nEnd Function\nr = F", "Integer:3"},
        {"Function F()\nEnd Function\nr = IsEmpty(F)", "Boolean:True"},
        {"Dim x\nx = 1\nSub S()\n Dim x\n x = 2\nEnd Sub\nS\nr = x", "Integer:1"},
        {"Sub S()\n y = 5\nEnd Sub\nS\nr = IsEmpty(y)", "Boolean:True"},
        {"Dim t\nSub Add(n)\n t = t + n\nEnd Sub\nAdd 2\nAdd 3\nr = t", "Integer:5"},
        {"c = 10\nSub S()\n c = c + 1\nEnd Sub\nS\nr = c", "Integer:11"},
        {"Sub S()\n n = n + 1\n r = n\nEnd Sub\nS\nS\nr = r & IsEmpty(n)", "String:True"},
        {"Function Cnt()\n Dim k\n k = k + 1\n Cnt = k\nEnd Function\nr = Cnt() + Cnt()", "Integer:2"},
        {"Dim r\nSub S(x)\n r = x\nEnd Sub\nS(4)", "Integer:4"},
        {"Private p\nPublic Function G()\n G = 7\nEnd Function\np = G\nr = p", "Integer:7"},
        {"Function F(a, b)\n Const k = 10\n F = a * k + b\nEnd Function\nr = F(4, 2)", "Integer:42"},
        {"Option Explicit\nDim r\nSub S()\n z = 1\nEnd Sub\nS", "#500", 3, 1},
        {"Sub S(a)\nEnd Sub\nS", "#450", 2, 0},
        {"Function F(a)\nEnd Function\nr = F(1, 2)", "#450", 2, 4},
        {"Sub S()\nEnd Sub\nSub S()\nEnd Sub", "#1041", 2, 4},
        {"Sub S(a, a)\nEnd Sub", "#1041", 0, 9},
        {"Sub S()\n Dim v, v\nEnd Sub", "#1041", 1, 8},
        {"If True Then\nSub S()\nEnd Sub\nEnd If", "#1002", 1, 0},
        {"Sub S()\n Sub T()\n End Sub\nEnd Sub", "#1002", 1, 1},
        {"Exit Sub", "#1039", 0, 0},
        {"Sub S()\n Exit Function\nEnd Sub", "#1039", 1, 1},
        {"Function F()\nEnd Sub", "#1015", 1, 4},
        {"Sub S()\nr = 1", "#1014", 1, 5},
        {"Sub S()\n Private q\nEnd Sub", "#1024", 1, 1},
        {"Function F(n)\n F = F(n + 1)\nEnd Function\nr = F(1)", "#28", 1, 5},
        {"Sub S\nEnd Sub\nr = 1\nS\nr = 2", "Integer:2"},
        {"Sub S()\nEnd Sub\nr = S", "Empty"},
        {"Sub S()\nEnd Sub\nS = 1", "#501", 2, 0},
        {"Sub S()\nEnd Sub\nr = S(1)", "#450", 2, 4},
    });
}

TEST(VbsConformance, ArraysOfOneAndTwoDimensions) {
    RunTable({
        {"Dim a(2)\na(0) = 1 : a(2) = 3\nr = a(0) + a(2)", "Integer:4"},
        {"Dim a(2)\nr = a(3)", "#9", 1, 4},
        {"Dim a(2)\na(-1) = 1", "#9", 1, 0},
        {"Dim a(2)\nr = a(\"x\")", "#13", 1, 6},
        {"Dim a(2)\nr = a(1.5) & a(2.5)", "String:"},
        {"Dim m(1, 2)\nm(1, 2) = 5\nr = m(1, 2) & UBound(m, 2) & UBound(m, 1) & LBound(m, 2)", "String:5210"},
        {"Dim m(1, 2)\nr = m(1)", "#9", 1, 4},
        {"Dim m(1, 2)\nr = UBound(m, 3)", "#9", 1, 4},
        {"Dim a(x)", "#1026", 0, 6},
        {"Dim a()\nr = UBound(a)", "#9", 1, 4},
        {"Dim a()\nReDim a(2)\nr = UBound(a)", "Long:2"},
        {"ReDim a(1)\na(1) = 2\nReDim Preserve a(3)\nr = a(1) & UBound(a)", "String:23"},
        {"ReDim a(1)\na(1) = 2\nReDim a(3)\nr = IsEmpty(a(1))", "Boolean:True"},
        {"ReDim m(1, 1)\nm(1, 1) = 7\nReDim Preserve m(1, 3)\nr = m(1, 1) & UBound(m, 2)", "String:73"},
        {"ReDim m(1, 1)\nReDim Preserve m(2, 1)", "#9", 1, 15},
        {"ReDim a(3)\na(0) = \"x\"\nReDim Preserve a(0)\nr = a(0) & UBound(a)", "String:x0"},
        {"n = 4\nReDim a(n - 1)\nr = UBound(a)", "Long:3"},
        {"Dim a(2)\nReDim a(3)", "#10", 1, 6},
        {"ReDim a(2)\nErase a\nr = UBound(a)", "#9", 2, 4},
        {"Dim a(2)\na(1) = 5\nErase a\nr = IsEmpty(a(1)) & UBound(a)", "String:True2"},
        {"x = 1\nErase x", "#13", 1, 6},
        {"a = Array(1, \"b\", 3)\nr = a(1) & UBound(a) & LBound(a)", "String:b20"},
        {"r = UBound(Array())", "Long:-1"},
        {"a = Array(1, 2)\nb = a\nb(0) = 9\nr = a(0)", "Integer:1"},
        {"a = Array(Array(1, 2), Array(3, 4))\nr = a(1)(0)", "Integer:3"},
        {"a = 1\nFor i = 1 To 100\n a = Array(a)\nNext", "#28", 2, 5},
        {"Dim b(0)\nFor i = 1 To 100\n b(0) = b\nNext", "#28", 2, 1},
        {"Dim a(1)\nr = IsArray(a) And Not IsArray(1)", "Boolean:True"},
        {"r = UBound(5)", "#13", 0, 4},
        {"Dim a(1)\nr = a", "Array"},
        {"Dim a(1)\nr = a + 1", "#13", 1, 6},
        {"For Each x In Array(1, 2, 3)\n s = s + x\nNext\nr = s", "Integer:6"},
        {"Dim m(1, 1)\nm(0, 0) = 1 : m(1, 0) = 2 : m(0, 1) = 3 : m(1, 1) = 4\nFor Each x In m\n s = s & x\nNext\nr = s",
         "String:1234"},
        {"For Each x In Array(1, 2, 3)\n If x = 2 Then Exit For\nNext\nr = x", "Integer:2"},
        {"For Each x In Array()\n r = 1\nNext", "Empty"},
        {"For Each x In Array(1)\nNext y", "#1002", 1, 5},
        {"For Each x Array(1)\nNext", "#1046", 0, 11},
        {"r = Join(Split(\"a,b,,c\", \",\"), \";\")", "String:a;b;;c"},
        {"a = Split(\"a b c\", \" \", 2)\nr = a(1) & UBound(a)", "String:b c1"},
        {"a = Split(\"aXbxc\", \"x\", -1, 1)\nr = UBound(a)", "Long:2"},
        {"r = UBound(Split(\"\"))", "Long:-1"},
        {"r = Join(Array(1, 2))", "String:1 2"},
        {"r = Join(Array())", "String:"},
        {"r = Join(Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\"), \",\")", "String:apple,grape"},
        {"r = Join(Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\", False), \",\")", "String:pear"},
        {"r = IsNull(Split(Null))", "Boolean:True"},
        {"r = Join(5)", "#13", 0, 4},
    });
}

TEST(VbsConformance, SelectCase) {
    const char* const kChoose = "Select Case x\nCase 1, 2\n r = \"low\"\nCase 3, 4\n r = \"mid\"\nCase Else\n r = \"high\"\nEnd Select";
    RunTable({
        {(std::string("x = 3\n") + kChoose).c_str(), "String:mid"},
        {(std::string("x = 1\n") + kChoose).c_str(), "String:low"},
        {(std::string("x = 9\n") + kChoose).c_str(), "String:high"},
        {(std::string("x = Null\n") + kChoose).c_str(), "String:high"},
        {(std::string("x = \"4\"\n") + kChoose).c_str(), "String:mid"},
        {"Select Case 5\nCase 1\n r = 1\nEnd Select", "Empty"},
        {"Select Case \"b\"\nCase \"a\": r = 1\nCase \"b\": r = 2\nEnd Select", "Integer:2"},
        {"x = 5\nSelect Case True\nCase x < 3\n r = 1\nCase x > 4\n r = 2\nEnd Select", "Integer:2"},
        {"For i = 1 To 3\n Select Case i\n Case 2\n  Exit For\n End Select\nNext\nr = i", "Integer:2"},
        {"Select Case 1\n\n' a comment\nCase 1\n r = 1\nEnd Select", "Integer:1"},
        {"Select Case 1\nCase 1\n", "#1014", 2, 0},
        {"Select Case 1\nCase 1\nEnd If", "#1022", 2, 4},
        {"Select 1", "#1021", 0, 7},
        {"Select Case 1\n r = 1\nEnd Select", "#1014", 1, 1},
        {"Select Case \"a\"\nCase 1\nEnd Select", "Empty"},
    });
}

TEST(VbsConformance, OnErrorAndTheErrObject) {
    RunTable({
        {"On Error Resume Next\nx = 1 / 0\nr = Err.Number & \" \" & Err.Description", "String:11 Division by zero"},
        {"On Error Resume Next\nr = 1\nr = 1 / 0\nr = r + 1", "Integer:2"},
        {"On Error Resume Next\nx = 1 / 0\nr = Err.Source", "String:VBScript runtime error"},
        {"On Error Resume Next\nx = 1 / 0\nErr.Clear\nr = Err.Number", "Long:0"},
        {"On Error Resume Next\nErr.Raise 1000, \"Me\", \"Custom\"\nr = Err.Number & Err.Source & Err.Description",
         "String:1000MeCustom"},
        {"On Error Resume Next\nErr.Raise 9\nr = Err.Description", "String:Subscript out of range"},
        {"On Error Resume Next\nErr.Raise 1234\nr = Err.Description", "String:Unknown runtime error"},
        {"On Error Resume Next\nErr.Raise vbObjectError + 1, \"\", \"Mine\"\nr = Err.Number & Err.Description",
         "String:-2147221503Mine"},
        {"On Error Resume Next\nErr.Raise 0\nr = Err.Number", "Long:5"},
        {"Err.Raise 5", "#5", 0, 4},
        {"Err.Raise 5, Array(1)", "#13", 0, 4},
        {"Err.Raise 1000, \"S\", \"Custom\"", "#1000", 0, 4},
        {"On Error Resume Next\nx = 1 / 0\nIf Err Then r = \"caught\"", "String:caught"},
        {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = Err.Number", "Long:0"},
        {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = 1 / 0", "#11", 3, 6},
        {"Sub S()\n On Error Resume Next\n On Error GoTo 0\n x = 1 / 0\nEnd Sub\nOn Error Resume Next\nS\nr = Err.Number",
         "Long:11"},
        {"Dim r\nSub S()\n r = 1\n x = 1 / 0\n r = 2\nEnd Sub\nOn Error Resume Next\nS\nr = r & Err.Number",
         "String:111"},
        {"Sub S()\n On Error Resume Next\n x = 1 / 0\n r = Err.Number\nEnd Sub\nS\nr = 1 / 0", "#11", 6, 6},
        {"Function F()\n On Error Resume Next\n F = 1 / 0\n F = Err.Number\nEnd Function\nr = F()", "Long:11"},
        {"On Error Resume Next\nFor i = 1 To 3\n x = 1 / 0\n n = n + 1\nNext\nr = n", "Integer:3"},
        {"On Error Resume Next\nErr.Number = 7\nr = Err.Description & Err.Number", "String:7"},
        {"On Error GoTo 10", "#1002", 0, 14},
        {"On Error Resume", "#1002", 0, 15},
        {"Err = 1", "#501", 0, 0},
    });
}

TEST(VbsConformance, TextFunctionsAtTheirEdges) {
    RunTable({
        {"r = Len(\"abc\")", "Long:3"},
        {"r = Len(123)", "Long:3"},
        {"r = Len(Empty)", "Long:0"},
        {"r = Len(Null)", "Null"},
        {"r = Left(\"abc\", 2)", "String:ab"},
        {"r = Left(\"abc\", 10)", "String:abc"},
        {"r = Left(\"abc\", -1)", "#5", 0, 4},
        {"r = Right(\"abc\", 2)", "String:bc"},
        {"r = Right(\"abc\", 0)", "String:"},
        {"r = Mid(\"abcdef\", 2, 3)", "String:bcd"},
        {"r = Mid(\"abc\", 2)", "String:bc"},
        {"r = Mid(\"abc\", 5)", "String:"},
        {"r = Mid(\"abc\", 2, 10)", "String:bc"},
        {"r = Mid(\"abc\", 0)", "#5", 0, 4},
        {"r = Mid(Null, 1)", "Null"},
        {"r = InStr(\"abcabc\", \"c\")", "Long:3"},
        {"r = InStr(4, \"abcabc\", \"c\")", "Long:6"},
        {"r = InStr(7, \"abcabc\", \"c\")", "Long:0"},
        {"r = InStr(1, \"ABC\", \"b\", 1)", "Long:2"},
        {"r = InStr(1, \"ABC\", \"b\")", "Long:0"},
        {"r = InStr(\"abc\", \"\")", "Long:1"},
        {"r = InStr(\"abc\", Null)", "Null"},
        {"r = InStr(0, \"abc\", \"a\")", "#5", 0, 4},
        {"r = InStrRev(\"abcabc\", \"c\")", "Long:6"},
        {"r = InStrRev(\"abcabc\", \"c\", 5)", "Long:3"},
        {"r = InStrRev(\"abc\", \"x\")", "Long:0"},
        {"r = Replace(\"a-b-c\", \"-\", \"+\")", "String:a+b+c"},
        {"r = Replace(\"a-b-c\", \"-\", \"\", 1, 1)", "String:ab-c"},
        {"r = Replace(\"aXbx\", \"x\", \"y\", 1, -1, 1)", "String:ayby"},
        {"r = Replace(\"abcabc\", \"b\", \"\", 3)", "String:cac"},
        {"r = Replace(Null, \"a\", \"b\")", "#94", 0, 4},
        {"r = \"[\" & Trim(\"  a b  \") & \"][\" & LTrim(\" x \") & \"][\" & RTrim(\" y \") & \"]\"",
         "String:[a b][x ][ y]"},
        {"r = UCase(\"aBc1\") & LCase(\"XyZ\")", "String:ABC1xyz"},
        {"r = \"[\" & Space(3) & \"]\"", "String:[   ]"},
        {"r = Space(-1)", "#5", 0, 4},
        {"r = String(3, \"xy\") & String(2, 65)", "String:xxxAA"},
        {"r = String(2, \"\")", "#5", 0, 4},
        {"r = StrReverse(\"abc\")", "String:cba"},
        {"r = StrComp(\"a\", \"B\")", "Integer:1"},
        {"r = StrComp(\"a\", \"B\", 1)", "Integer:-1"},
        {"r = StrComp(\"a\", \"A\", vbTextCompare)", "Integer:0"},
        {"r = StrComp(Null, \"a\")", "Null"},
        {"r = Chr(65) & Asc(\"a\")", "String:A97"},
        {"r = Chr(256)", "#5", 0, 4},
        {"r = Asc(\"\")", "#5", 0, 4},
        {"r = Len(vbCrLf) & Asc(vbTab) & vbYesNo & Len(vbNullChar)", "String:2941"},
        {"r = Len(1, 2)", "#450", 0, 4},
        {"r = Len", "#450", 0, 4},
    });
}

TEST(VbsConformance, ConversionsAndNumbersAtTheirEdges) {
    RunTable({
        {"r = CStr(1.5) & CStr(True)", "String:1.5True"},
        {"r = CStr(Null)", "#94", 0, 4},
        {"r = CInt(2.5)", "Integer:2"},
        {"r = CInt(3.5)", "Integer:4"},
        {"r = CInt(-2.5)", "Integer:-2"},
        {"r = CInt(\"12\")", "Integer:12"},
        {"r = CInt(32768)", "#6", 0, 4},
        {"r = CInt(\"x\")", "#13", 0, 4},
        {"r = CInt(Empty)", "Integer:0"},
        {"r = CLng(2.5)", "Long:2"},
        {"r = CLng(\"40000\")", "Long:40000"},
        {"r = CDbl(\"1.25\")", "Double:1.25"},
        {"r = CBool(0)", "Boolean:False"},
        {"r = CBool(\"true\")", "Boolean:True"},
        {"r = CBool(\"x\")", "#13", 0, 4},
        {"r = CByte(255)", "Byte:255"},
        {"r = CByte(256)", "#6", 0, 4},
        {"r = Int(-2.5)", "Double:-3"},
        {"r = Fix(-2.5)", "Double:-2"},
        {"r = Int(7)", "Integer:7"},
        {"r = Int(\"2.5\")", "Double:2"},
        {"r = Int(Null)", "Null"},
        {"r = Abs(-5)", "Integer:5"},
        {"r = Abs(-32768)", "Long:32768"},
        {"r = Abs(-1.5)", "Double:1.5"},
        {"r = Sgn(-3) & Sgn(0) & Sgn(0.5)", "String:-101"},
        {"r = Round(2.5)", "Double:2"},
        {"r = Round(3.5)", "Double:4"},
        {"r = Round(-2.5)", "Double:-2"},
        {"r = Round(1.2345, 2)", "Double:1.23"},
        {"r = Round(12.345, 1)", "Double:12.3"},
        {"r = Round(7)", "Integer:7"},
        {"r = Round(1.5, -1)", "#5", 0, 4},
        {"r = Hex(255)", "String:FF"},
        {"r = Hex(-1)", "String:FFFF"},
        {"r = Hex(-32769)", "String:FFFF7FFF"},
        {"r = Hex(65536)", "String:10000"},
        {"r = Hex(Null)", "Null"},
        {"r = Oct(8) & \" \" & Oct(-1)", "String:10 177777"},
        {"r = IsEmpty(Empty) And IsNull(Null) And Not IsEmpty(0)", "Boolean:True"},
        {"r = IsNumeric(\"12.5\") & IsNumeric(\"abc\") & IsNumeric(Empty) & IsNumeric(Null)",
         "String:TrueFalseTrueFalse"},
        {"r = IsObject(Nothing) & IsObject(1) & IsObject(Err)", "String:TrueFalseTrue"},
        {"r = TypeName(Empty) & TypeName(Null) & TypeName(1) & TypeName(40000) & TypeName(1.5)",
         "String:EmptyNullIntegerLongDouble"},
        {"r = TypeName(\"a\") & TypeName(True) & TypeName(CByte(1)) & TypeName(Now) & TypeName(Array())",
         "String:StringBooleanByteDateVariant()"},
        {"r = TypeName(Nothing) & TypeName(Err)", "String:NothingErrObject"},
        {"r = VarType(1) & VarType(40000) & VarType(1.5) & VarType(\"a\") & VarType(Array()) & VarType(Null)",
         "String:23588204" "1"},
        {"r = VarType(Now) & VarType(Date) & VarType(Time) & VarType(True) & VarType(Empty)", "String:777110"},
    });
}

TEST(VbsConformance, TheClockGivesDates) {
    RunTable({
        {"r = Len(CStr(Date)) & Len(CStr(Time)) & Mid(CStr(Date), 3, 1) & Mid(CStr(Time), 3, 1)", "String:88/:"},
        {"r = Len(CStr(Now)) = 17 Or Len(CStr(Now)) = 8", "Boolean:True"},
        {"t = Timer\nr = t >= 0 And t < 86400", "Boolean:True"},
        {"r = Now >= Date", "Boolean:True"},
        {"r = Date = Date", "Boolean:True"},
        {"r = TypeName(Now + 1)", "String:Date"},
        {"r = Date - Now <= 0", "Boolean:True"},
        {"r = TypeName(-Time)", "String:Date"},
        {"r = Len(Date & \"\")", "Long:8"},
    });
}

// Each construct outside the subset, refused with its name at its position.
TEST(VbsConformance, RefusedConstructsByNameAndPosition) {
    struct Refused {
        const char* script;
        const char* text;
        int line;
        int column;
    };
    const Refused rows[] = {
        {"Set o = GetObject(\"x\")", "ActiveX component can't create object", 0, 8},
    };
    for (const Refused& row : rows) {
        FakeSite site;
        VbsEngine engine(site);
        EXPECT_EQ(engine.ParseScriptText(row.script), kScriptErrorReported) << row.script;
        EXPECT_EQ(site.last.description, row.text) << row.script;
        EXPECT_EQ(site.last.line, row.line) << row.script;
        EXPECT_EQ(site.last.column, row.column) << row.script;
    }
}

// Under an element limit, arrays made and copied count against it, nested ones whole and
// text in them by its length; the run fails with "Out of memory" where it goes past.
TEST(VbsConformance, AnElementLimitBoundsTheArraysARunMakes) {
    const struct {
        const char* script;
        const char* outcome;
    } rows[] = {
        {"Dim a(40)\nr = UBound(a)", "Long:40"},
        {"Dim a(200)", "#7@0:4"},
        {"a = Array(1, 2, 3, 4, 5)\nFor i = 1 To 100\n b = a\nNext", "#7@2:5"},
        {"ReDim a(1)\nFor i = 1 To 100\n ReDim Preserve a(i)\nNext", "#7@2:16"},
        {"Dim a(2)\na(0) = String(10000, \"x\")", "#7@1:7"},
        {"a = Split(String(300, \",\"), \",\")", "#7@0:4"},
    };
    for (const auto& row : rows) {
        FakeSite site;
        VbsEngine engine(site);
        engine.SetElementLimit(100);
        engine.ParseScriptText(row.script);
        std::string got;
        if (const auto& error = engine.LastError()) {
            got = Spelled(*error);
        } else {
            got = Describe(engine.Value("r"));
        }
        EXPECT_EQ(got, row.outcome) << row.script;
    }
}

}  // namespace
}  // namespace orv::script::vbs::test
