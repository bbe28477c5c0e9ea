// TOrvMacro's states and events, its stores and its autostart, on a 3270 session against the
// demo host.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "automation/macro/OrvMacro.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"
#include "tests/automation/macro/MacroTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

// Counts a macro's events and notes the thread on which playing started. The handlers hold a
// pointer to this object, so it must not be copied or moved in place of the one that was watched.
struct Events {
    int startRecording = 0, stopRecording = 0, startPlaying = 0, stopPlaying = 0;
    bool playedOnMain = false;

    void Watch(TOrvMacro& macro) {
        macro.OnStartRecording = [this](TOrvMacro&) { ++startRecording; };
        macro.OnStopRecording = [this](TOrvMacro&) { ++stopRecording; };
        macro.OnStartPlaying = [this](TOrvMacro&) {
            ++startPlaying;
            playedOnMain = Dispatcher::IsMainThread();
        };
        macro.OnStopPlaying = [this](TOrvMacro&) { ++stopPlaying; };
    }
};

// Sign-on: user, password, ENTER.
void FillSignOn(TTMMacro& macro) {
    test::AddPutField(macro, 7, 41, "joe");
    test::AddPutField(macro, 8, 41, "demo");  // a plain text plays as it stands
    // With this ENTER the macro has three actions, the number the store tests expect to read back.
    test::AddSendAid(macro, 81, "ENTER");
}

class MacroComponentTest : public MainThreadTest {
protected:
    std::unique_ptr<TOrvComApi> Connected() {
        auto session = TOrvComApi::Make<TOrv3270E>();
        session->SetHost("127.0.0.1");
        session->SetPort(m_host.Port());
        // EXPECT is used because ASSERT cannot return from a function with a result. A failed
        // connection is therefore reported, but the calling test carries on with the session.
        EXPECT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        return session;
    }

    // Runs the main thread's queued calls until done holds or the bound passes.
    template <class Done>
    static bool PumpUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Playing by autostart is queued for the main thread, which is the thread running the
            // test. Merely sleeping here would keep the awaited event from ever arriving.
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Members of the fixture outlive the locals of a test body, so the sessions are gone before
    // the host and the folder are.
    FakeHost m_host{FakeHostScript::Demo("3270")};
    TestFolder m_folder{"macro-component"};
};

TEST_F(MacroComponentTest, WhileDisconnectedOnlyTheStopEventsFire) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    Events events;
    events.Watch(macro);
    macro.StartRecording();
    // The file does not exist, yet no exception comes: without a connection the call ends in the
    // stop event, and no macro is loaded.
    macro.StartPlaying(m_folder.Path("none.orm"));
    EXPECT_EQ(events.stopRecording, 1);
    EXPECT_EQ(events.stopPlaying, 1);
    EXPECT_EQ(events.startRecording + events.startPlaying, 0);
    EXPECT_EQ(macro.State(), TMacroState::Stopped);
    EXPECT_EQ(macro.Macro(), nullptr);
}

