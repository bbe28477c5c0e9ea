// The XML client control by name: Connect asks the application, which grants the connection
// through RemoteConnected; OUTPUT documents become its screen (a mirror of a live 3270 control
// fed by the broker); typed fields come back as the INPUT document; with the worker on, every
// AID brings the fields, and a requested screen is filled by the sinks through one collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

// Named, so that a unity batch holding another control's test keeps each file's event numbers apart.
namespace xmlclient_control {
namespace {

using orv::com::Variant;
using orv::test::kBoundMs;

constexpr DISPID kOnConnect = 1, kOnScreenChange = 5, kOnSystemUnLock = 7, kOnSendAid = 8, kOnConnectRemote = 203,
                 kOnGetScreenFields = 205, kOnSendInputFields = 206;

std::string DemoScreen(const char* name) {
    return ReadFileBytes(std::string(ORV_SOURCE_DIR) + "/resources/demo/screens/" + name);
}

class XmlClientControlTest : public LibraryTest {
protected:
    // One sink of the client's events: what it heard, and what it does on each.
    struct Sink {
        std::vector<DISPID> heard;
        std::function<void(DISPID, DISPPARAMS&)> act;
        ComPtr<EventSink> object;
        std::uint32_t cookie = 0;
    };

    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        made = Create("OrvLib.ORVXXmlClient");
        client = std::make_unique<DispatchClient>(made);
        ASSERT_EQ(made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IORVXEventsDesc().iid, point.Out()), S_OK);
    }
    void TearDown() override {
        for (auto& sink : sinks) point->Unadvise(sink->cookie);
        sinks.clear();
        point.Reset();
        client.reset();
        made.Reset();
        LibraryTest::TearDown();
    }
    Sink& Advise() {
        auto sink = std::make_unique<Sink>();
        Sink* raw = sink.get();
        raw->object = New<EventSink>(std::vector<IID>{orvlib::IORVXEventsDesc().iid}, [raw](DISPID id, DISPPARAMS& params) {
            raw->heard.push_back(id);
            if (raw->act) raw->act(id, params);
            return S_OK;
        });
        EXPECT_EQ(point->Advise(raw->object.Get(), &raw->cookie), S_OK);
        sinks.push_back(std::move(sink));
        return *raw;
    }
    static int Count(const Sink& sink, DISPID id) { return static_cast<int>(std::count(sink.heard.begin(), sink.heard.end(), id)); }
    bool PumpFor(const Sink& sink, DISPID id, int count = 1) {
        return PumpUntil([&] { return Count(sink, id) >= count; });
    }
    void Connected(Sink& sink) {
        client->Call("Connect");
        client->Put("RemoteConnected", Variant(true));
        ASSERT_TRUE(PumpFor(sink, kOnConnect));
    }

    ComPtr<IDispatch> made;
    std::unique_ptr<DispatchClient> client;
    ComPtr<IConnectionPoint> point;
    std::vector<std::unique_ptr<Sink>> sinks;
};

TEST_F(XmlClientControlTest, ConnectAsksEverySinkAndOnlyRemoteConnectedConnects) {
    Sink& first = Advise();
    Sink& second = Advise();
    client->Put("XML", Variant(DemoScreen("001.xml")));
    client->Call("Connect");
    ASSERT_TRUE(PumpFor(first, kOnConnectRemote));
    ASSERT_TRUE(PumpFor(second, kOnConnectRemote));
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(client->Call("IsConnected").Bool());
    EXPECT_FALSE(client->Get("RemoteConnected").Bool());
    EXPECT_EQ(Count(first, kOnConnect), 0);
    EXPECT_EQ(Count(first, kOnScreenChange), 0) << "a document before the connection is ignored";
    EXPECT_EQ(client->Get("Text").ToAnsi().find("Sign On"), std::string::npos);

    client->Put("RemoteConnected", Variant(true));
    ASSERT_TRUE(PumpFor(first, kOnConnect));
    EXPECT_TRUE(PumpFor(second, kOnConnect));
    EXPECT_TRUE(client->Call("IsConnected").Bool());
    EXPECT_TRUE(client->Get("RemoteConnected").Bool());
    client->Put("XML", Variant(DemoScreen("001.xml")));
    EXPECT_NE(client->Get("Text").ToAnsi().find("Sign On"), std::string::npos);
}

