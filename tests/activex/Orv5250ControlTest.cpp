// The 5250 control: its settings without a host (defaults, terminal types, the certificate
// flags one by one, secrets, range checks) and, by name as a script client works, against the
// demo host (sign-on through NEW-ENVIRON, the host's seed, field filtering) and a scripted
// host that switches the message-waiting light.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ComponentHandles.h"
#include "platform/Dispatcher.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/com/DescText.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;
using namespace std::chrono_literals;

namespace {

using orv::com::Variant;

using orv::com::test::CodeOf;

using orv::test::kBoundMs;

// Each test gets a fresh control, made by ProgID after the library has registered itself and
// driven through IDispatch by member name. A sink on its event interface notes the DISPID of each
// event in order of arrival, which is how the tests against hosts learn what the control raised.
// Where the properties hide a value, Session() reaches the engine object behind the same control.
class Orv5250ControlTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        ComPtr<IDispatch> made;
        ASSERT_EQ(CreateObjectByProgID("OrvLib.ORV5250X", IID_IDispatch, reinterpret_cast<void**>(made.Out())), S_OK);
        control = std::make_unique<DispatchClient>(made);
        // The handler captures this and writes to events, so the sink has to be unadvised while
        // the fixture still exists; TearDown does that first.
        sink = New<EventSink>(std::vector<IID>{orvlib::IORVXEventsDesc().iid}, [this](DISPID id, DISPPARAMS&) {
            events.push_back(id);
            return S_OK;
        });
        ASSERT_EQ(made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IORVXEventsDesc().iid, point.Out()), S_OK);
        ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT stopped SetUp early, so point can still be null
        // here. The sink is disconnected before the control is released.
        if (point) point->Unadvise(cookie);
        point.Reset();
        sink.Reset();
        control.reset();
        LibraryTest::TearDown();
    }
    // Resolves the handle the control gives out to the TOrv5250 behind it. It needs a live
    // control, and the reference is not to be kept beyond that control.
    TOrv5250& Session() { return *ComponentHandles::ResolveAs<TOrv5250>(control->Call("GetControlHandle").ToI4()); }
    // Starts the connection and returns without checking that it came up; each caller then waits
    // for a text or an event. The 16-bit port is widened because the Variant is built from a
    // 32-bit integer.
    void ConnectTo(std::uint16_t port) {
        control->Put("Host", Variant("127.0.0.1"));
        control->Put("Port", Variant(std::int32_t{port}));
        control->Call("Connect");
    }
    // Searches the whole history, so a true result tells neither how often an event came nor in
    // which order.
    bool Heard(DISPID id) const { return std::find(events.begin(), events.end(), id) != events.end(); }
    std::int32_t Count(const char* list) { return DispatchClient(control->Get(list).Dispatch()).Get("Count").ToI4(); }

    std::unique_ptr<DispatchClient> control;
    ComPtr<EventSink> sink;
    ComPtr<IConnectionPoint> point;
    std::uint32_t cookie = 0;
    // Nothing clears this list during a test, so positions in it give the order of events since
    // SetUp.
    std::vector<DISPID> events;
};

// ---- without a host ---------------------------------------------------------------------------

// The six certificate flags as the properties read them, in DISPID order 308 .. 313.
std::string Flags(DispatchClient& control) {
    std::string text;
    for (const char* name : {"SSLDisplay", "SSLAcceptSelfSigned", "SSLAcceptExpired", "SSLAcceptNotYetValid",
                             "SSLAcceptInvalid", "SSLAcceptInvalidCA"}) {
        // One digit a flag, in the order of the list: "001000" means that SSLAcceptExpired alone
        // is on.
        text += control.Get(name).Bool() ? '1' : '0';
    }
    return text;
}

