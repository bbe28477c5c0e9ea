// The language as users write it, row by row against the language's reference behaviour:
// classes, With, Execute and Eval, the rules mended to match the reference, line
// continuation and arguments left out; and what a hostile class graph does to the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "workbench/shell/script/runtime/ScriptRuntime.h"
#include "tests/workbench/shell/vbs/VbsOutcome.h"

namespace orv::script::vbs::test::language {
namespace {

// The value of r after the run, or its error "#number@line:column text".
std::string Result(VbsEngine& engine, const FakeSite& site, HRESULT answer) {
    if (const auto& error = engine.LastError()) {
        EXPECT_EQ(answer, kScriptErrorReported);
        EXPECT_EQ(site.last.description, error->what());
        return Spelled(*error) + " " + error->what();
    }
    EXPECT_EQ(answer, S_OK);
    return Describe(engine.Value("r"));
}

std::string Result(const std::string& script) {
    FakeSite site;
    VbsEngine engine(site);
    const HRESULT answer = engine.ParseScriptText(script);
    return Result(engine, site, answer);
}

struct Row {
    const char* what;
    const char* script;
    // The value of r ("Integer:7"), or "#number@line:column" of the error, optionally with its
    // text after a blank.
    const char* expected;
};

void RunTable(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        const std::string got = Result(row.script);
        const std::string expected = row.expected;
        // An error row without a text checks the number and the position only.
        const bool numberOnly = expected[0] == '#' && expected.find(' ') == std::string::npos;
        EXPECT_EQ(numberOnly ? got.substr(0, got.find(' ')) : got, expected) << row.what << "\n" << row.script;
    }
}

// A class with a default property, an indexed property and a private variable behind them.
constexpr const char* kList =
    "Class List\n"
    "  Private items, n\n"
    "  Public Title\n"
    "  Private Sub Class_Initialize\n"
    "    ReDim items(3) : n = 0 : Title = \"list\"\n"
    "  End Sub\n"
    "  Public Sub Add(v)\n"
    "    items(n) = v : n = n + 1\n"
    "  End Sub\n"
    "  Public Default Property Get Item(i)\n"
    "    Item = items(i)\n"
    "  End Property\n"
    "  Public Property Let Item(i, v)\n"
    "    items(i) = v\n"
    "  End Property\n"
    "  Public Property Get Count()\n"
    "    Count = n\n"
    "  End Property\n"
    "End Class\n";

std::string WithList(const char* script) { return std::string(kList) + script; }

TEST(VbsLanguage, Classes) {
    const std::string add = WithList("Set l = New List\nl.Add \"a\"\nl.Add \"b\"\n");
    RunTable({
        {"a public variable is a member", "Class Person\n Public Name\nEnd Class\nSet p = New Person\np.Name = \"ann\"\nr = p.Name",
         "String:ann"},
        {"a private variable is no member from outside",
         "Class Person\n Private secret\nEnd Class\nSet p = New Person\nr = p.secret", "#438@4:6"},
        {"Class_Initialize runs at New", (add + "r = l.Title & l.Count").c_str(), "String:list2"},
        {"a default property with an argument", (add + "r = l(1)").c_str(), "String:b"},
        {"a default property named", (add + "r = l.Item(0)").c_str(), "String:a"},
        {"Property Let with an argument", (add + "l(0) = \"z\"\nr = l(0) & l.Count").c_str(), "String:z2"},
        {"Property Get without Let is read-only", (add + "l.Count = 5").c_str(), "#438@22:2"},
        {"Property Set and Get of an object",
         "Class Box\n Private o\n Public Property Set Content(v)\n  Set o = v\n End Property\n"
         " Public Property Get Content()\n  Set Content = o\n End Property\nEnd Class\n"
         "Class Person\n Public Name\nEnd Class\n"
         "Set b = New Box\nSet p = New Person\np.Name = \"in\"\nSet b.Content = p\nr = b.Content.Name",
         "String:in"},
        {"a default Function", "Class Cls\n Public Default Function Twice(n)\n  Twice = n * 2\n End Function\nEnd Class\n"
                               "Set c = New Cls\nr = c(21)",
         "Integer:42"},
        {"an object without Set reads its default member",
         "Class Cls\n Public Default Property Get V\n  V = 7\n End Property\nEnd Class\nSet c = New Cls\nr = c + 1", "Integer:8"},
        {"members call each other unqualified, privately",
         "Class Cls\n Private Function Sq(n)\n  Sq = n * n\n End Function\n Public Function SumSq(a, b)\n"
         "  SumSq = Sq(a) + Sq(b)\n End Function\nEnd Class\nSet c = New Cls\nr = c.SumSq(3, 4)",
         "Integer:25"},
        {"Me reaches public and private members",
         "Class Cls\n Private v\n Public Function Setup()\n  Me.v = 5\n  Set Setup = Me\n End Function\n"
         " Public Property Get Value\n  Value = v\n End Property\nEnd Class\nSet c = New Cls\nr = c.Setup().Value",
         "Integer:5"},
        {"Me is the instance itself",
         "Class Cls\n Public Function Self()\n  Set Self = Me\n End Function\nEnd Class\nSet c = New Cls\nr = c.Self Is c",
         "Boolean:True"},
        {"each New is an instance of its own",
         "Class Cls\n Public N\nEnd Class\nSet a = New Cls\nSet b = New Cls\na.N = 1\nb.N = 2\nr = a.N & b.N & (a Is b)",
         "String:12False"},
        {"a method's ByRef argument is the caller's variable",
         "Class Cls\n Sub Inc(x)\n  x = x + 1\n End Sub\nEnd Class\nSet c = New Cls\nr = 1\nc.Inc r\nc.Inc (r)\nCall c.Inc(r)",
         "Integer:3"},
        {"a method's ByVal argument is a copy",
         "Class Cls\n Sub Inc(ByVal x)\n  x = x + 1\n End Sub\nEnd Class\nSet c = New Cls\nr = 1\nc.Inc r", "Integer:1"},
        {"Exit Property leaves the property",
         "Class Cls\n Property Get V\n  V = 1\n  Exit Property\n  V = 2\n End Property\nEnd Class\nSet c = New Cls\nr = c.V",
         "Integer:1"},
        {"a public array variable, element by element",
         "Class Cls\n Public A(2)\nEnd Class\nSet c = New Cls\nc.A(1) = \"x\"\nr = c.A(1) & UBound(c.A)", "String:x2"},
        {"TypeName is the class's name", "Class Customer\nEnd Class\nr = TypeName(New Customer)", "String:Customer"},
        {"an instance is an object of vbObject",
         "Class Cls\nEnd Class\nSet c = New Cls\nr = IsObject(c) & VarType(c) & IsEmpty(c)", "String:True9False"},
        {"instances in an array, through For Each",
         "Class Cls\n Public N\nEnd Class\nDim a(2)\nFor i = 0 To 2\n Set a(i) = New Cls\n a(i).N = i * 10\nNext\n"
         "For Each o In a\n r = r + o.N\nNext",
         "Integer:30"},
        {"For Each over an instance: not a collection", "Class Cls\nEnd Class\nFor Each x In New Cls\nNext", "#451@2:14"},
        {"a class may be used before its definition", "Set c = New Cls\nr = TypeName(c)\nClass Cls\nEnd Class", "String:Cls"},
        {"Class_Terminate runs when the last reference goes",
         "Class Cls\n Sub Class_Terminate\n  trail = trail & \"t\"\n End Sub\nEnd Class\n"
         "Set a = New Cls\nSet b = a\nSet a = Nothing\ntrail = trail & \"1\"\nSet b = Nothing\nr = trail",
         "String:1t"},
        {"Class_Terminate runs when a local goes",
         "Class Cls\n Sub Class_Terminate\n  trail = trail & \"t\"\n End Sub\nEnd Class\n"
         "Dim trail\nSub S()\n Dim o\n Set o = New Cls\n trail = trail & \"s\"\nEnd Sub\nS\nr = trail",
         "String:st"},
        {"Class_Terminate runs when Erase empties the array holding it",
         "Dim trail\nClass Cls\n Sub Class_Terminate\n  trail = trail & \"t\"\n End Sub\nEnd Class\n"
         "Dim a(1)\nSet a(0) = New Cls\nSet a(1) = New Cls\nErase a\nr = trail & IsEmpty(a(0))",
         "String:ttTrue"},
        {"Class_Terminate of a kept instance runs once",
         "Dim n, keep\nClass Cls\n Sub Class_Terminate\n  n = n + 1\n  Set keep = Me\n End Sub\nEnd Class\n"
         "Set a = New Cls\nSet a = Nothing\nSet keep = Nothing\nr = n",
         "Integer:1"},
        {"a failing Class_Terminate ends only itself",
         "Class Cls\n Sub Class_Terminate\n  x = 1 / 0\n End Sub\nEnd Class\nSet a = New Cls\nSet a = Nothing\nr = \"on\"",
         "String:on"},
        {"Class_Terminate leaves the Err object as it was",
         "Class Cls\n Sub Class_Terminate\n  Err.Clear\n End Sub\nEnd Class\nOn Error Resume Next\nSet a = New Cls\n"
         "x = 1 / 0\nSet a = Nothing\nr = Err.Number",
         "Long:11"},
        {"a failing Class_Initialize fails New, and no Class_Terminate runs",
         "Class Cls\n Sub Class_Initialize\n  x = 1 / 0\n End Sub\n Sub Class_Terminate\n  t = 1\n End Sub\nEnd Class\n"
         "On Error Resume Next\nSet a = New Cls\nr = Err.Number & \"|\" & t",
         "String:11|"},
        {"an error inside a method is placed inside it",
         "Class Cls\n Function F()\n  F = 1 / 0\n End Function\nEnd Class\nSet c = New Cls\nr = c.F()", "#11@2:8"},
        {"On Error in the caller catches a method's error",
         "Class Cls\n Sub S()\n  Err.Raise 1234, \"C\", \"mine\"\n End Sub\nEnd Class\nOn Error Resume Next\nSet c = New Cls\n"
         "c.S\nr = Err.Number & Err.Description",
         "String:1234mine"},
        {"New of no class", "Set x = New Nope", "#506@0:8 Class not defined: 'Nope'"},
        {"New RegExp makes what CreateObject(\"VBScript.RegExp\") makes",
         "On Error Resume Next\nSet a = New RegExp\nmade = Err.Number & TypeName(a)\nErr.Clear\n"
         "Set b = CreateObject(\"VBScript.RegExp\")\nr = made = Err.Number & TypeName(b)",
         "Boolean:True"},
        {"a class inside a procedure", "Sub S()\nClass Cls\nEnd Class\nEnd Sub", "#1002@1:0"},
        {"a statement inside a class", "Class Cls\n x = 1\nEnd Class", "#1002@1:1"},
        {"End Class where End Sub stands", "Class Cls\nEnd Sub", "#1047@1:4 Expected 'Class'"},
        {"two members of one name", "Class Cls\n Public A\n Sub A()\n End Sub\nEnd Class", "#1041@2:5"},
        {"two default members",
         "Class Cls\n Public Default Function A()\n End Function\n Public Default Function B()\n End Function\nEnd Class",
         "#1052@3:25"},
        {"a default member must be public", "Class Cls\n Private Default Function A()\n End Function\nEnd Class",
         "#1057@1:9"},
        {"Class_Initialize takes no arguments", "Class Cls\n Sub Class_Initialize(x)\n End Sub\nEnd Class", "#1053@1:5"},
        {"Property Let takes the value", "Class Cls\n Property Let V()\n End Property\nEnd Class", "#1054@1:14"},
        {"Property Let takes one more than Get",
         "Class Cls\n Property Get V(i)\n End Property\n Property Let V(x)\n End Property\nEnd Class", "#1051@3:14"},
        {"Property must be Get, Let or Set", "Class Cls\n Property V\n End Property\nEnd Class", "#1049@1:10"},
        {"Me outside a class", "r = Me", "#1037@0:4"},
    });
}

TEST(VbsLanguage, WithBlocks) {
    constexpr const char* kTree =
        "Class Node\n Public Name, Child\n Public Function Rename(n)\n  Name = n\n  Set Rename = Me\n End Function\n"
        "End Class\nSet root = New Node\nSet root.Child = New Node\n";
    const auto tree = [&](const char* script) { return std::string(kTree) + script; };
    RunTable({
        {"members read and assigned", tree("With root\n .Name = \"r\"\n r = .Name\nEnd With").c_str(), "String:r"},
        {"a member chain", tree("With root\n .Child.Name = \"c\"\n r = .Child.Name\nEnd With").c_str(), "String:c"},
        {"a call and a chain through its result",
         tree("With root\n r = .Rename(\"x\").Name & .Name\nEnd With").c_str(), "String:xx"},
        {"nested: the inner block is the outer's member",
         tree("With root\n .Name = \"r\"\n With .Child\n  .Name = \"c\"\n End With\n r = .Name & root.Child.Name\nEnd With")
             .c_str(),
         "String:rc"},
        {"the object is evaluated once",
         "Dim made\nClass Cls\n Public N\nEnd Class\nFunction Make()\n made = made + 1\n Set Make = New Cls\nEnd Function\n"
         "With Make()\n .N = 1\n .N = .N + 1\n r = .N & made\nEnd With",
         "String:21"},
        {"Exit For leaves the block, and the next block has its own object",
         tree("For i = 1 To 3\n With root\n  .Name = i\n  If i = 2 Then Exit For\n End With\nNext\n"
              "With root.Child\n .Name = \"c\"\nEnd With\nr = root.Name & root.Child.Name")
             .c_str(),
         "String:2c"},
        {"inside a procedure", tree("Sub S(o)\n With o\n  .Name = \"s\"\n End With\nEnd Sub\nS root\nr = root.Name").c_str(),
         "String:s"},
        {"a member call statement", tree("With root\n .Rename \"m\"\nEnd With\nr = root.Name").c_str(), "String:m"},
        {"not an object", "x = 5\nWith x\nEnd With", "#424@1:5 Object required: 'x'"},
        {"a member outside With", "r = .Name", "#505@0:4 Invalid or unqualified reference"},
        {"End With missing", "With x\nr = 1", "#1014@1:5"},
        {"End If where End With stands", "With x\nEnd If", "#1029@1:4 Expected 'With'"},
    });
}

TEST(VbsLanguage, EvalExecuteAndGetRef) {
    RunTable({
        {"Eval of arithmetic", "r = Eval(\"1 + 2 * 3\")", "Integer:7"},
        {"Eval of '=' compares", "x = 5\nr = Eval(\"x = 5\")", "Boolean:True"},
        {"Eval sees a procedure's locals",
         "Function F(a)\n Dim b\n b = 10\n F = Eval(\"a + b\")\nEnd Function\nr = F(5)", "Integer:15"},
        {"Eval sees an instance's members",
         "Class Cls\n Private v\n Function F()\n  v = 4\n  F = Eval(\"v * 2\")\n End Function\nEnd Class\n"
         "Set c = New Cls\nr = c.F()",
         "Integer:8"},
        {"Execute runs statements", "Execute \"x = 40 : x = x + 2\"\nr = x", "Integer:42"},
        {"Execute runs lines", "Execute \"x = 1\" & vbCrLf & \"If x = 1 Then r = \"\"one\"\"\"", "String:one"},
        {"Execute inside a procedure assigns its locals",
         "Dim r\nSub S()\n Dim v\n Execute \"v = 3\"\n r = v\nEnd Sub\nS", "Integer:3"},
        {"ExecuteGlobal defines a function",
         "ExecuteGlobal \"Function G(n)\" & vbLf & \"G = n * 2\" & vbLf & \"End Function\"\nr = G(21)", "Integer:42"},
        {"ExecuteGlobal inside a procedure assigns a script-level variable",
         "Sub S()\n Dim gv\n ExecuteGlobal \"gv = 7\"\nEnd Sub\nS\nr = gv", "Integer:7"},
        {"ExecuteGlobal defines a class",
         "ExecuteGlobal \"Class Kls\" & vbLf & \"Public N\" & vbLf & \"End Class\"\nSet k = New Kls\nk.N = 3\nr = k.N",
         "Integer:3"},
        {"a syntax error in Execute's text, at the statement", "x = 1\n  Execute \"y = \"", "#1023@1:2"},
        {"a run-time error in Eval's text, at the call", "r = Eval(\"1 / 0\")", "#11@0:4"},
        {"On Error catches what Execute's text does",
         "On Error Resume Next\nExecute \"x = 1 / 0\"\nr = Err.Number", "Long:11"},
        {"Execute inside Execute, up to its limit", "s = \"Execute s\"\nExecute s", "#28@1:0"},
        {"Eval of Null text", "r = Eval(Null)", "#94@0:9"},
        {"GetRef calls the procedure",
         "Function Twice(n)\n Twice = n * 2\nEnd Function\nSet f = GetRef(\"Twice\")\nr = f(21)", "Integer:42"},
        {"a GetRef'd Sub called as a statement",
         "Dim hits\nSub Hit()\n hits = hits + 1\nEnd Sub\nSet f = GetRef(\"hit\")\nf\nCall f()\nr = hits", "Integer:2"},
        {"GetRef of no procedure", "Set f = GetRef(\"Nope\")", "#5@0:8"},
        {"Stop does nothing outside a debugger", "r = 1\nStop\nr = r + 1", "Integer:2"},
    });
}

TEST(VbsLanguage, MendedRules) {
    RunTable({
        {"negation binds tighter than ^", "r = -3 ^ 2", "Double:9"},
        {"^ goes left to right over negated operands", "r = -3 ^ 2 ^ 2", "Double:81"},
        {"a negative exponent", "r = 2 ^ -2", "Double:0.25"},
        {"parentheses still group", "r = -(3 ^ 2)", "Double:-9"},
        {"binary minus before a negated power", "r = 1 - -2 ^ 2", "Double:-3"},
        {"a number is less than text that is no number", "r = (1 < \"abc\") & (5 > \"x\") & (\"abc\" = 5)",
         "String:TrueFalseFalse"},
        {"numeric text still compares as a number", "r = (\"10\" = 10) & (9 < \"10\")", "String:TrueTrue"},
        {"Select Case over text and numbers", "Select Case \"abc\"\nCase 1\n r = 1\nCase \"abc\"\n r = 2\nEnd Select",
         "Integer:2"},
        {"&hffff& is a Long", "r = &hffff&", "Long:65535"},
        {"&H8000& is a Long", "r = &H8000&", "Long:32768"},
        {"&HFFFF stays an Integer", "r = &HFFFF", "Integer:-1"},
        {"an array in parentheses is passed by value",
         "Sub S(a)\n a(0) = 9\nEnd Sub\nx = Array(1)\nS (x)\nr = x(0)", "Integer:1"},
        {"an array without them is passed by reference",
         "Sub S(a)\n a(0) = 9\nEnd Sub\nx = Array(1)\nS x\nr = x(0)", "Integer:9"},
        {"an element in parentheses is passed by value",
         "Sub Inc(v)\n v = v + 1\nEnd Sub\nDim a(1)\na(0) = 1\nInc (a(0))\nInc(a(0))\nCall Inc((a(0)))\nr = a(0)", "Integer:1"},
        {"an element without them is passed by reference",
         "Sub Inc(v)\n v = v + 1\nEnd Sub\nDim a(1)\na(0) = 1\nInc a(0)\nCall Inc(a(0))\nr = a(0)", "Integer:3"},
        {"Variable is undefined names the variable", "Option Explicit\nDim total\ntotl = 1",
         "#500@2:0 Variable is undefined: 'totl'"},
        {"in a procedure too", "Option Explicit\nSub S()\n x = totl\nEnd Sub\nS",
         "#500@2:5 Variable is undefined: 'totl'"},
        {"Object required names the variable", "x = 5\nx.Foo", "#424@1:0 Object required: 'x'"},
        {"and the member", "Class Cls\n Public Inner\nEnd Class\nSet c = New Cls\nr = c.Inner.Name",
         "#424@4:6 Object required: 'Inner'"},
        {"Set of no object", "Set r = y", "#424@0:8 Object required: 'y'"},
    });
}

TEST(VbsLanguage, ContinuationOmittedArgumentsAndConstants) {
    RunTable({
        {"continuation in an expression", "r = \"a\" & _\n    \"b\"", "String:ab"},
        {"continuation right after an operator", "r = \"a\" &_\n\"b\"", "String:ab"},
        {"continuation in parameters and arguments",
         "Function F(a, _\n  b)\n F = a + b\nEnd Function\nr = F(1, _\n 2)", "Integer:3"},
        {"continuation in a call statement", "Sub S(a, b)\n r = a & b\nEnd Sub\nDim r\nS 1, _\n  2", "String:12"},
        {"continuation in Dim and before Then", "Dim a, _\n  r\nIf 1 = 1 _\n Then r = 1", "Integer:1"},
        {"continuation in a class", "Class Cls\n Public _\n  N\nEnd Class\nSet c = New Cls\nc.N = 4\nr = c.N", "Integer:4"},
        {"an argument left out is missing to a procedure",
         "Function F(a, b, c)\n F = a & TypeName(b) & c\nEnd Function\nr = F(1, , 3)", "String:1Error3"},
        {"and in a call statement", "Sub S(a, b, c)\n r = VarType(b)\nEnd Sub\nDim r\nS 1, , 3", "Integer:10"},
        {"a built-in function takes its default for one", "r = Replace(\"aXa\", \"x\", \"-\", , , vbTextCompare)",
         "String:a-a"},
        {"one left out at the end is not given", "r = Mid(\"abcdef\", 2, )", "String:bcdef"},
        {"a required one left out", "r = Left(, 2)", "#13@0:4"},
        {"Private and Public constants at script level",
         "Private Const a = 1\nPublic Const b = 2\nr = a + b", "Integer:3"},
        {"a Public constant cannot be assigned", "Public Const b = 2\nb = 3", "#501@1:0"},
    });
}

// Appending in place keeps the language's value semantics.
TEST(VbsLanguage, AppendingToText) {
    RunTable({
        {"a copy does not see later appends", "s = \"ab\"\nt = s\ns = s & \"c\"\nr = t & \"|\" & s", "String:ab|abc"},
        {"many appends", "s = \"x\"\nFor i = 1 To 1000\n s = s & i Mod 10\nNext\nr = Len(s) & Right(s, 3)",
         "String:1001890"},
        {"an array element holding the text keeps it",
         "s = \"a\"\nDim a(0)\na(0) = s\ns = s & \"b\"\nr = a(0) & s", "String:aab"},
        {"through a ByRef parameter, the caller's variable",
         "Sub Add(t)\n t = t & \"!\"\nEnd Sub\ns = \"hi\"\nAdd s\nAdd s\nr = s", "String:hi!!"},
        {"Null adds nothing, a number its text", "s = \"n\"\ns = s & Null\ns = s & 1.5\ns = s & True\nr = s",
         "String:n1.5True"},
        {"Empty gets the text", "s = s & \"x\"\nr = s", "String:x"},
        {"the text appended to itself", "s = \"ab\"\ns = s & s\ns = s & s\nr = s", "String:abababab"},
        {"a function that changes the text appends to its old value",
         "Function F()\n s = \"zz\"\n F = \"y\"\nEnd Function\ns = \"a\"\ns = s & F()\nr = s", "String:ay"},
        {"a constant is not appended to", "Const c = \"a\"\nc = c & \"b\"", "#501@1:0"},
        {"a member variable appends in place",
         "Class Cls\n Private t\n Sub Add(x)\n  t = t & x\n End Sub\n Property Get Text\n  Text = t\n End Property\nEnd Class\n"
         "Set c = New Cls\nc.Add \"a\"\nc.Add \"b\"\nr = c.Text",
         "String:ab"},
    });
}

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(VbsLanguage, TheNewConstructsHaveLimits) {
    // With blocks nest as other blocks do.
    EXPECT_EQ(Result(Repeat("With x\n", 300)).substr(0, 9), "#28@100:0");
    // An element limit counts each instance with its variables and arrays, and the text
    // appends add.
    const struct {
        const char* script;
        const char* outcome;
    } rows[] = {
        {"Class Cls\n Public N\nEnd Class\nFor i = 1 To 60\n Set x = New Cls\nNext\nr = i", "#7@4:9"},
        {"Class Cls\n Public A(9)\nEnd Class\nFor i = 1 To 9\n Set x = New Cls\nNext", "#7@4:9"},
        {"s = \"x\"\nFor i = 1 To 10000\n s = s & \"0123456789\"\nNext", "#7@2:7"},
    };
    for (const auto& row : rows) {
        FakeSite site;
        VbsEngine engine(site);
        engine.SetElementLimit(100);
        const HRESULT answer = engine.ParseScriptText(row.script);
        const std::string got = Result(engine, site, answer);
        EXPECT_EQ(got.substr(0, got.find(' ')), row.outcome) << row.script;
    }
}

// A class whose instances link to others and count their Class_Terminate in a host object.
constexpr const char* kNode =
    "Class Node\n"
    "  Public Other\n"
    "  Sub Class_Terminate\n"
    "    Telnet.SendKeys \"end\"\n"
    "  End Sub\n"
    "End Class\n";

std::size_t Ends(const FakeHost& host) {
    return static_cast<std::size_t>(std::count(host.calls.begin(), host.calls.end(), "1:1 \"end\""));
}

TEST(VbsLanguage, ACycleIsFreedAtTheEngineEndAndTerminateRunsAtMostOnce) {
    // The first engine registers the script classes, whose factories live as long as the process.
    runtime::RegisterScriptRuntime();
    const auto before = com::OrvLiveObjectCount();
    auto host = com::New<FakeHost>();
    {
        FakeSite site;
        site.items["TELNET"] = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(host.Get()));
        VbsEngine engine(site);
        ASSERT_EQ(engine.ParseScriptText(std::string(kNode) +
                                         "Set a = New Node\nSet b = New Node\nSet a.Other = b\nSet b.Other = a\n"
                                         "Set a = Nothing\nSet b = Nothing\n"
                                         "Set kept = New Node\n"
                                         "Set gone = New Node\nSet gone = Nothing"),
                  S_OK);
        EXPECT_EQ(Ends(*host), 1u);  // the one released; the cycle holds itself
        EXPECT_EQ(engine.LiveInstances(), 3u);
    }
    // The engine's end: Class_Terminate for the one a variable held, none for the cycle.
    EXPECT_EQ(Ends(*host), 2u);
    host.Reset();
    EXPECT_EQ(com::OrvLiveObjectCount(), before);
}