TEST_F(XmlClientControlTest, TheBrokersDocumentsMirrorALive3270Control) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const ComPtr<IDispatch> terminal = Create("OrvLib.ORV3270X");
    DispatchClient session(terminal);
    DispatchClient broker(Create("OrvLib.ORVXXmlBroker"));
    broker.Put("TelnetControl", Variant(terminal.Get()));
    session.Put("Host", Variant("127.0.0.1"));
    session.Put("Port", Variant(std::int32_t{host.Port()}));
    session.Call("Connect");
    ASSERT_TRUE(session.Call("WaitFor", {Variant("Sign On"), Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(session.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    Sink& sink = Advise();
    Connected(sink);

    client->Put("XML", broker.Get("XML"));
    EXPECT_EQ(client->Get("Text").ToAnsi(), session.Get("Text").ToAnsi());

    broker.Put("XML", Variant(R"(<ORVANE><status><direction>INPUT</direction><key>ENTER</key></status><screen><fields>
<field name="R07C41"><attr mdt="y"/><value>joe</value></field>
<field name="R08C41"><attr mdt="y"/><value>demo</value></field></fields></screen></ORVANE>)"));
    ASSERT_TRUE(session.Call("WaitFor", {Variant("Signed on as JOE"), Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(session.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    client->Put("XML", broker.Get("XML"));
    EXPECT_EQ(client->Get("Text").ToAnsi(), session.Get("Text").ToAnsi());
    EXPECT_NE(client->Get("Text").ToAnsi().find("Main Menu"), std::string::npos);

    session.Call("Disconnect");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(XmlClientControlTest, TypedFieldsComeBackAsTheInputDocumentAndWithTheWorkerAfterEveryAid) {
    Sink& sink = Advise();
    std::string aidHeard;
    std::string userHeard;
    sink.act = [&](DISPID id, DISPPARAMS& params) {
        if (id != kOnSendInputFields) return;
        ASSERT_EQ(params.cArgs, 2u);
        aidHeard = Variant::CopyOf(params.rgvarg[1]).ToAnsi();
        DispatchClient fields(Variant::CopyOf(params.rgvarg[0]).Dispatch());
        for (std::int32_t i = 0; i < fields.Get("Count").ToI4(); ++i) {
            const std::string data = DispatchClient(fields.Get("Items", {Variant(i)}).Dispatch()).Get("Data").ToAnsi();
            if (data.find("eve") == 0) userHeard = data;
        }
    };
    Connected(sink);
    client->Put("XML", Variant(DemoScreen("001.xml")));
    ASSERT_NE(client->Get("Text").ToAnsi().find("Sign On"), std::string::npos);

    client->Call("SetText", {Variant(std::int32_t{6 * 80 + 41}), Variant("eve")});
    EXPECT_EQ(client->Get("AidKey").ToI4(), 0);
    client->Put("AidKey", Variant(std::int32_t{1}));  // akEnter
    ASSERT_TRUE(PumpFor(sink, kOnSendAid));
    EXPECT_EQ(client->Get("AidKey").ToI4(), 1) << "the AID last sent";
    const std::string input = client->Get("XML").ToAnsi();
    EXPECT_NE(input.find("<direction>INPUT</direction>"), std::string::npos) << input;
    EXPECT_NE(input.find("<key>ENTER</key>"), std::string::npos) << input;
    EXPECT_NE(input.find(">eve"), std::string::npos) << input;
    EXPECT_EQ(Count(sink, kOnSendInputFields), 0) << "no worker, no input event";

    client->Put("Threaded", Variant(true));
    EXPECT_TRUE(client->Get("Threaded").Bool());
    client->Call("SendAid", {Variant("PF3")});
    ASSERT_TRUE(PumpFor(sink, kOnSendInputFields));
    EXPECT_EQ(Count(sink, kOnSendAid), 2) << "SendAid by name raises OnSendAid";
    EXPECT_EQ(aidHeard, "PF3");
    EXPECT_EQ(userHeard.substr(0, 3), "eve");
    client->Put("Threaded", Variant(false));
}

TEST_F(XmlClientControlTest, GetScreenFieldsHandsOneCollectionToEverySinkInTurn) {
    Sink& older = Advise();
    Sink& newer = Advise();  // called first
    std::vector<IDispatch*> seen;
    std::int32_t olderRead = -1;
    ComPtr<IDispatch> kept;
    newer.act = [&](DISPID id, DISPPARAMS& params) {
        if (id != kOnGetScreenFields) return;
        ASSERT_EQ(params.cArgs, 1u);
        seen.push_back(params.rgvarg[0].pdispVal);
        DispatchClient(Variant::CopyOf(params.rgvarg[0]).Dispatch()).Put("CursorPos", Variant(std::int32_t{123}));
    };
    older.act = [&](DISPID id, DISPPARAMS& params) {
        if (id != kOnGetScreenFields) return;
        seen.push_back(params.rgvarg[0].pdispVal);
        kept = Variant::CopyOf(params.rgvarg[0]).Dispatch();
        olderRead = DispatchClient(kept).Get("CursorPos").ToI4();
    };
    Connected(older);
    const int screens = Count(older, kOnScreenChange);
    const int unlocks = Count(older, kOnSystemUnLock);
    client->Call("GetScreenFields");
    ASSERT_TRUE(PumpFor(older, kOnScreenChange, screens + 1));
    ASSERT_TRUE(PumpFor(older, kOnSystemUnLock, unlocks + 1));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]) << "one collection";
    EXPECT_EQ(olderRead, 123) << "the second sink sees what the first wrote";
    const auto before = std::find(older.heard.begin(), older.heard.end(), kOnGetScreenFields);
    EXPECT_LT(before - older.heard.begin(), std::find(before, older.heard.end(), kOnScreenChange) - older.heard.begin());
    // The kept collection still reads its list after the event.
    EXPECT_EQ(DispatchClient(kept).Get("CursorPos").ToI4(), 123);
    kept.Reset();
}

}  // namespace
}  // namespace xmlclient_control
