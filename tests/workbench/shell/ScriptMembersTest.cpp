#include "workbench/shell/script/ScriptMembers.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/fields/OrvField.h"
#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "tests/support/FakeTrace.h"

namespace orv::script::test {
namespace {

using com::DispatchClient;
using com::DispatchError;
using com::Variant;

com::ComPtr<com::IDispatch> Shell(Component* component) {
    Variant value;
    CreateScriptObject(ScriptRef::Of(component), value);
    return value.Dispatch();
}

// A control that answers GetControlHandle with a number of its own, as a library control does.
class TStaleControl final : public Component {
public:
    std::int32_t handle = 0;
};

class TStaleControlMembers final : public TActiveShellTypeInfo {
public:
    std::string MethodNames() const override { return ",GetControlHandle"; }
    void GetProperty(const ScriptRef&, const std::string& name, Variant&) const override {
        throw std::runtime_error("Unknown property " + name);
    }
    void CallMethod(const ScriptRef& object, const std::string&, Variant& result, std::vector<Variant>&) const override {
        result = Variant(object.As<TStaleControl>().handle);
    }
};

class ScriptMembersTest : public ::testing::Test {
protected:
    ScriptMembersTest() {
        RegisterScriptMembers();
        static std::once_flag once;
        std::call_once(once, [] {
            const auto& cls = ScriptClassBuilder<TStaleControl>("TStaleControl", "TComponent").Register();
            RegisterActiveShellTypeInfo(cls, std::make_shared<TStaleControlMembers>());
        });
    }

    std::string FailureText(const std::function<void()>& call) {
        try {
            call();
        } catch (const DispatchError& error) {
            EXPECT_EQ(error.Code(), DISP_E_EXCEPTION);
            return error.what();
        }
        return "no failure";
    }

    TOrvSync sync;
};

TEST_F(ScriptMembersTest, WaitForWithOneArgumentTakesItAsTheTextAndWaitsTheDefaultTime) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    orv::test::FakeTrace trace;
    sync.SetOrvCom(session.get());
    sync.SetOrvTrace(&trace);
    sync.SetWaitTimeout(300);
    DispatchClient client(Shell(&sync));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Call("WaitFor", {Variant("123")}).ToBool());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(trace.AwaitRecord("4:WaitFor \"123\"", std::chrono::milliseconds(0)));
    sync.SetOrvCom(nullptr);
}

TEST_F(ScriptMembersTest, TelnetControlBindsTheSessionAndRefusesAStaleHandle) {
    auto session = TOrvComApi::Make<TOrv5250>();
    DispatchClient client(Shell(&sync));
    EXPECT_EQ(client.Get("TelnetControl").ToI4(), 0);
    client.Put("TelnetControl", Variant(Shell(session.get()).Get()));
    EXPECT_EQ(sync.OrvCom(), session.get());
    EXPECT_EQ(client.Get("TelnetControl").ToI4(), ComponentHandles::HandleOf(*session));
    EXPECT_EQ(DispatchClient(client.Get("OrvCom").Dispatch()).Get("ClassName").ToAnsi(), "TOrv5250");

    TStaleControl stale;
    {
        auto gone = TOrvComApi::Make<TOrv3270E>();
        stale.handle = ComponentHandles::HandleOf(*gone);
    }
    const std::string text = FailureText([&] { client.Put("TelnetControl", Variant(Shell(&stale).Get())); });
    EXPECT_NE(text.find("no live session"), std::string::npos) << text;
    EXPECT_EQ(sync.OrvCom(), session.get());
    sync.SetOrvCom(nullptr);
}

TEST_F(ScriptMembersTest, WritingOrvComFailsAsAnUnsupportedPropertyType) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    DispatchClient client(Shell(&sync));
    EXPECT_EQ(FailureText([&] { client.Put("OrvCom", Variant(Shell(session.get()).Get())); }),
              "Unsupported property type.");
}

