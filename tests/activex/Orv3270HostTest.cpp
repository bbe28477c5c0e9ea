// The 3270 control against hosts: the demo application (sign-on, fields, keys, waits, events
// on the main thread, sinks that call back from inside an event), scripted hosts (session
// state, keyboard lock, refused connections, history mode), dante for SOCKS 5 and openssl
// s_server with a self-signed certificate. Everything goes by name, as a script client does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/Dispatcher.h"
#include "platform/ThreadId.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/com/DescText.h"
#include "tests/support/FakeHost.h"
#include "tests/support/NetPeers.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;
using namespace std::chrono_literals;

namespace {

using orv::com::Variant;

using orv::com::test::CodeOf;
using orv::test::kTn3270e;

using orv::test::kBoundMs;

// The DISPID is the index, so the names must stay in the order of the event ids: 5 gives
// "OnScreenChange". Slot 0 is a filler, and an id outside 1 to 8 gives "?" without touching the
// array.
const char* EventName(DISPID id) {
    static const char* const kNames[] = {"", "OnConnect", "OnConnectionFail", "OnDisconnect", "OnSessionState",
                                         "OnScreenChange", "OnSystemLock", "OnSystemUnLock", "OnSendAid"};
    return id >= 1 && id <= 8 ? kNames[id] : "?";
}

// One sink serves the whole test and notes each event by name in events. Connecting and the host's
// replies are asynchronous, so tests start something and then pump through AwaitEvent or
// PumpUntil, or call one of the control's own waits.
class Orv3270HostTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        // The event is recorded before the hook runs, so a hook already finds it in events. The
        // lambda captures the fixture, which must therefore outlive the advise.
        sink = New<EventSink>(std::vector<IID>{orvlib::IORVXEventsDesc().iid}, [this](DISPID id, DISPPARAMS&) {
            events.push_back(EventName(id));
            if (ThreadId::Current() != m_mainThread) offMain.push_back(EventName(id));
            if (onEvent) onEvent(id);
            return S_OK;
        });
        MakeControl();
    }
    void TearDown() override {
        // The hook goes first: it may capture locals of the test body, which no longer exist here,
        // and an event raised during the teardown would still call it.
        onEvent = nullptr;
        // The point is null when SetUp failed before finding it. Otherwise the sink is taken off
        // while the control still exists, and the control is released last.
        if (point) point->Unadvise(cookie);
        point.Reset();
        sink.Reset();
        control.reset();
        LibraryTest::TearDown();
    }

    // A new control with the sink advised on its events.
    void MakeControl() {
        // This overwrites point and cookie, so an earlier control has to be unadvised before
        // another is made. An ASSERT that fails in here leaves just this function, not its caller.
        ComPtr<IDispatch> made;
        ASSERT_EQ(CreateObjectByProgID("OrvLib.ORV3270X", IID_IDispatch, reinterpret_cast<void**>(made.Out())), S_OK);
        control = std::make_unique<DispatchClient>(made);
        ASSERT_EQ(made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IORVXEventsDesc().iid, point.Out()), S_OK);
        ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    }
    // Host and port must be set before Connect. The outcome isn't checked here; it shows up later
    // as OnConnect or OnConnectionFail, or through a wait.
    void ConnectTo(std::uint16_t port) {
        control->Put("Host", Variant("127.0.0.1"));
        control->Put("Port", Variant(std::int32_t{port}));
        control->Call("Connect");
    }
    // This searches all events since the last clear. A test that connects more than once has to
    // clear the list in between, or an old event satisfies the next wait.
    bool Heard(const std::string& name) const {
        return std::find(events.begin(), events.end(), name) != events.end();
    }
    bool AwaitEvent(const std::string& name) {
        return PumpUntil([&] { return Heard(name); });
    }
    TOrv3270E& Session() { return *ComponentHandles::ResolveAs<TOrv3270E>(control->Call("GetControlHandle").ToI4()); }
    // ScreenRow counts from 1, so the loop includes Rows itself. No line breaks go between the
    // rows, which is what makes the result comparable with the Text property.
    std::string Screen() {
        std::string text;
        for (std::int32_t row = 1; row <= control->Get("Rows").ToI4(); ++row)
            text += control->Get("ScreenRow", {Variant(row)}).ToAnsi();
        return text;
    }

    std::unique_ptr<DispatchClient> control;
    ComPtr<EventSink> sink;
    ComPtr<IConnectionPoint> point;
    std::uint32_t cookie = 0;
    std::vector<std::string> events;
    std::vector<std::string> offMain;
    std::function<void(DISPID)> onEvent;

private:
    // Taken when the fixture is constructed, which gtest does on the thread that runs the test;
    // the sink compares its own thread with it.
    std::uint32_t m_mainThread = ThreadId::Current();
};