TEST(VbsLanguage, AnInstanceAHostKeepsAnswersNothingAfterTheEngine) {
    // The first engine registers the script classes, whose factories live as long as the process.
    runtime::RegisterScriptRuntime();
    const auto before = com::OrvLiveObjectCount();
    auto host = com::New<FakeHost>();
    {
        FakeSite site;
        site.items["TELNET"] = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(host.Get()));
        VbsEngine engine(site);
        ASSERT_EQ(engine.ParseScriptText("Class Person\n Public Name\nEnd Class\nSet p = New Person\np.Name = \"kept\"\n"
                                         "Set Telnet.TelnetControl = p\nr = Telnet.TelnetControl.Name"),
                  S_OK);
        EXPECT_EQ(engine.Value("r").Ansi(), "kept");
    }
    ASSERT_EQ(host->control.Type(), com::VT_DISPATCH);
    com::IDispatch* kept = host->control.Raw().pdispVal;
    com::DISPID id = 0;
    const com::Bstr name("Name");
    const com::OLECHAR* names[] = {name.Get()};
    EXPECT_EQ(kept->GetIDsOfNames(com::IID_NULL, names, 1, 0, &id), S_OK);
    com::DISPPARAMS none{nullptr, nullptr, 0, 0};
    com::Variant value;
    EXPECT_EQ(kept->Invoke(id, com::IID_NULL, 0, com::DISPATCH_PROPERTYGET, &none, value.Out(), nullptr, nullptr),
              E_UNEXPECTED);
    host.Reset();
    EXPECT_EQ(com::OrvLiveObjectCount(), before);
}

