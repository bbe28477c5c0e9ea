#include "workbench/shell/script/ActiveScript.h"

#include <gtest/gtest.h>


#include "tests/workbench/shell/ScriptTestNode.h"
#include "tests/workbench/shell/ScriptQtApp.h"
#include "tests/workbench/shell/ScriptRun.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::test {
namespace {

constexpr const char* kFakeClsid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
constexpr const char* kUnregisteredClsid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1}";

// An engine that reports the error it is given and fails every run it was given one for.
class ReportingEngine final : public ScriptEngine {
public:
    explicit ReportingEngine(ScriptEngineSite& site) : m_site(site) {}
    HRESULT AddNamedItem(const std::string&, bool) override { return S_OK; }
    HRESULT ParseScriptText(const std::string& text) override {
        if (text.empty()) return S_OK;
        // "description|line|column"
        const auto first = text.find('|');
        const auto second = text.find('|', first + 1);
        m_site.OnScriptError({text.substr(0, first), {}, std::stoi(text.substr(first + 1, second - first - 1)),
                              std::stoi(text.substr(second + 1))});
        return kScriptErrorReported;
    }
    void Abort() override {}

private:
    ScriptEngineSite& m_site;
};

class ActiveScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        RegisterJScriptEngine();
        vbs::RegisterVBScriptEngine();
        RegisterScriptEngine(kFakeClsid, [](ScriptEngineSite& site) { return std::make_unique<ReportingEngine>(site); });
    }
    static void TearDownTestSuite() {
        UnregisterScriptEngine(kFakeClsid);
    }

    ActiveScriptTest() { TestNodeClass(); }
};

TEST_F(ActiveScriptTest, ErrorsBecomeOneExceptionWithLineAndPosition) {
    TActiveScript host;
    host.SetScriptCLSID(kFakeClsid);
    struct Case { const char* script; const char* text; };
    const Case cases[] = {
        {"Boom|2|4", "Script Error \r\nBoom\r\nLine: 3, position: 5"},
        {"|0|0", "no failure"},  // an empty description raises nothing
        {"Again|0|0", "Script Error \r\nAgain\r\nLine: 1, position: 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunFailure(host, c.script), c.text) << c.script;
}

TEST_F(ActiveScriptTest, ASecondItemOfTheSameNameIsRefusedInAnyCase) {
    TTestNode node;
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    host.AddObject("Node", ScriptRef::Of(&node), false);
    try {
        host.AddObject("NODE", ScriptRef::Of(&node), false);
        FAIL() << "a second item was added";
    } catch (const EScriptError& error) {
        EXPECT_STREQ(error.what(), "Script error\r\nObject NODE already exists");
    }
}

TEST_F(ActiveScriptTest, JScriptRefusesAnItemWithGlobalMembers) {
    TTestNode node;
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    try {
        host.AddObject("Node", ScriptRef::Of(&node), true);
        FAIL() << "a global item was added";
    } catch (const EScriptError& error) {
        EXPECT_STREQ(error.what(), "Script error\r\nNot implemented");
    }
}

TEST_F(ActiveScriptTest, ScriptTypeBackAndForthMakesNoEngine) {
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    host.SetScriptType(stVBScript);
    EXPECT_FALSE(host.HasEngine());
    EXPECT_EQ(host.ScriptCLSID(), kVBScriptClsid);
    EXPECT_EQ(RunFailure(host, "x = 1"), "no failure");
    TActiveScript other;
    other.SetScriptCLSID(kUnregisteredClsid);
    EXPECT_EQ(RunFailure(other, "x = 1"), "Script error\r\nClass not registered");
}

TEST_F(ActiveScriptTest, JScriptSyntaxErrorsReportTheirLineAndColumn) {
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    const std::string first = RunFailure(host, "var = ;");
    EXPECT_TRUE(first.starts_with("Script Error \r\nSyntaxError")) << first;
    EXPECT_TRUE(first.ends_with("\r\nLine: 1, position: 5")) << first;
    const std::string third = RunFailure(host, "var a = 1;\nvar b = 2;\n  b = = a;\n");
    EXPECT_TRUE(third.ends_with("\r\nLine: 3, position: 7")) << third;
    try {
        host.Execute("var a = 1;\n\tvar = 2;\n");
        FAIL() << "no failure";
    } catch (const EScriptError& error) {
        EXPECT_EQ(error.Line, 1);
        EXPECT_EQ(error.Column, 5);
    }
}

TEST_F(ActiveScriptTest, JScriptReachesObjectsByNameInAnyCase) {
    TTestNode node;
    node.title = "abc";
    auto* child = new TTestNode(&node);
    child->SetName("Child");
    child->count = 5;
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    host.AddObject("Node", ScriptRef::Of(&node), false);
    host.Execute(
        "Node.COUNT = Node.child.count + 1;\n"
        "Node.Mode = 'mdOn';\n"
        "if (typeof Node.Join !== 'function') throw new Error('not a function');\n"
        "Node.Title = Node.join(1, 'x') + '/' + Node.Shout + '/' + Node.ClassNameIs('TTestNode');\n");
    EXPECT_EQ(node.count, 6);
    EXPECT_EQ(node.mode, 1);
    EXPECT_EQ(node.title, "x,1/ABC/true");
}

TEST_F(ActiveScriptTest, AFailingHostCallEndsTheRunWithItsText) {
    TTestNode node;
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    host.AddObject("Node", ScriptRef::Of(&node), false);
    struct Case { const char* script; const char* description; };
    const Case cases[] = {
        {"\nNode.Fail();", "Boom"},
        {"\nNode.Mode = 'nothing';", "Invalid enumeration value: nothing"},
        {"\nNode.NoSuchThing();", "Object doesn't support this property or method: 'NoSuchThing'"},
        {"\nNode.Title = Node.NoSuchThing;", "Object doesn't support this property or method: 'NoSuchThing'"},
    };
    for (const auto& c : cases) {
        const std::string text = RunFailure(host, c.script);
        EXPECT_NE(text.find(c.description), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("Line: 2, position: 1")) << text;
    }
}

TEST_F(ActiveScriptTest, AResetFromAHostCallAbortsTheRunAndLeavesAFreshEngine) {
    TTestNode node;
    TActiveScript host;
    host.SetScriptType(stJavaScript);
    node.onPoke = [&] { host.Reset(); };
    host.AddObject("Node", ScriptRef::Of(&node), false);
    const std::string text = RunFailure(host, "Node.Poke(); while (true) { Node.Count = Node.Count + 1; }");
    EXPECT_NE(text.find("86664004"), std::string::npos) << text;
    EXPECT_TRUE(host.HasEngine());
    // The items went with the old engine.
    EXPECT_NE(RunFailure(host, "Node.Count = 1;").find("Node"), std::string::npos);
    host.AddObject("Node", ScriptRef::Of(&node), false);
    host.Execute("Node.Count = 99;");
    EXPECT_EQ(node.count, 99);
}

}  // namespace
}  // namespace orv::script::test