TEST_F(Orv5250ControlTest, TheSettingsFollowTheSessionAsTheEdgeCasesSay) {
    // A row holds an action for a new control and the two results that differ between rows. The
    // other settings are checked against the same defaults after every action, which shows that
    // the action did not touch them.
    struct Case {
        const char* name;
        std::function<void(DispatchClient&)> act;
        std::int32_t terminalType;
        const char* flags;
    };
    const Case cases[] = {
        {"fresh defaults", [](DispatchClient&) {}, orvlib::tt3179m2, "000000"},
        {"TerminalType 4", [](DispatchClient& c) { c.Put("TerminalType", Variant(std::int32_t{4})); }, 4, "000000"},
        {"TerminalType 8", [](DispatchClient& c) { c.Put("TerminalType", Variant(std::int32_t{8})); }, 8, "000000"},
        {"SSLAcceptExpired alone", [](DispatchClient& c) { c.Put("SSLAcceptExpired", Variant(true)); },
         orvlib::tt3179m2, "001000"},
        {"each flag on then one off",
         [](DispatchClient& c) {
             // All six flags go on, then the fifth one off: 111111 becomes 111101. A property that
             // rewrote its neighbours would show in the other digits.
             c.Call("SetCertificateOptions", {Variant(true), Variant(true), Variant(true), Variant(true), Variant(true),
                                              Variant(true)});
             c.Put("SSLAcceptInvalid", Variant(false));
         },
         orvlib::tt3179m2, "111101"},
        // The safe form, as on the 3270 control: no argument accepts anything.
        {"SetCertificateOptions()",
         [](DispatchClient& c) {
             // Two flags are on before the call, so a call without arguments that merely left
             // things alone would give "110000" and not the expected "000000".
             c.Put("SSLAcceptSelfSigned", Variant(true));
             c.Put("SSLDisplay", Variant(true));
             c.Call("SetCertificateOptions");
         },
         orvlib::tt3179m2, "000000"},
        {"SetCertificateOptions(True)", [](DispatchClient& c) { c.Call("SetCertificateOptions", {Variant(true)}); },
         orvlib::tt3179m2, "010000"},
    };
    // Every row makes its own control, because flags left on by one row would spoil the next. The
    // fixture's control takes no part here.
    for (const Case& row : cases) {
        ComPtr<IDispatch> made;
        ASSERT_EQ(CreateObjectByProgID("OrvLib.ORV5250X", IID_IDispatch, reinterpret_cast<void**>(made.Out())), S_OK);
        DispatchClient fresh(made);
        row.act(fresh);
        EXPECT_EQ(fresh.Get("TerminalType").ToI4(), row.terminalType) << row.name;
        // For the single True argument the second digit is the one set, so the first parameter is
        // SSLAcceptSelfSigned and not SSLDisplay.
        EXPECT_EQ(Flags(fresh), row.flags) << row.name;
        EXPECT_FALSE(fresh.Get("KeepAlive").Bool()) << row.name;
        EXPECT_EQ(fresh.Get("Port").ToI4(), 23) << row.name;
        EXPECT_EQ(fresh.Get("XLockDelay").ToI4(), 10) << row.name;
        EXPECT_EQ(fresh.Get("CodePage").ToI4(), 0) << row.name;
        EXPECT_FALSE(fresh.Get("SSL").Bool()) << row.name;
        EXPECT_EQ(fresh.Get("SSLMethod").ToI4(), orvlib::metSSL23) << row.name;
        EXPECT_TRUE(fresh.Get("SSLEnableDialogs").Bool()) << row.name << ": the session's own default holds";
        EXPECT_FALSE(fresh.Get("ExcludeEmptyFields").Bool()) << row.name;
        EXPECT_EQ(fresh.Get("UserId").ToAnsi(), "") << row.name;
        EXPECT_EQ(fresh.Get("RandomSeed").ToAnsi(), "") << row.name;
    }
}

TEST_F(Orv5250ControlTest, SecretsAreWrittenButNeverReadBack) {
    // User id and password go in as lower case and are held as upper case, while the certificate
    // password keeps its case.
    control->Put("UserId", Variant("qpgmr"));
    control->Put("Password", Variant("secret"));
    control->Put("SSLCertPassword", Variant("pem-secret"));
    EXPECT_EQ(control->Get("UserId").ToAnsi(), "QPGMR");
    EXPECT_EQ(control->Get("Password").ToAnsi(), "");
    EXPECT_EQ(control->Get("SSLCertPassword").ToAnsi(), "");
    // An empty read alone could also mean that the write was lost. Reading the engine object
    // proves that the values arrived.
    EXPECT_EQ(Session().Password(), "SECRET");
    EXPECT_EQ(Session().SSLCertPassword(), "pem-secret");
}

TEST_F(Orv5250ControlTest, ATerminalTypeOutOfRangeFailsAndChangesNothing) {
    // 8 is accepted in the settings test, so 9 is the first value past it; -1 tests the lower side
    // and 100 a value far outside.
    for (std::int32_t value : {-1, 9, 100}) {
        try {
            control->Put("TerminalType", Variant(value));
            ADD_FAILURE() << value;
        } catch (const DispatchError& error) {
            EXPECT_EQ(error.Code(), E_INVALIDARG) << value;
        }
        // The default is still there after each refusal, so the check comes before the value is
        // stored.
        EXPECT_EQ(control->Get("TerminalType").ToI4(), orvlib::tt3179m2) << value;
    }
}

