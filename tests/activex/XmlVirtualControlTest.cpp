// The XML virtual host control by name, over the recorded demo screens: connecting from a
// start file, LoadScreen's name matching, CurrentScreen as a plain store, and OnNewScreen on
// the second event interface, which decides whether the host pages by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/ThreadId.h"
#include "platform/com/EventSink.h"

using namespace orv;
using namespace orv::com;
using namespace std::chrono_literals;

// Named, so that a unity batch holding another control's test keeps each file's event numbers apart.
namespace xmlvirtual_control {
namespace {

using orv::com::Variant;

constexpr DISPID kOnConnect = 1, kOnScreenChange = 5, kOnSystemLock = 6, kOnSendAid = 8, kOnNewScreen = 201;

const std::string kScreens = std::string(ORV_SOURCE_DIR) + "/resources/demo/screens";

class XmlVirtualControlTest : public LibraryTest {
protected:
    struct Sink {
        std::vector<DISPID> heard;
        int offMain = 0;  // calls on another thread than the test's
        ComPtr<EventSink> object;
        std::uint32_t cookie = 0;
        int Count(DISPID id) const { return static_cast<int>(std::count(heard.begin(), heard.end(), id)); }
    };

    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        made = Create("OrvLib.OrvXXmlVirtual");
        host = std::make_unique<DispatchClient>(made);
        ASSERT_EQ(made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IORVXEventsDesc().iid, point.Out()), S_OK);
    }
    void TearDown() override {
        if (host && host->Call("IsConnected").Bool()) host->Call("Disconnect");
        for (auto& sink : sinks) point->Unadvise(sink->cookie);
        sinks.clear();
        point.Reset();
        host.reset();
        made.Reset();
        LibraryTest::TearDown();
    }
    // A sink of the session events, and of OnNewScreen too when `newScreen`.
    Sink& Advise(bool newScreen) {
        auto sink = std::make_unique<Sink>();
        Sink* raw = sink.get();
        std::vector<IID> iids{orvlib::IORVXEventsDesc().iid};
        if (newScreen) iids.push_back(orvlib::IOrvXXmlVirtualEventsDesc().iid);
        raw->object = New<EventSink>(iids, [raw, main = ThreadId::Current()](DISPID id, DISPPARAMS&) {
            raw->heard.push_back(id);
            if (ThreadId::Current() != main) ++raw->offMain;
            return S_OK;
        });
        EXPECT_EQ(point->Advise(raw->object.Get(), &raw->cookie), S_OK);
        sinks.push_back(std::move(sink));
        return *raw;
    }
    std::string Text() { return host->Get("Text").ToAnsi(); }
    bool Shows(const std::string& text) {
        return PumpUntil([&] { return Text().find(text) != std::string::npos; }, 5s);
    }
    // Connected on the sign-on screen.
    void Connected(const Sink& sink) {
        host->Put("StartFilename", Variant(kScreens + "/001.xml"));
        host->Call("Connect");
        ASSERT_TRUE(PumpUntil([&] { return sink.Count(kOnConnect) > 0; }, 5s));
        ASSERT_TRUE(Shows("Sign On"));
    }
    static void Settle() { PumpUntil([] { return false; }, 200ms); }

    ComPtr<IDispatch> made;
    std::unique_ptr<DispatchClient> host;
    ComPtr<IConnectionPoint> point;
    std::vector<std::unique_ptr<Sink>> sinks;
};

