// The WScript object in both engines: what each member writes, the arguments, Sleep, and
// Quit ending the run.
#include "workbench/shell/script/WScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/workbench/shell/ScriptQtApp.h"
#include "tests/workbench/shell/ScriptRun.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::test {
namespace {

// Writes as "out:" and "err:" runs, sleeps as "sleep N", and a quit resets the host.
class RecordingSite final : public WScriptSite {
public:
    void Write(ScriptStream stream, std::string_view text) override {
        record += (stream == ScriptStream::Out ? "out:" : "err:") + std::string(text);
    }
    void Sleep(int ms) override { record += "sleep " + std::to_string(ms) + "\n"; }
    void Quit(int code) override {
        quitCode = code;
        if (host) host->Reset();
    }

    std::string record;
    int quitCode = -1;
    TActiveScript* host = nullptr;
};

class WScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        RegisterJScriptEngine();
        vbs::RegisterVBScriptEngine();
    }

    // The record of one run of script in the language, or its failure's text after it.
    std::string Run(TScriptType type, const std::string& script) {
        RecordingSite site;
        TActiveScript host;
        site.host = &host;
        host.SetScriptType(type);
        host.AddNamedItem("WScript", com::ComPtr<com::IUnknown>(MakeWScript(site, {"/tmp/scripts/job.vbs", {"one", "two words"}}).Get()),
                          false);
        const std::string failure = RunFailure(host, script);
        quitCode = site.quitCode;
        return failure == "no failure" ? site.record : site.record + "|" + failure;
    }

    int quitCode = -1;
};

TEST_F(WScriptTest, MembersWriteTheirTextsInBothLanguages) {
    struct Case {
        TScriptType type;
        const char* script;
        const char* record;
    };
    const Case cases[] = {
        // Values as the runtime converts them to text, True as -1.
        {stVBScript, "WScript.Echo \"a\", 1, 2.5, True", "out:a 1 2.5 -1\n"},
        {stJavaScript, "WScript.Echo('a', 1, 2.5, true);", "out:a 1 2.5 -1\n"},
        {stVBScript, "WScript.Echo", "out:\n"},
        // A NUL inside a text is a blank and does not end it.
        {stVBScript, "WScript.Echo \"[ab\" & Chr(0) & \"cd]\"", "out:[ab cd]\n"},
        {stJavaScript, "WScript.Echo('[ab\\u0000cd]', null);", "out:[ab cd] null\n"},
        {stVBScript, "WScript.StdOut.Write \"x\"\nWScript.StdOut.WriteLine \"y\"\nWScript.StdErr.WriteLine 7\n"
                     "WScript.StdOut.WriteLine",
         "out:xout:y\nerr:7\nout:\n"},
        {stJavaScript, "WScript.stdout.write('x'); WScript.StdErr.WriteLine('e\\u0000f');", "out:xerr:e f\n"},
        {stVBScript, "WScript.Echo WScript.ScriptName, WScript.ScriptFullName", "out:job.vbs /tmp/scripts/job.vbs\n"},
        {stVBScript, "WScript.Sleep 25\nWScript.Echo \"after\"", "sleep 25\nout:after\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.type, c.script), c.record) << c.script;
}

TEST_F(WScriptTest, ArgumentsAreTheWordsGiven) {
    EXPECT_EQ(Run(stVBScript, "WScript.Echo WScript.Arguments(1), WScript.Arguments.Count"), "out:two words 2\n");
    EXPECT_EQ(Run(stVBScript, "Set a = WScript.Arguments\n"
                              "WScript.Echo a.Count, a(0), a.Item(1)\n"
                              "For Each w In a\n WScript.Echo \"[\" & w & \"]\"\nNext\n"),
              "out:2 one two words\nout:[one]\nout:[two words]\n");
    EXPECT_EQ(Run(stJavaScript, "var a = WScript.Arguments, e = new Enumerator(a), seen = [];\n"
                                "for (; !e.atEnd(); e.moveNext()) seen.push(e.item());\n"
                                "WScript.Echo(a.Count(), a(1), a.Item(0), seen.join('|'));\n"),
              "out:2 two words one one|two words\n");
    EXPECT_EQ(Run(stJavaScript, "try { WScript.Arguments(2); } catch (e) { WScript.Echo(e.number, e.description); }"),
              "out:-2146828279 Subscript out of range\n");
}

TEST_F(WScriptTest, WrongValuesFailWithTheLanguagesError) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"WScript.Echo Array(1, 2)", "Type mismatch"},
        {"WScript.Sleep -1", "Invalid procedure call or argument"},
        {"WScript.Sleep \"soon\"", "Type mismatch"},
    };
    for (const auto& c : cases) {
        const std::string record = Run(stVBScript, c.script);
        EXPECT_NE(record.find(c.error), std::string::npos) << c.script << ": " << record;
    }
}

TEST_F(WScriptTest, QuitEndsTheRunWithItsCode) {
    for (const TScriptType type : {stVBScript, stJavaScript}) {
        const std::string record =
            Run(type, type == stVBScript ? "WScript.Echo 1\nWScript.Quit 3\nWScript.Echo 2\n"
                                         : "WScript.Echo(1);\nWScript.Quit(3);\nWScript.Echo(2);\n");
        EXPECT_TRUE(record.starts_with("out:1\n|")) << record;
        EXPECT_NE(record.find("86664004"), std::string::npos) << record;
        EXPECT_EQ(quitCode, 3);
    }
    Run(stVBScript, "WScript.Quit");
    EXPECT_EQ(quitCode, 0);
}

}  // namespace
}  // namespace orv::script::test
