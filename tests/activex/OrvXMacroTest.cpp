// The macro control by name, as a script client uses it: events on every sink, newest first;
// starts on an unconnected session; the notice of an empty recording; the store's section;
// a name that cannot be loaded; and a sign-on recorded on the 3270 demo host into an XML and
// a compound-file store, played back on a new connection and started by itself on connect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "automation/macro/OrvMacro.h"
#include "platform/ThreadId.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;
using orv::test::kBoundMs;

// A test holds one macro control twice: as the raw object, which sinks and links need, and as a
// client that calls members by name. Listen turns each event into a short string in heard, in
// order of arrival, so one comparison checks which sink was told, what was raised and in what
// order. The checks below use 1 and 2 for the start and stop of a recording, 3 and 4 for those of
// playing. The list just grows, so a test clears it before a step that compares it whole.
class OrvXMacroTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Registered before the first Create, which asks for the control by its registered name.
        // If this ASSERT fails, gtest skips the test body, so no test meets a null macro.
        ASSERT_EQ(DllRegisterServer(), S_OK);
        macroObject = Create("OrvLib.OrvXMacro");
        macro = std::make_unique<DispatchClient>(macroObject);
    }
    void TearDown() override {
        // The sinks go first, as their handlers write into this fixture; then both references to
        // the control, and the base class last.
        advised.Clear();
        macro.reset();
        macroObject.Reset();
        LibraryTest::TearDown();
    }

    // A sink on `object` that notes each event as "<name>:<dispid>".
    void Listen(const ComPtr<IDispatch>& object, const std::string& name) {
        // The handler outlives this call, so it holds the name by copy. It also holds this, which
        // is why TearDown clears the sinks.
        advised.Add(object, orvlib::IOrvXMacroEventsDesc().iid, [this, name](DISPID id, DISPPARAMS&) {
            heard.push_back(name + ":" + std::to_string(id));
            // The event was pushed just above, so back() is this very event. It is noted here and
            // judged at the end of the playback test.
            if (ThreadId::Current() != mainThread) offMain.push_back(heard.back());
            return S_OK;
        });
    }
    // Looks through the whole history, so an event that came before the question was asked still
    // counts.
    bool Heard(const std::string& event) const { return std::find(heard.begin(), heard.end(), event) != heard.end(); }

    ComPtr<IDispatch> macroObject;
    std::unique_ptr<DispatchClient> macro;
    AdvisedSinks advised;
    std::vector<std::string> heard;
    std::vector<std::string> offMain;  // events that reached a sink off the test's thread
    // The fixture is built on the thread that runs the test body, so this initialiser takes the
    // right id.
    const std::uint32_t mainThread = ThreadId::Current();
};

TEST_F(OrvXMacroTest, UnconnectedStartsRaiseOnlyTheirStopEventsOnEverySinkNewestFirst) {
    const ComPtr<IDispatch> session = Create("OrvLib.ORV3270X");
    macro->Put("TelnetControl", Variant(session.Get()));
    Listen(macroObject, "first");
    Listen(macroObject, "second");

    // The start does not throw: it returns with State 0 after raising the stop event, and no 1
    // comes before it.
    macro->Call("StartRecording");
    EXPECT_EQ(heard, (std::vector<std::string>{"second:2", "first:2"})) << "OnStopRecording alone";
    EXPECT_EQ(macro->Get("State").ToI4(), 0);

    heard.clear();
    // An empty name stands for the macro already set, and this control has none, on top of a
    // session that is not connected.
    macro->Call("StartPlaying", {Variant("")});
    EXPECT_EQ(heard, (std::vector<std::string>{"second:4", "first:4"})) << "OnStopPlaying alone";
    EXPECT_EQ(macro->Get("State").ToI4(), 0);

    // Letting one sink go leaves the other.
    advised.RemoveLast();
    // The sink added last was "second", so "first" is the one that remains.
    heard.clear();
    macro->Call("StartRecording");
    EXPECT_EQ(heard, (std::vector<std::string>{"first:2"}));
}