TEST_F(XmlVirtualControlTest, AFullStartPathSetsTheFolderAndAnUnlistedStartFileStaysDisconnected) {
    Sink& sink = Advise(false);
    EXPECT_EQ(host->Get("BaseDirectory").ToAnsi(), "./");
    EXPECT_EQ(host->Get("SessionId").ToAnsi(), "");

    host->Put("StartFilename", Variant(kScreens + "/001.xml"));
    EXPECT_EQ(std::filesystem::path(host->Get("BaseDirectory").ToAnsi()).lexically_normal(),
              std::filesystem::path(kScreens + "/").lexically_normal());
    host->Call("Connect");
    ASSERT_TRUE(PumpUntil([&] { return sink.Count(kOnConnect) == 1 && sink.Count(kOnScreenChange) > 0; }, 5s));
    EXPECT_TRUE(host->Call("IsConnected").Bool());
    EXPECT_TRUE(Shows("Sign On"));
    EXPECT_EQ(host->Get("CurrentScreen").ToAnsi(), "001.xml");
    host->Call("Disconnect");
    ASSERT_TRUE(PumpUntil([&] { return !host->Call("IsConnected").Bool(); }, 5s));

    sink.heard.clear();
    host->Put("StartFilename", Variant("nothere.xml"));
    host->Call("Connect");
    Settle();
    EXPECT_FALSE(host->Call("IsConnected").Bool());
    EXPECT_EQ(sink.Count(kOnConnect), 0);
}

TEST_F(XmlVirtualControlTest, LoadScreenMatchesTheBareNameInAnyCaseAndIgnoresUnlistedOnes) {
    Sink& sink = Advise(false);
    Connected(sink);
    struct Case {
        const char* name;
        const char* shows;  // the screen after it; the previous one for an unlisted name
    };
    const Case cases[] = {
        {"002.XML", "Main Menu"},
        {"/somewhere/else/003.xml", "Customer Records"},
        {"C:\\recorded\\001.Xml", "Sign On"},
        {"nothere.xml", "Sign On"},
        {"", "Sign On"},
    };
    for (const Case& row : cases) {
        host->Call("LoadScreen", {Variant(row.name)});
        Settle();
        EXPECT_TRUE(Shows(row.shows)) << row.name << ":\n" << Text();
    }

    const std::string shown = Text();
    host->Put("CurrentScreen", Variant("chosen.xml"));
    EXPECT_EQ(host->Get("CurrentScreen").ToAnsi(), "chosen.xml");
    Settle();
    EXPECT_EQ(Text(), shown) << "the name is stored, no screen is loaded";
}

TEST_F(XmlVirtualControlTest, OnNewScreenDecidesWhetherTheHostPagesByItself) {
    struct Case {
        const char* what;
        bool withNewScreenSink;
    };
    for (const Case row : {Case{"no sink of OnNewScreen", false}, Case{"a sink of OnNewScreen beside one without", true}}) {
        SCOPED_TRACE(row.what);
        Sink& plain = Advise(false);
        Sink* chooser = row.withNewScreenSink ? &Advise(true) : nullptr;
        Connected(plain);

        host->Call("SendAid", {Variant("PF08")});
        Settle();
        EXPECT_EQ(plain.Count(kOnSendAid), 1);
        EXPECT_GE(plain.Count(kOnSystemLock), 1);
        EXPECT_EQ(plain.Count(kOnNewScreen), 0) << "a sink without the interface is skipped";
        if (chooser) {
            EXPECT_EQ(chooser->Count(kOnSendAid), 1);
            EXPECT_EQ(chooser->Count(kOnNewScreen), 1);
            EXPECT_NE(Text().find("Sign On"), std::string::npos) << "nothing changes until the sink chooses";
            host->Call("LoadScreen", {Variant("003.xml")});
            EXPECT_TRUE(Shows("Customer Records"));
        } else {
            EXPECT_TRUE(Shows("Main Menu")) << "the next screen";
        }
        for (const auto& sink : sinks) EXPECT_EQ(sink->offMain, 0) << "the loader's events too reach the main thread";

        host->Call("Disconnect");
        ASSERT_TRUE(PumpUntil([&] { return !host->Call("IsConnected").Bool(); }, 5s));
        for (auto& sink : sinks) point->Unadvise(sink->cookie);
        sinks.clear();
    }
}

TEST_F(XmlVirtualControlTest, TheSecondEventInterfaceHasNoPointOfItsOwn) {
    ComPtr<IConnectionPoint> second;
    EXPECT_EQ(made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IOrvXXmlVirtualEventsDesc().iid, second.Out()),
              CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(second);
}

}  // namespace
}  // namespace xmlvirtual_control