TEST_F(MacroComponentTest, StoppingWithNothingRecordedTellsTheUserAndStoresNothing) {
    ScriptedPrompter prompter({});
    TOrvMacro macro;
    Events events;
    events.Watch(macro);
    const std::string path = m_folder.Path("empty.orm");
    // Recording was never started and no session is set. The stop event still fires, the user gets
    // the message, and no file is created.
    macro.StopRecording(path);
    EXPECT_EQ(events.stopRecording, 1);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_NE(prompter.Messages()[0].find("You must press an Aidkey at the end of the macro.\r\nMacro not saved."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THROW(macro.SaveToFile(path), EOrvException) << "No active macro";
}

TEST_F(MacroComponentTest, StopRightAfterStartStoresOneNoop) {
    ASSERT_TRUE(m_host.Started()) << m_host.Report();
    auto session = Connected();
    ASSERT_TRUE(session->WaitFor("Sign On", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    // The cursor is placed before recording starts, because the NOOP added at the stop carries the
    // cursor position. Position 81 is (2 - 1) * 80 + 1.
    session->GetEditFields()->SetCursorPos(81);
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    macro.StartRecording();
    const std::string path = m_folder.Path("noop.orm");
    macro.StopRecording(path);
    // A separate macro object reads the file, so the checks see what was stored and not what the
    // recorder still holds.
    TTMMacro stored;
    stored.LoadFromFile(path);
    ASSERT_EQ(stored.Count(), 1);
    const auto& noop = static_cast<const TSendAidAction&>(stored.Items(0));
    EXPECT_EQ(noop.AidKey, "NOOP");
    EXPECT_EQ(noop.Cursor, 81) << "row 2, column 1 of 80 columns";
}

TEST_F(MacroComponentTest, AMacroWithoutActionsStopsAtOnce) {
    ASSERT_TRUE(m_host.Started()) << m_host.Report();
    auto session = Connected();
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    const std::string path = m_folder.Path("nothing.orm");
    TTMMacro().SaveToFile(path);
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    Events events;
    events.Watch(macro);
    macro.StartPlaying(path);
    // Both events have fired by the time StartPlaying returns, so no pumping is needed. An empty
    // macro still reports a start before its stop.
    EXPECT_EQ(events.startPlaying, 1);
    EXPECT_EQ(events.stopPlaying, 1);
    EXPECT_EQ(macro.State(), TMacroState::Stopped);
    EXPECT_EQ(macro.MacroName(), "");
}

TEST_F(MacroComponentTest, PlayingSetsTheRecordedCursor) {
    ASSERT_TRUE(m_host.Started()) << m_host.Report();
    auto session = Connected();
    ASSERT_TRUE(session->WaitFor("Sign On", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    TTMMacro recorded;
    // The macro holds nothing but a NOOP, so the cursor position is the one effect to look for. It
    // has to show in the edit fields and the host fields alike.
    test::AddSendAid(recorded, 81, "NOOP");
    const std::string path = m_folder.Path("cursor.orm");
    recorded.SaveToFile(path);
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    macro.StartPlaying(path);
    EXPECT_EQ(session->GetEditFields()->CursorPos(), 81);
    EXPECT_EQ(session->GetHostFields()->CursorPos(), 81);
}

TEST_F(MacroComponentTest, AutostartFromAFilePlaysOnTheMainThread) {
    ASSERT_TRUE(m_host.Started()) << m_host.Report();
    const std::string path = m_folder.Path("auto.orm");
    TTMMacro recorded;
    FillSignOn(recorded);
    recorded.SaveToFile(path);
    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(m_host.Port());
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    // Autostart name and handlers are in place before connecting, since the connection is what
    // sets off the playing.
    macro.SetAutoStartMacro(path);
    Events events;
    events.Watch(macro);
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return events.stopPlaying > 0; }));
    EXPECT_EQ(events.startPlaying, 1);
    // The counters are plain integers, which holds up as long as the events run on this thread,
    // inside ProcessPending. A start on another thread would show here.
    EXPECT_TRUE(events.playedOnMain);
    // The stop event says that the last action was sent, not that the host has answered, so the
    // new screen is waited for separately.
    EXPECT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0)) << session->GetScreenRow(1);
}

TEST_F(MacroComponentTest, AutostartAndNamesFromACompoundFileStore) {
    ASSERT_TRUE(m_host.Started()) << m_host.Report();
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(m_folder.Path("store.cfs"));
    {
        TOrvMacro writer;
        writer.SetOrvProfiles(&store);
        // The default section depends on the kind of store: "OrvMacro" in a compound file,
        // "Macros" in an XML store.
        EXPECT_EQ(writer.GetProfileSection(), "OrvMacro");
        // A name that is in no store and no file: the file's error.
        EXPECT_THROW(writer.SetMacroName(m_folder.Path("missing.orm")), EOrvException);
        // The lambda writes the sign-on macro to a file and returns its path. Loading it makes it
        // the active macro, which SaveToProfile then puts into the store.
        writer.LoadFromFile([&] {
            const std::string path = m_folder.Path("signon.orm");
            TTMMacro recorded;
            FillSignOn(recorded);
            recorded.SaveToFile(path);
            return path;
        }());
        writer.SaveToProfile("SignOn");
    }
    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(m_host.Port());
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    macro.SetOrvProfiles(&store);
    // The store has to be set before the name: "SignOn" is a name in the store, and setting it
    // loads the macro at once.
    macro.SetMacroName("SignOn");
    ASSERT_NE(macro.Macro(), nullptr);
    EXPECT_EQ(macro.Macro()->Count(), 3);
    macro.SetAutoStartMacro("SignOn");
    Events events;
    events.Watch(macro);
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return events.stopPlaying > 0; }));
    EXPECT_TRUE(events.playedOnMain);
    EXPECT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0)) << session->GetScreenRow(1);
}

TEST_F(MacroComponentTest, AnXmlStoreKeepsMacrosInItsMacrosSection) {
    const std::string path = m_folder.Path("store.xml");
    {
        TOrvProfiles store;
        store.SetFileName(path);
        TOrvMacro macro;
        macro.SetOrvProfiles(&store);
        EXPECT_EQ(macro.GetProfileSection(), "Macros");
        const std::string file = m_folder.Path("signon.orm");
        TTMMacro recorded;
        FillSignOn(recorded);
        recorded.SaveToFile(file);
        macro.LoadFromFile(file);
        macro.SaveToProfile("SignOn");
        // Saving under a profile name also renames the macro in memory.
        EXPECT_EQ(macro.Macro()->Name, "SignOn");
    }
    // The first store and its macro are gone by now. A new store on the same path shows that the
    // macro comes from the file.
    TOrvProfiles store;
    store.SetFileName(path);
    TOrvMacro macro;
    macro.SetOrvProfiles(&store);
    macro.LoadFromProfile("SignOn");
    EXPECT_EQ(macro.MacroName(), "SignOn");
    ASSERT_EQ(macro.Macro()->Count(), 3);
    EXPECT_EQ(static_cast<const TOrvPutFieldAction&>(macro.Macro()->Items(0)).Text, "joe");
    // With no store set there is nowhere to look up a profile name, and the call throws.
    TOrvMacro unbound;
    EXPECT_THROW(unbound.LoadFromProfile("SignOn"), EOrvException);
}

}  // namespace
}  // namespace orv