// A call by name into one of the script's objects, as a host makes it.
HRESULT CallByName(const com::Variant& object, const char* member, std::vector<com::Variant> args, com::Variant& result,
                   com::EXCEPINFO& exception) {
    com::IDispatch* target = object.Raw().pdispVal;
    com::DISPID id = com::DISPID_VALUE;
    if (*member) {
        const com::Bstr name(member);
        const com::OLECHAR* names[] = {name.Get()};
        if (Failed(target->GetIDsOfNames(com::IID_NULL, names, 1, 0, &id))) return DISP_E_UNKNOWNNAME;
    }
    std::vector<com::VARIANT> raw;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) raw.push_back(arg->Raw());
    com::DISPPARAMS params{raw.data(), nullptr, static_cast<std::uint32_t>(raw.size()), 0};
    return target->Invoke(id, com::IID_NULL, 0, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, &params, result.Out(),
                          &exception, nullptr);
}

TEST(VbsLanguage, AHostCallingAfterTheRunGetsARunOfItsOwnAndItsFailureIsReported) {
    FakeSite site;
    VbsEngine engine(site);
    ASSERT_EQ(engine.ParseScriptText("Class Counter\n Public N\n Private secret\n Function Bump(by)\n  N = N + by\n  Bump = N\n End Function\n"
                                     " Sub Fail()\n  x = 1 / 0\n End Sub\nEnd Class\nSet c = New Counter\n"
                                     "Function Twice(v)\n Twice = v * 2\nEnd Function\nSet f = GetRef(\"Twice\")"),
              S_OK);
    com::Variant result;
    com::EXCEPINFO exception{};
    ASSERT_EQ(CallByName(engine.Value("c"), "Bump", {com::Variant(std::int16_t{5})}, result, exception), S_OK);
    ASSERT_EQ(CallByName(engine.Value("c"), "Bump", {com::Variant(std::int16_t{2})}, result, exception), S_OK);
    EXPECT_EQ(Describe(result), "Integer:7");
    ASSERT_EQ(CallByName(engine.Value("f"), "", {com::Variant(std::int16_t{21})}, result, exception), S_OK);
    EXPECT_EQ(Describe(result), "Integer:42");
    EXPECT_FALSE(engine.LastError());
    EXPECT_EQ(CallByName(engine.Value("c"), "Fail", {}, result, exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, 11);
    EXPECT_EQ(com::AnsiFromBstr(exception.bstrDescription), "Division by zero");
    com::ClearExcepInfo(exception);
    ASSERT_TRUE(engine.LastError());
    EXPECT_EQ(site.last.description, "Division by zero");
    EXPECT_EQ(site.last.line, 8);
    EXPECT_EQ(site.last.column, 8);
    // A private member is no member by name.
    EXPECT_EQ(CallByName(engine.Value("c"), "secret", {}, result, exception), DISP_E_UNKNOWNNAME);
}

TEST(VbsLanguage, ALongChainIsFreedWithoutRecursion) {
    // Freeing each node frees the next: 100000 deep would overflow a recursive free.
    EXPECT_EQ(Result("Dim ends\nClass Node\n Public NextNode\n Sub Class_Terminate\n  ends = ends + 1\n End Sub\nEnd Class\n"
                      "Set head = Nothing\nFor i = 1 To 100000\n Set n = New Node\n Set n.NextNode = head\n Set head = n\nNext\n"
                      "Set n = Nothing\nSet head = Nothing\nr = ends"),
              "Long:100000");
    // Class_Terminate that frees the next node nests each one inside the last: past the stack
    // it may take, the rest are freed without it, and the run goes on.
    const std::string nested = Result(
        "Dim ends\nClass Node\n Public NextNode\n Sub Class_Terminate\n  ends = ends + 1\n  Set NextNode = Nothing\n End Sub\n"
        "End Class\nSet head = Nothing\nFor i = 1 To 20000\n Set n = New Node\n Set n.NextNode = head\n Set head = n\nNext\n"
        "Set n = Nothing\nSet head = Nothing\nr = ends > 100 And ends <= 20000");
    EXPECT_EQ(nested, "Boolean:True");
}

// The runtime's classes need the apartment.
class VbsLanguageWithRuntime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Succeeded(com::CoInitialize(nullptr))); }
    void TearDown() override {
        while (com::IsApartmentThread()) com::CoUninitialize();
        Dispatcher::Reset();
    }
};