TEST_F(Orv3270HostTest, TheDemoHostSignsOnByNameAndEveryEventArrivesOnTheMainThread) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectTo(host.Port());
    ASSERT_TRUE(control->Call("WaitForConnect", {Variant(kBoundMs)}).Bool()) << control->Get("LastErrMsg").ToAnsi();
    ASSERT_TRUE(control->Call("WaitFor", {Variant("SIGN ON"), Variant(kBoundMs)}).Bool()) << "any letter case";
    ASSERT_TRUE(AwaitEvent("OnScreenChange"));
    // Reading front() is allowed because the ASSERT above proved that at least one event has
    // arrived.
    EXPECT_EQ(events.front(), "OnConnect");
    EXPECT_TRUE(control->Call("IsConnected").Bool());
    EXPECT_TRUE(control->Get("IsExtended").Bool());

    DispatchClient fields(control->Get("HostFields").Dispatch());
    EXPECT_GT(fields.Get("Count").ToI4(), 2);
    DispatchClient edit(control->Get("EditFields").Dispatch());
    EXPECT_EQ(edit.Get("Count").ToI4(), 2) << "user and password";
    EXPECT_EQ(control->Get("Text").ToAnsi(), Screen()) << "Text is the rows joined";

    // @T is the tab key and @E is Enter, so this fills in the user, moves to the password, fills
    // that in and sends both.
    control->Call("SendKeys", {Variant("joe@Tdemo@E")});
    // The text splits into "nothing", "" and "MAIN MENU", and the result is the zero-based
    // position of the match, hence 2. An empty piece that matched at once would give 1.
    EXPECT_EQ(control->Call("WaitForEx", {Variant("nothing;;MAIN MENU"), Variant(kBoundMs)}).ToI4(), 2)
        << "the empty text waits for nothing";
    ASSERT_TRUE(control->Call("WaitFor", {Variant("signed on as JOE"), Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(control->Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(Heard("OnSendAid"));

    control->Call("SendAid", {Variant("PF3")});
    EXPECT_TRUE(control->Call("WaitFor", {Variant("Signed off."), Variant(kBoundMs)}).Bool());
    // Neither text appears, so the wait has to run out and return -1; the 50 ms limit keeps that
    // short.
    EXPECT_EQ(control->Call("WaitForEx", {Variant("neither;nor"), Variant(std::int32_t{50})}).ToI4(), -1);
    EXPECT_FALSE(control->Call("WaitFor", {Variant("never there"), Variant(std::int32_t{50})}).Bool());

    control->Call("Disconnect");
    EXPECT_TRUE(AwaitEvent("OnDisconnect"));
    // gtest evaluates the streamed message just when the check fails, so front() isn't called on
    // an empty list.
    EXPECT_TRUE(offMain.empty()) << offMain.front();
}

// A sink that reads the screen and types from inside OnScreenChange: with the events handed
// to the main thread and with the reader waiting for them, neither side waits for the other.
class SinkCallsBackTest : public Orv3270HostTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(SynchronizeEvents, SinkCallsBackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_P(SinkCallsBackTest, ASinkReadsAndTypesInsideOnScreenChange) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    control->Put("SynchronizeEvents", Variant(GetParam()));
    std::vector<std::string> seen;
    bool typed = false;
    // DISPID 5 is OnScreenChange. The hook types once, on the first screen that holds "Sign On",
    // and sets typed after Type has returned, so the pump below can't end before the text is in
    // the field.
    onEvent = [&](DISPID id) {
        if (id != 5) return;
        seen.push_back(control->Get("Text").ToAnsi());
        if (typed || seen.back().find("Sign On") == std::string::npos) return;
        control->Call("Type", {Variant("joe")});
        typed = true;
    };
    ConnectTo(host.Port());
    ASSERT_TRUE(PumpUntil([&] { return typed; }));
    DispatchClient user(DispatchClient(control->Get("EditFields").Dispatch()).Get("Items", {Variant(std::int32_t{0})}).Dispatch());
    EXPECT_EQ(user.Get("Data").ToAnsi(), "joe");
    // The count is taken before ENTER is pressed, so the check below needs a further screen change
    // and can't pass on those already seen.
    const std::size_t before = seen.size();
    control->Call("Press", {Variant("ENTER")});
    // No password was typed, so the host turns the sign-on down. Its message names JOE, which
    // shows that the text typed inside the event reached it.
    ASSERT_TRUE(control->Call("WaitFor", {Variant("not correct for user JOE"), Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(PumpUntil([&] { return seen.size() > before; })) << "the reply's OnScreenChange";
    control->Call("Disconnect");
    EXPECT_TRUE(AwaitEvent("OnDisconnect"));
    EXPECT_TRUE(offMain.empty());
}

// ---- scripted hosts -------------------------------------------------------------------------

// "NAME:" with an input field at cells 7 .. 16, the keyboard restored. Its number goes in
// the record's sequence bytes.
std::string FormScreen(int number) {
    // The number is printed as two hex digits, so 5 becomes 05. The text ends in a newline, which
    // lets several screens be joined into one script.
    char record[160];
    std::snprintf(record, sizeof record,
                  "send 00 00 00 00 %02X F5 C3 11 40 40 1D 60 ebcdic \"NAME:\" 1D 40 11 40 D1 1D 60 11 40 C7 13 IAC EOR\n",
                  number);
    return record;
}

TEST_F(Orv3270HostTest, AScriptedHostRaisesSessionStateAndTheKeyboardLock) {
    // The host sends its second record just after it has received the ENTER record. The lock from
    // sending and the unlock from the reply thus have a fixed order.
    FakeHost host(FakeHostScript::Text(std::string(kTn3270e) + FormScreen(1) +
                                       "expect-record 00 00 00 ?? ?? 7D ...\n"
                                       "send 00 00 00 00 02 F1 C2 IAC EOR\n"
                                       "wait-close\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectTo(host.Port());
    ASSERT_TRUE(AwaitEvent("OnScreenChange"));
    EXPECT_TRUE(Heard("OnSessionState"));
    EXPECT_EQ(control->Get("SessionState").ToI4(), orvlib::ssLuLu);
    // This put does more than store a value: it sends the AID to the host, which the script is
    // waiting for.
    control->Put("AidKey", Variant(std::int32_t{orvlib::akEnter}));
    ASSERT_TRUE(AwaitEvent("OnSystemUnLock")) << "the host's Write frees the keyboard";
    const auto lock = std::find(events.begin(), events.end(), "OnSystemLock");
    ASSERT_NE(lock, events.end()) << "sending locks the keyboard";
    // find gives the first event of each name, so an unlock raised by the opening form, before any
    // lock, would fail this too.
    EXPECT_LT(lock - events.begin(), std::find(events.begin(), events.end(), "OnSystemUnLock") - events.begin());
    // The host's script checks that ENTER went out; AidKey itself is the newest screen's, which
    // the host's Write replaced.
    control->Call("Disconnect");
    // The script ends by waiting for the close, so Disconnect has to come before Finish.
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Orv3270HostTest, ARefusedConnectionIsOnConnectionFailWithItsReason) {
    // Nothing is started on this port, so the connection attempt is refused. The wording of the
    // reason may depend on the system, so it is just checked for not being empty.
    const std::uint16_t port = peers::FreePort();
    ConnectTo(port);
    ASSERT_TRUE(AwaitEvent("OnConnectionFail"));
    EXPECT_FALSE(control->Get("LastErrMsg").ToAnsi().empty());
    EXPECT_FALSE(Heard("OnConnect"));
}

TEST_F(Orv3270HostTest, AnAidInHistoryModeIsRefusedWithTheEnginesText) {
    std::string script = kTn3270e;
    for (int i = 1; i <= 5; ++i) script += FormScreen(i);
    FakeHost host(FakeHostScript::Text(script + "wait-close\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ConnectTo(host.Port());
    ASSERT_TRUE(PumpUntil([&] { return control->Get("ScreenId").ToI4() >= 1; }));
    // The field object is fetched early and kept while newer screens arrive. It must go on showing
    // the screen it came from, including the text put into it.
    DispatchClient first(DispatchClient(control->Get("EditFields").Dispatch()).Get("Items", {Variant(std::int32_t{0})}).Dispatch());
    first.Put("Data", Variant("KEPT"));
    ASSERT_TRUE(PumpUntil([&] { return control->Get("ScreenId").ToI4() >= 5; }));
    EXPECT_EQ(first.Get("Data").ToAnsi(), "KEPT") << "a field read after four newer screens shows its own screen";
    // Pos counts from 1: the input field begins at cell 7 when counted from 0, which makes it 8.
    EXPECT_EQ(first.Get("Pos").ToI4(), 8);

    // The history index is set on the engine object, while the AID goes through the control. The
    // catch below thus shows that the engine's message reaches a script client through the
    // dispatch error.
    Session().SetHistoryIndex(1);
    try {
        control->Put("AidKey", Variant(std::int32_t{orvlib::akEnter}));
        ADD_FAILURE() << "an AID in history mode";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED);
        EXPECT_STREQ(error.what(), "Input not allowed in history mode.");
    }
    Session().SetHistoryIndex(0);
    control->Call("Disconnect");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Orv3270HostTest, DestroyingTheControlWhileItsSessionRaisesEventsIsClean) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Both ways of delivering events are tried. Each pass destroys its control and ends with a new
    // one, which the next pass, and finally TearDown, can use.
    for (bool synchronize : {false, true}) {
        control->Put("SynchronizeEvents", Variant(synchronize));
        ConnectTo(host.Port());
        ASSERT_TRUE(AwaitEvent("OnConnect"));
        control->Call("SendKeys", {Variant("@E")});
        // Events are queued for the main thread now; the control goes before they run.
        point->Unadvise(cookie);
        point.Reset();
        control.reset();
        // The list is emptied once the control is gone and before the queue runs, so whatever
        // ProcessPending adds would come from the destroyed control.
        events.clear();
        Dispatcher::ProcessPending();
        // A failed ASSERT inside MakeControl returns from that function alone; this wrapper makes
        // the test stop as well.
        ASSERT_NO_FATAL_FAILURE(MakeControl());
    }
    EXPECT_TRUE(events.empty()) << "nothing of a gone control reached a sink";
}

// ---- real peers -----------------------------------------------------------------------------

TEST_F(Orv3270HostTest, Socks5ThroughDanteReachesTheDemoHost) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // The directory is declared before the proxy that is given it, so it is destroyed after the
    // proxy.
    peers::TempDir dir;
    peers::Danted dante(dir);
    ASSERT_TRUE(dante.Get().Started()) << dante.Get().Report();
    // The proxy's port goes here and the host's port to ConnectTo. No user is given, so the
    // authentication stays as the fresh control had it.
    control->Call("SetSocksInfo", {Variant(std::int32_t{5}), Variant("127.0.0.1"), Variant(std::int32_t{dante.Get().port})});
    ConnectTo(host.Port());
    ASSERT_TRUE(control->Call("WaitFor", {Variant("Sign On"), Variant(kBoundMs)}).Bool())
        << control->Get("LastErrMsg").ToAnsi();
    control->Call("Disconnect");
    EXPECT_TRUE(AwaitEvent("OnDisconnect"));
}

// A self-signed certificate made for the test.
struct SelfSigned {
    // Members are initialised in the order of declaration: the paths need dir, and the command in
    // made needs both paths, so this order must stay.
    peers::TempDir dir;
    std::string cert = dir.File("self.pem");
    std::string key = dir.File("self.key");
    bool made = std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                             "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null").c_str()) == 0;
};

TEST_F(Orv3270HostTest, ASelfSignedCertificateIsAcceptedOnlyWhenAsked) {
    SelfSigned pair;
    ASSERT_TRUE(pair.made);
    control->Put("SSL", Variant(true));
    {
        peers::Peer server = peers::StartTlsServer(pair.cert, pair.key);
        ASSERT_TRUE(server.Started()) << server.Report();
        control->Put("SSLMethod", Variant(std::int32_t{orvlib::metSSL3}));
        // Self-signed certificates are allowed in this step, so the certificate can't be the cause
        // of the failure. The SSL3 setting itself was stored without an error and is refused at
        // the connect.
        control->Call("SetCertificateOptions", {Variant(true)});
        ConnectTo(server.port);
        ASSERT_TRUE(AwaitEvent("OnConnectionFail")) << "OpenSSL 3 has no SSL3";
        EXPECT_EQ(control->Get("LastErrMsg").ToAnsi(), "The SSL method SSL3 is broken and no longer available; use SSL23 or TLS1.");
        control->Put("SSLMethod", Variant(std::int32_t{orvlib::metSSL23}));
    }
    // Without this, AwaitEvent would return at once on the OnConnectionFail of the step before.
    events.clear();
    {
        peers::Peer server = peers::StartTlsServer(pair.cert, pair.key);
        ASSERT_TRUE(server.Started()) << server.Report();
        // Called without arguments, this takes back the permission given in the first step.
        control->Call("SetCertificateOptions");
        ConnectTo(server.port);
        ASSERT_TRUE(AwaitEvent("OnConnectionFail"));
        EXPECT_FALSE(Heard("OnConnect"));
        EXPECT_EQ(control->Get("LastErrMsg").ToAnsi(), "Invalid certificate");
        const auto faults = Session().CertErrors();
        // Exactly one fault is expected, and the ASSERT guards the index below.
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].text, "self-signed certificate");
        EXPECT_FALSE(faults[0].accepted);
    }
    events.clear();
    peers::Peer server = peers::StartTlsServer(pair.cert, pair.key);
    ASSERT_TRUE(server.Started()) << server.Report();
    // The certificate is the same as in the refused step and just this flag differs, so the flag
    // decides the outcome.
    control->Call("SetCertificateOptions", {Variant(true)});
    ConnectTo(server.port);
    ASSERT_TRUE(AwaitEvent("OnConnect")) << control->Get("LastErrMsg").ToAnsi();
    control->Call("Disconnect");
    EXPECT_TRUE(AwaitEvent("OnDisconnect"));
}

}  // namespace