TEST_F(Orv5250ControlTest, ItIsItsOwnKindOfControl) {
    // The lower-case name matches, so the comparison ignores case; the name of the 3270 class does
    // not match.
    EXPECT_TRUE(control->Call("ClassNameIs", {Variant("torv5250")}).Bool());
    EXPECT_FALSE(control->Call("ClassNameIs", {Variant("TOrv3270E")}).Bool());
    EXPECT_EQ(control->Call("AsVariant").Type(), VT_DISPATCH);
    try {
        control->Put("AidKey", Variant(std::int32_t{40}));
        ADD_FAILURE() << "AidKey 40";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_INVALIDARG);
    }
}

// ---- against hosts ----------------------------------------------------------------------------

TEST_F(Orv5250ControlTest, TheDemoHostSignsOnThroughUserIdAndPassword) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Both values are set before ConnectTo because the sign-on uses them during the negotiation,
    // before a screen is shown.
    control->Put("UserId", Variant("joe"));
    control->Put("Password", Variant("demo"));
    EXPECT_EQ(control->Get("RandomSeed").ToAnsi(), "") << "before the first connection";
    ConnectTo(host.Port());
    ASSERT_TRUE(control->Call("WaitFor", {Variant("Signed on as JOE"), Variant(kBoundMs)}).Bool())
        << control->Get("Text").ToAnsi();
    EXPECT_TRUE(control->Call("WaitFor", {Variant("Main Menu"), Variant(kBoundMs)}).Bool());
    // Sixteen characters fit an eight-byte seed written as two hexadecimal digits a byte. Only the
    // length is checked, not the value.
    EXPECT_EQ(control->Get("RandomSeed").ToAnsi().size(), 16u) << "the host's IBMRSEED";
    ASSERT_TRUE(control->Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());

    // The counts are taken before the switch, as the baseline for the same menu screen. Switching
    // ExcludeEmptyFields is followed by ENTER, since the lists are compared only after the host
    // has sent the screen again.
    const std::int32_t hostFields = Count("HostFields");
    const std::int32_t editFields = Count("EditFields");
    control->Put("ExcludeEmptyFields", Variant(true));
    control->Call("SendAid", {Variant("ENTER")});  // the menu again, its lists rebuilt
    // Both waits come before the counting; without them the old lists could be counted and the
    // comparison would fail.
    ASSERT_TRUE(control->Call("WaitForNewScreen", {Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(control->Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    EXPECT_LT(Count("HostFields"), hostFields) << "the empty protected fields are gone";
    // The filter must leave input fields alone: an empty one still has to be filled in by the
    // user.
    EXPECT_EQ(Count("EditFields"), editFields);

    control->Call("Disconnect");
    // The event is waited for by pumping, and only then is the seed checked, so the check sees the
    // state after the connection has closed.
    ASSERT_TRUE(PumpUntil([&] { return Heard(3); }));
    EXPECT_EQ(control->Get("RandomSeed").ToAnsi(), "") << "after Disconnect";
    EXPECT_TRUE(Heard(1));
}

// NEW-ENVIRON and TERMINAL-TYPE answered as the client likes, then the message-waiting light
// on and off. The timing mark comes before the light: the test disconnects as soon as it sees
// the light go off, so nothing may be left for the host to expect after that.
const std::string kLightScript = R"(
    send IAC DO NEW-ENVIRON
    expect IAC WILL NEW-ENVIRON
    send IAC SB NEW-ENVIRON 01 03 "IBMRSEED" 0102030405060708 00 03 IAC SE
    expect-until IAC SE
)" + orv::test::PlainTelnetStart() + R"(
    send IAC DO TIMING-MARK
    expect IAC ?? TIMING-MARK
    send 00 1B 12 A0 00 00 04 00 00 03 04 11 00 08 11 01 02 20 ebcdic "READY" 04 52 00 00 IAC EOR
    send 00 0A 12 A0 00 00 04 00 00 0B IAC EOR
    send 00 0A 12 A0 00 00 04 00 00 0C IAC EOR
    wait-close
)";

TEST_F(Orv5250ControlTest, TheMessageWaitingLightRaisesBothEvents) {
    FakeHost host(FakeHostScript::Text(kLightScript));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectTo(host.Port());
    // Waiting for 202, the later of the two events, is enough: 201 must then already be in the
    // list.
    ASSERT_TRUE(PumpUntil([&] { return Heard(202); }));
    const auto on = std::find(events.begin(), events.end(), 201);
    ASSERT_NE(on, events.end());
    // Both are positions in one vector, so the smaller one arrived first. The wait above
    // guarantees that 202 is found.
    EXPECT_LT(on, std::find(events.begin(), events.end(), 202)) << "on before off";
    // The script ends with wait-close, so the control has to disconnect before Finish can report
    // that the host ran to its end.
    control->Call("Disconnect");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