TEST_F(VbsLanguageWithRuntime, NewRegExpAndInstancesInsideTheRuntimesObjects) {
    constexpr const char* kPerson = "Class Person\n Public Name\nEnd Class\nSet d = CreateObject(\"Scripting.Dictionary\")\n";
    const auto people = [&](const char* script) { return std::string(kPerson) + script; };
    RunTable({
        {"New RegExp is the runtime's RegExp",
         "Set re = New RegExp\nre.Pattern = \"a+\"\nre.Global = True\nr = TypeName(re) & re.Test(\"caab\") & re.Replace(\"caab\", \"-\")",
         "String:IRegExp2Truec-b"},
        {"a Dictionary keeps instances, For Each over its keys reaches them",
         people("For Each n In Array(\"ann\", \"bob\")\n Set p = New Person\n p.Name = n\n d.Add n, p\nNext\n"
                "For Each k In d\n r = r & d(k).Name & TypeName(d(k))\nNext")
             .c_str(),
         "String:annPersonbobPerson"},
        {"an instance is a Dictionary key by identity",
         people("Set a = New Person\nSet b = New Person\nd.Add a, 1\nr = d.Exists(a) & d.Exists(b)").c_str(),
         "String:TrueFalse"},
        {"With over a runtime object", "With CreateObject(\"Scripting.Dictionary\")\n .Add \"x\", 1\n r = .Count\nEnd With",
         "Long:1"},
    });
}

TEST(VbsLanguage, InstancesAndArgumentsReachHostMembers) {
    FakeSite site;
    auto host = com::New<FakeHost>();
    site.items["TELNET"] = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(host.Get()));
    VbsEngine engine(site);
    ASSERT_EQ(engine.ParseScriptText("Telnet.WaitFor \"x\", , 3\nWith Telnet\n .SendKeys \"with\"\n .Data = 5\nEnd With"),
              S_OK);
    ASSERT_EQ(host->calls.size(), 3u);
    // The argument left out goes as the runtime's marker of one: an error value.
    EXPECT_EQ(host->calls[0], "2:1 \"x\" <?> 3");
    EXPECT_EQ(host->calls[1], "1:1 \"with\"");
    EXPECT_EQ(host->calls[2], "4:4 =5");
}

}  // namespace
}  // namespace orv::script::vbs::test::language