TEST_F(ScriptMembersTest, HostFieldsFindsAFieldByItsRowColumnName) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    auto field = CreateField<TOrvField>(80, 24);
    field->SetRow(3);
    field->SetCol(10);
    field->SetLen(5);
    field->SetData("HELLO");
    session->GetHostFields()->Add(field);
    DispatchClient telnet(Shell(session.get()));
    DispatchClient found(telnet.Call("hostfields", {Variant("R3C10")}).Dispatch());
    EXPECT_EQ(found.Get("Data").ToAnsi(), "HELLO");
    EXPECT_EQ(found.Get("Row").ToI4(), 3);
    EXPECT_EQ(found.Get("Len").ToI4(), 5);
    found.Put("Data", Variant("BYE"));
    EXPECT_EQ(field->GetData(), "BYE");
    EXPECT_EQ(FailureText([&] { telnet.Call("HostFields", {Variant("R9C9")}); }), "Can not create ActiveShell for nil");
    // A program that shows the text to a person has it name what was asked.
    SetNamedFieldErrors(true);
    EXPECT_EQ(FailureText([&] { telnet.Call("HostFields", {Variant("R9C9")}); }),
              "Can not create ActiveShell for nil (HostFields(\"R9C9\"): no such field)");
    EXPECT_EQ(FailureText([&] { telnet.Call("EditFields", {Variant(7)}); }),
              "Can not create ActiveShell for nil (EditFields(7): no such field)");
    SetNamedFieldErrors(false);
    EXPECT_EQ(FailureText([&] { telnet.Call("EditFields", {Variant(7)}); }), "Can not create ActiveShell for nil");
}

TEST_F(ScriptMembersTest, SendAidAndAidKeyRefuseANumberTheSessionHasNoKeyFor) {
    auto s3270 = TOrvComApi::Make<TOrv3270E>();
    auto s5250 = TOrvComApi::Make<TOrv5250>();
    DispatchClient t3270(Shell(s3270.get()));
    DispatchClient t5250(Shell(s5250.get()));
    const std::string in3270 = " (a 3270 session takes 0-32, 40)";
    const std::string in5250 = " (a 5250 session takes 0-39)";
    struct Case {
        DispatchClient* telnet;
        std::int32_t number;
        std::string failure;  // empty: taken
    };
    const Case cases[] = {
        {&t3270, 0, ""},
        {&t3270, 8, ""},
        {&t3270, 40, ""},
        {&t3270, 33, "Invalid aid key 33" + in3270},
        {&t3270, 99, "Invalid aid key 99" + in3270},
        {&t3270, 264, "Invalid aid key 264" + in3270},  // not PF4 modulo 256
        {&t3270, -1, "Invalid aid key -1" + in3270},
        {&t5250, 33, ""},
        {&t5250, 40, "Invalid aid key 40" + in5250},
    };
    for (const auto& c : cases) {
        const auto send = [&] { c.telnet->Call("SendAid", {Variant(c.number)}); };
        const auto put = [&] { c.telnet->Put("AidKey", Variant(c.number)); };
        if (c.failure.empty()) {
            EXPECT_NO_THROW(send()) << c.number;
            EXPECT_NO_THROW(put()) << c.number;
        } else {
            EXPECT_EQ(FailureText(send), c.failure);
            EXPECT_EQ(FailureText(put), c.failure);
        }
    }
}

TEST_F(ScriptMembersTest, SessionsPublishTheirSettingsAndTerminalTypesByName) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    DispatchClient telnet(Shell(session.get()));
    telnet.Put("TerminalType", Variant("tt3278m4"));
    EXPECT_EQ(session->TerminalType(), TOrv3270TerminalType::tt3278m4);
    EXPECT_EQ(telnet.Get("terminaltype").ToAnsi(), "tt3278m4");
    telnet.Put("XLockDelay", Variant(25));
    EXPECT_EQ(session->XLockDelay(), 25);
    EXPECT_FALSE(telnet.Call("IsConnected").ToBool());
    EXPECT_EQ(telnet.Call("GetControlHandle").ToI4(), ComponentHandles::HandleOf(*session));
}

}  // namespace
}  // namespace orv::script::test
