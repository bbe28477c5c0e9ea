// The VBScript engine against what lies outside it: a host object's failures under On Error
// and an abort that On Error never catches, values passed to and from members, message and
// input boxes through the prompter, and objects made by ProgID from a registry that orvcom
// writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/workbench/shell/vbs/VbsFakes.h"
#ifdef ORV_ORVCOM
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/ScriptApartment.h"
#endif

namespace orv::script::vbs::test {
namespace {

class VbsHostTest : public ::testing::Test {
protected:
    VbsHostTest() {
        site.items["TELNET"] = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(session.Get()));
    }

    // Runs the script; the error's "number: text" or "ok".
    std::string RunText(const std::string& script) {
        const HRESULT answer = engine.ParseScriptText(script);
        if (answer == kScriptAborted) return "aborted";
        if (const auto& error = engine.LastError()) return std::to_string(error->Number) + ": " + error->what();
        return answer == S_OK ? "ok" : "answer " + std::to_string(answer);
    }

    std::string Text(const char* name) { return engine.Value(name).ToAnsi(); }

    FakeSite site;
    com::ComPtr<FakeHost> session = com::New<FakeHost>();
    VbsEngine engine{site};
};

TEST_F(VbsHostTest, OnErrorCatchesAHostFailureWithItsDescription) {
    ASSERT_EQ(RunText("On Error Resume Next\n"
                      "Telnet.Fail\n"
                      "d = Err.Description : n = Err.Number\n"
                      "Telnet.SendKeys \"after\"\n"
                      "Err.Clear\n"
                      "x = Telnet.NoSuchMember\n"
                      "m = Err.Number & \" \" & Err.Description\n"),
              "ok");
    EXPECT_EQ(Text("d"), "Host said no");
    EXPECT_NE(engine.Value("n").ToI4(), 0);
    EXPECT_EQ(Text("m"), "438 Object doesn't support this property or method");
    EXPECT_EQ(session->calls.back(), "1:1 \"after\"");
    // Without On Error the same failure ends the run at its member.
    EXPECT_EQ(RunText("x = 1\n  Telnet.Fail"), std::to_string(DISP_E_EXCEPTION) + ": Host said no");
    EXPECT_EQ(site.last.line, 1);
    EXPECT_EQ(site.last.column, 9);
}

TEST_F(VbsHostTest, AnAbortIsNeverCaughtByOnError) {
    session->onPoke = [this] { engine.Abort(); };
    EXPECT_EQ(RunText("Sub S()\n On Error Resume Next\n Telnet.Poke\n r = 1\nEnd Sub\n"
                      "On Error Resume Next\nS\nr = 2"),
              "aborted");
    EXPECT_TRUE(engine.Value("r").Type() == com::VT_EMPTY);
}

TEST_F(VbsHostTest, ArraysPassToAndFromMembersAndPropertiesPassByValue) {
    ASSERT_EQ(RunText("Telnet.Data = Array(1, \"two\")\n"
                      "v = Telnet.Data\n"
                      "r = v(1) & UBound(v)\n"
                      "Sub Inc(x)\n x = x + 1\nEnd Sub\n"
                      "Telnet.Data = 5\n"
                      "Inc Telnet.Data\n"
                      "p = Telnet.Data\n"),
              "ok");
    EXPECT_EQ(Text("r"), "two1");
    EXPECT_EQ(Text("p"), "5") << "a property passed by reference is a copy";
    EXPECT_EQ(session->calls[0], "4:4 =<array>");
}

TEST_F(VbsHostTest, BoxesGoThroughThePrompter) {
    ScriptedPrompter prompter({std::string("ann"), std::nullopt});
    prompter.SetBoxAnswers({PromptAnswer::Yes, PromptAnswer::Cancel});
    ASSERT_EQ(RunText("a = MsgBox(\"Continue?\", vbYesNo + vbQuestion, \"Ask\")\n"
                      "b = MsgBox(\"Hello\")\n"
                      "MsgBox \"Statement\", vbOKOnly, \"Note\"\n"
                      "c = InputBox(\"Name?\", \"Who\", \"joe\")\n"
                      "d = InputBox(\"Again?\")\n"
                      "e = MsgBox(\"Retry?\", vbRetryCancel)\n"
                      "f = MsgBox(\"Last?\", vbYesNoCancel)\n"),
              "ok");
    EXPECT_EQ(Text("a"), "6");
    EXPECT_EQ(Text("b"), "1");
    EXPECT_EQ(Text("c"), "ann");
    EXPECT_EQ(engine.Value("d").Type(), com::VT_BSTR);
    EXPECT_EQ(Text("d"), "");
    EXPECT_EQ(Text("e"), "2");
    EXPECT_EQ(Text("f"), "7") << "past the scripted answers a question is answered No";
    const std::vector<std::string> messages = {"Ask|Continue?", "VBScript|Hello", "Note|Statement",
                                               "VBScript|Retry?", "VBScript|Last?"};
    EXPECT_EQ(prompter.Messages(), messages);
    const std::vector<PromptButtons> buttons = {PromptButtons::YesNo, PromptButtons::Ok, PromptButtons::Ok,
                                                PromptButtons::RetryCancel, PromptButtons::YesNoCancel};
    EXPECT_EQ(prompter.Buttons(), buttons);
    const std::vector<std::string> asked = {"Who|Name?|joe", "VBScript|Again?|"};
    EXPECT_EQ(prompter.Asked(), asked);
    EXPECT_EQ(RunText("x = MsgBox(\"?\", 6)"), "5: Invalid procedure call or argument");
}

#ifdef ORV_ORVCOM
TEST_F(VbsHostTest, CreateObjectMakesARegisteredControl) {
    TestFolder folder("vbs-create");
    script::test::ScriptApartment apartment;
    ASSERT_TRUE(apartment.RegisterLibrary(folder));
    ASSERT_TRUE(apartment.Made());
    EXPECT_EQ(RunText("Set c = CreateObject(\"OrvLib.ORV3270X\")\n"
                      "c.Host = \"host.example\"\n"
                      "r = c.Host & \" \" & TypeName(c) & \" \" & IsObject(c)\n"
                      "Set c = Nothing\n"),
              "ok");
    EXPECT_EQ(Text("r"), "host.example IORV3270X True");
    EXPECT_EQ(RunText("Set c = CreateObject(\"OrvLib.NoSuchClass\")"), "429: ActiveX component can't create object");
}
#endif

}  // namespace
}  // namespace orv::script::vbs::test