TEST_F(OrvXMacroTest, AnEmptyRecordingGivesTheNoticeAndSavesNothing) {
    const ComPtr<IDispatch> store = Create("OrvLib.OrvXProfiles");
    DispatchClient(store).Put("FileName", Variant(m_folder.Path("store.xml")));
    macro->Put("ProfilesControl", Variant(store.Get()));
    Listen(macroObject, "sink");
    // In place before StopRecording, because the notice comes during that call and is read from
    // the prompter afterwards.
    ScriptedPrompter prompter({});

    // No StartRecording came before. The stop event is raised all the same, once, and the name
    // given is not used for a save.
    macro->Call("StopRecording", {Variant("Nothing")});
    EXPECT_EQ(heard, (std::vector<std::string>{"sink:2"}));
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_NE(prompter.Messages().front().find(TOrvMacro::kNothingRecorded), std::string::npos);
    // "Macros" is the section an XML store keeps macros in, as the next test shows, so a count of
    // 0 means that "Nothing" was not stored.
    DispatchClient items(DispatchClient(store).Get("Items", {Variant("Macros")}).Dispatch());
    EXPECT_EQ(items.Call("Count").ToI4(), 0);
}

TEST_F(OrvXMacroTest, SubKeyReadsTheXmlSectionWhateverWasPut) {
    EXPECT_EQ(macro->Get("SubKey").ToAnsi(), "OrvMacro");
    macro->Put("SubKey", Variant("Mine"));
    EXPECT_EQ(macro->Get("SubKey").ToAnsi(), "Mine") << "no store: the own sub-key";

    const ComPtr<IDispatch> store = Create("OrvLib.OrvXProfiles");
    DispatchClient(store).Put("FileName", Variant(m_folder.Path("store.xml")));
    macro->Put("ProfilesControl", Variant(store.Get()));
    EXPECT_EQ(macro->Get("SubKey").ToAnsi(), "Macros");
    // The put is hidden, not lost: the XML store still answers "Macros", and "Other" comes to
    // light once the store turns to the compound form.
    macro->Put("SubKey", Variant("Other"));
    EXPECT_EQ(macro->Get("SubKey").ToAnsi(), "Macros");

    DispatchClient(store).Put("Key", Variant("Compound"));
    EXPECT_EQ(macro->Get("SubKey").ToAnsi(), "Other") << "a compound file takes the own sub-key";
}

TEST_F(OrvXMacroTest, AMacroThatCannotBeLoadedFailsWithTheLoadsText) {
    try {
        // Putting the name loads the macro at once, so the failure comes from the put and not from
        // a later start.
        macro->Put("MacroName", Variant(m_folder.Path("missing.orm")));
        ADD_FAILURE() << "a missing macro was taken";
    } catch (const DispatchError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.orm"), std::string::npos) << error.what();
    }
    EXPECT_EQ(macro->Get("MacroName").ToAnsi(), "") << "the name before stays";
    EXPECT_EQ(macro->Get("State").ToI4(), 0);
}

// Records the demo sign-on into a store of one form, plays it on a new connection and lets
// the store's macro start by itself on a third.
class MacroStoreTest : public OrvXMacroTest, public ::testing::WithParamInterface<const char*> {
protected:
    // A 3270 control connected to the host and showing the sign-on screen.
    ComPtr<IDispatch> SignOnScreen(std::uint16_t port) {
        ComPtr<IDispatch> made = Create("OrvLib.ORV3270X");
        DispatchClient session(made);
        session.Put("Host", Variant("127.0.0.1"));
        session.Put("Port", Variant(std::int32_t{port}));
        session.Call("Connect");
        // An EXPECT, since gtest's ASSERT needs a function that returns nothing and this one
        // returns the control.
        EXPECT_TRUE(session.Call("WaitFor", {Variant("SIGN ON"), Variant(kBoundMs)}).Bool());
        return made;
    }
    static std::vector<std::string> Rows(DispatchClient& session) {
        std::vector<std::string> rows;
        const std::int32_t count = session.Get("Rows").ToI4();
        // ScreenRow counts from 1, so the last row is count itself: with Rows 24 it asks for 1 to
        // 24.
        for (std::int32_t row = 1; row <= count; ++row) rows.push_back(session.Get("ScreenRow", {Variant(row)}).ToAnsi());
        return rows;
    }
};

// Each form becomes a test of its own whose name ends in "/xml" or "/compound".
INSTANTIATE_TEST_SUITE_P(Forms, MacroStoreTest, ::testing::Values("xml", "compound"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(MacroStoreTest, ARecordedSignOnPlaysBackToTheSameScreen) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const ComPtr<IDispatch> store = Create("OrvLib.OrvXProfiles");
    DispatchClient storeClient(store);
    // GetParam gives a char pointer, so it is wrapped to compare the text and not the address. The
    // XML form needs no Key.
    if (std::string(GetParam()) == "compound") storeClient.Put("Key", Variant("Compound"));
    storeClient.Put("FileName", Variant(m_folder.Path(std::string("store.") + GetParam())));

    std::vector<std::string> recorded;
    {
        const ComPtr<IDispatch> sessionObject = SignOnScreen(host.Port());
        DispatchClient session(sessionObject);
        macro->Put("TelnetControl", Variant(sessionObject.Get()));
        macro->Put("ProfilesControl", Variant(store.Get()));
        // Listening starts before the recording, or event 1 would be missed.
        Listen(macroObject, "recorder");
        macro->Call("StartRecording");
        EXPECT_EQ(macro->Get("State").ToI4(), 1);
        // Types joe, tabs to the next field, types demo and presses Enter.
        session.Call("SendKeys", {Variant("joe@Tdemo@E")});
        ASSERT_TRUE(session.Call("WaitFor", {Variant("signed on as JOE"), Variant(kBoundMs)}).Bool());
        ASSERT_TRUE(session.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
        // Taken after both the text and the unlock, so that the copy is of the finished screen
        // that playback must reach.
        recorded = Rows(session);
        macro->Call("StopRecording", {Variant("SignOn")});
        EXPECT_EQ(macro->Get("State").ToI4(), 0);
        EXPECT_EQ(heard, (std::vector<std::string>{"recorder:1", "recorder:2"}));
        session.Call("Disconnect");
    }

    heard.clear();
    {
        const ComPtr<IDispatch> sessionObject = SignOnScreen(host.Port());
        DispatchClient session(sessionObject);
        // A second macro control, so what it plays has to come from the store and not from the
        // recorder's memory.
        DispatchClient player(Create("OrvLib.OrvXMacro"));
        player.Put("TelnetControl", Variant(sessionObject.Get()));
        player.Put("ProfilesControl", Variant(store.Get()));
        player.Put("MacroName", Variant("SignOn"));
        const std::string missing = m_folder.Path("Missing");
        // "SignOn" is already loaded here, so this shows that a failed load leaves a working macro
        // in place.
        EXPECT_THROW(player.Put("MacroName", Variant(missing)), DispatchError);
        EXPECT_EQ(player.Get("MacroName").ToAnsi(), "SignOn") << "the name before stays";
        try {
            player.Call("StartPlaying", {Variant(missing)});
            ADD_FAILURE() << "played a missing macro";
        } catch (const DispatchError& error) {
            EXPECT_NE(std::string(error.what()).find("Missing"), std::string::npos) << error.what();
        }
        // The empty name plays "SignOn". State is 0 right after the call, so the call returns once
        // playing is over.
        player.Call("StartPlaying", {Variant("")});
        EXPECT_EQ(player.Get("State").ToI4(), 0);
        ASSERT_TRUE(session.Call("WaitFor", {Variant("signed on as JOE"), Variant(kBoundMs)}).Bool());
        EXPECT_EQ(Rows(session), recorded);
        session.Call("Disconnect");
    }

    // Started by the connection alone.
    const ComPtr<IDispatch> sessionObject = Create("OrvLib.ORV3270X");
    DispatchClient session(sessionObject);
    const ComPtr<IDispatch> starter = Create("OrvLib.OrvXMacro");
    Listen(starter, "starter");
    DispatchClient(starter).Put("TelnetControl", Variant(sessionObject.Get()));
    DispatchClient(starter).Put("ProfilesControl", Variant(store.Get()));
    // Put, like both links, before Connect, because the connection is what sets the macro off.
    DispatchClient(starter).Put("AutoStartMacro", Variant("SignOn"));
    session.Put("Host", Variant("127.0.0.1"));
    session.Put("Port", Variant(std::int32_t{host.Port()}));
    session.Call("Connect");
    // No call waits for this playback, so the test pumps until the events arrive. A 4 that came
    // during the first wait is still found by the second.
    EXPECT_TRUE(PumpUntil([&] { return Heard("starter:3"); })) << "OnStartPlaying without a call";
    EXPECT_TRUE(PumpUntil([&] { return Heard("starter:4"); }));
    EXPECT_TRUE(session.Call("WaitFor", {Variant("signed on as JOE"), Variant(kBoundMs)}).Bool());
    session.Call("Disconnect");
    // Covers the recorder's and the starter's events. The streamed part is evaluated on failure
    // alone, so front() is not called on an empty list.
    EXPECT_TRUE(offMain.empty()) << offMain.front();
}

}  // namespace
