// The XML virtual host over a folder of recorded screens: what the scan lists, connecting,
// navigation with its wraps, the program's own choice, start files and connection texts,
// the profile form, a file that fails to load, and AIDs from two threads at once.
#include "tests/support/TestTempPath.h"

#include "automation/xml/OrvXmlVirtual.h"

#include "automation/xml/XmlVirtualEditor.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/TelnetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::NotificationLog;

// Plays recorded screens from a small folder that is written anew for each test, and checks what
// the host shows, locks and reports. Screens arrive after Connect or SendAid, so the steps follow
// one pattern: note a notification count, act, wait for the count to grow, then look at the
// screen. Open and Press wrap that pattern. Where nothing should arrive, WaitForLoads comes first,
// so that a late screen can't slip past the check. The expected titles rest on the scan order a,
// b, C, d, which gives indexes 0 to 3.
constexpr int kXmlBoundMs = 15000;

// An OUTPUT document: a title at row 1 and an input field at row 2, column 10.
std::string Document(const std::string& title, bool unlocked) {
    // The conditional is wrapped in std::string because two plain literals can't be joined with +;
    // the rest of the chain builds on that string.
    return "<ORVANE><status><direction>OUTPUT</direction><transaction>-0001</transaction>"
           "<cursor_pos>90</cursor_pos><session>LU-LU</session><state>" +
           std::string(unlocked ? "UNLOCKED" : "LOCKED") +
           "</state></status><screen><rows>24</rows><cols>80</cols><type>3270</type><fields>"
           "<field name=\"R01C02\"><attr byte=\"60\" display=\"y\" prot=\"y\" numeric=\"n\" intense=\"n\" mdt=\"n\"/>"
           "<value maxlen=\"76\">" +
           title +
           "</value></field>"
           "<field name=\"R02C10\"><attr byte=\"C1\" display=\"y\" prot=\"n\" numeric=\"n\" intense=\"n\" mdt=\"n\"/>"
           "<value maxlen=\"8\"></value></field></fields></screen></ORVANE>";
}

// Makes the folders on the way, so writing "more.xml/d.xml" also creates the folder "more.xml".
// The stream is a temporary that closes at the end of its statement, so the file is complete when
// Write returns.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Three screens, a folder "more.xml" the scan enters, a folder "other" it does not, a hidden
// file, a text file and a link to a folder.
class XmlVirtualTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        dir = TestTempPath("xmlvirtual", "screens");
        // An earlier run that broke off may have left its files behind, and
        // create_directory_symlink below throws when the link already exists.
        fs::remove_all(dir);
        Write(dir + "/b.xml", Document("SCREEN B", false));
        Write(dir + "/a.xml", Document("SCREEN A", true));
        // The capital C is deliberate input: it tells an order that ignores case from a byte
        // order, and lets tests ask for "c.xml" in another case.
        Write(dir + "/C.xml", Document("SCREEN C", true));
        Write(dir + "/more.xml/d.xml", Document("SCREEN D", true));
        Write(dir + "/other/x.xml", Document("SCREEN X", true));
        Write(dir + "/.hidden.xml", Document("SCREEN H", true));
        Write(dir + "/notes.txt", "not a screen");
        // The link's own name ends in .xml and its target holds x.xml, so a scan that followed
        // links would list one file too many.
        fs::create_directory_symlink(dir + "/other", dir + "/link.xml");
        host = TOrvComApi::Make<TOrvXmlVirtual>();
        log = std::make_unique<NotificationLog>(*host, false);
    }
    void TearDown() override {
        // The log was built on *host, so it goes before the host does.
        log.reset();
        host.reset();
        fs::remove_all(dir);
        MainThreadTest::TearDown();
    }

    // Connects with the start file and waits for its screen.
    void Open(const std::string& start) {
        // Takes a full path, from which the host also gets its base directory; tests using Open
        // need no SetBaseDirectory.
        host->SetStartFilename(start);
        host->Connect();
        ASSERT_TRUE(log->WaitFor(ceSessionConnected));
        ASSERT_TRUE(log->WaitFor(ceScreenChanged));
        ASSERT_TRUE(host->WaitForUnlock(kXmlBoundMs));
    }
    // Sends the AID and waits for the screen it brings and, for an UNLOCKED one, the unlock
    // that follows it, so that no notification of this screen is left for the next AID.
    std::string Press(const std::string& aid, bool unlocks = true) {
        // Both counts are read before the AID goes out. A quick screen could otherwise be counted
        // already, and the wait for before + 1 would then need a second screen that never comes.
        const int before = log->Count(ceScreenChanged);
        const int unlocked = log->Count(ceKbdUnLocked);
        EXPECT_TRUE(host->SendAid(aid));
        EXPECT_TRUE(log->WaitFor(ceScreenChanged, before + 1)) << aid;
        // A screen recorded LOCKED brings no unlock, so waiting for one would only run into the
        // time limit. Callers pass false for screen B.
        if (unlocks) {
            EXPECT_TRUE(log->WaitFor(ceKbdUnLocked, unlocked + 1)) << aid;
        }
        return Title();
    }
    // The title field starts in column 2, which is index 1 of the row text, and "SCREEN A" has 8
    // characters.
    std::string Title() { return host->GetRowText(1, false, false).substr(1, 8); }

    std::string dir;
    std::unique_ptr<TOrvXmlVirtual> host;
    // Counts run on from SetUp over the whole test, reconnects included, so a wait for a further
    // notification has to be relative to a count taken earlier.
    std::unique_ptr<NotificationLog> log;
};

TEST_F(XmlVirtualTest, TheScanListsXmlFilesAndEntersXmlFoldersOnly) {
    // The trailing backslash must be taken as a separator: the paths expected below have a single
    // "/" in that place.
    host->SetBaseDirectory(dir + "\\");
    host->RefreshFileList();
    EXPECT_EQ((std::vector<std::string>{dir + "/a.xml", dir + "/b.xml", dir + "/C.xml", dir + "/more.xml/d.xml"}),
              host->FileList());
    // A folder that doesn't exist gives an empty list without an exception, and the names from the
    // scan before are dropped.
    host->SetBaseDirectory(dir + "/missing");
    host->RefreshFileList();
    EXPECT_TRUE(host->FileList().empty());
}

TEST_F(XmlVirtualTest, ConnectShowsTheStartFileUnlocked) {
    EXPECT_EQ(-1, host->CurrentIndex());
    Open(dir + "/a.xml");
    // Locked from the grant until the screen frees the keyboard.
    EXPECT_EQ((std::vector<int>{ceSessionConnected, ceKbdLocked, ceScreenChanged, ceSessionState, ceKbdUnLocked}),
              log->Codes());
    EXPECT_FALSE(host->GetIsLocked());
    EXPECT_TRUE(host->Active());
    EXPECT_EQ("SCREEN A", Title());
    EXPECT_EQ("a.xml", host->CurrentScreen());
    EXPECT_EQ(0, host->CurrentIndex());
    EXPECT_EQ(dir + "/", host->BaseDirectory());
}

TEST_F(XmlVirtualTest, AStartFileTheScanDoesNotListRefusesTheConnection) {
    // All but the first exist on disk, so this shows that the scan's list decides, not whether the
    // file could be opened: one lies in a folder without .xml, one is hidden, one has another
    // extension.
    for (const char* start : {"missing.xml", "other/x.xml", ".hidden.xml", "notes.txt"}) {
        // A new host and log for each name keep the zero count of ceSessionConnected about this
        // name alone.
        auto other = TOrvComApi::Make<TOrvXmlVirtual>();
        NotificationLog otherLog(*other, false);
        other->SetBaseDirectory(dir);
        other->SetStartFilename(start);
        other->Connect();
        ASSERT_TRUE(otherLog.WaitFor(ceSessionConnectFail)) << start;
        EXPECT_EQ(0, otherLog.Count(ceSessionConnected)) << start;
        EXPECT_FALSE(other->IsConnected()) << start;
        EXPECT_EQ("The connection could not be established.", other->LastErrMsg()) << start;
    }
}

TEST_F(XmlVirtualTest, PageKeysMoveAndWrapAndOtherKeysShowTheScreenAgain) {
    Open(dir + "/a.xml");
    struct Step {
        const char* aid;
        const char* title;
    };
    // The steps build on each other, so inserting one shifts the titles after it. From index 0,
    // PF07 wraps to 3 and PgDown back to 0; then 1, 2, 3, 2, 1, and PF3 stays at 1. Key names
    // count in either case, and PF keys with or without the leading zero.
    const Step kSteps[] = {
        {"PF07", "SCREEN D"},    // the first back to the last
        {"PgDown", "SCREEN A"},  // the last on to the first
        {"PF08", "SCREEN B"}, {"pgdown", "SCREEN C"}, {"PF8", "SCREEN D"}, {"PF7", "SCREEN C"},
        {"PGUP", "SCREEN B"}, {"PF3", "SCREEN B"},
    };
    for (const Step& step : kSteps) {
        // Screen B is recorded LOCKED: the AID's lock stays.
        const bool locked = std::string(step.title) == "SCREEN B";
        EXPECT_EQ(step.title, Press(step.aid, !locked)) << step.aid;
        EXPECT_EQ(locked, host->GetIsLocked()) << step.aid;
    }
    // Screen B left the keyboard locked, yet the AID is accepted. Reaching C, index 2, also shows
    // that PF3 did not move the position.
    EXPECT_EQ("SCREEN C", Press("PgDown"));
}

TEST_F(XmlVirtualTest, EnterShowsAFreshCopyWithTypedFieldsLost) {
    Open(dir + "/a.xml");
    ASSERT_TRUE(host->WaitForUnlock(kXmlBoundMs));
    host->SendKeys("TYPED");
    // The only unprotected field is the one at row 2, so it is the first edit field. It is 8 wide,
    // hence the comparison of just the 5 typed characters.
    EXPECT_EQ("TYPED", host->GetEditFields()->Snapshot().at(0)->GetData().substr(0, 5));
    EXPECT_EQ("SCREEN A", Press("ENTER"));
    EXPECT_EQ(std::string::npos, host->GetRowText(2, false, false).find("TYPED"));
    EXPECT_FALSE(host->GetEditFields()->Snapshot().at(0)->GetModified());
}

TEST_F(XmlVirtualTest, TheProgramChoosesTheNextScreen) {
    Open(dir + "/a.xml");
    struct Case {
        const char* asked;
        const char* title;
    };
    // By the name without folder or case, from the first folder on.
    const Case kCases[] = {{"A.XML", "SCREEN A"}, {"D.XML", "SCREEN D"}, {"/else/where/c.xml", "SCREEN C"}};
    for (const Case& c : kCases) {
        // With a handler set, its LoadScreen replaces the host's own step: PgDown on screen A
        // would bring B, but the first case gets A again. The lambda refers to c, so it must be
        // replaced before an AID is sent outside this round.
        host->OnNewScreen = [&](TOrvComApi&) { host->LoadScreen(c.asked); };
        EXPECT_EQ(c.title, Press("PgDown")) << c.asked;
    }
    // A handler that chooses nothing leaves the screen, locked.
    host->OnNewScreen = [](TOrvComApi&) {};
    const int screens = log->Count(ceScreenChanged);
    // A name the list doesn't hold is passed over, with no exception and no screen.
    host->LoadScreen("none.xml");
    EXPECT_TRUE(host->SendAid("ENTER"));
    // Only once the loads are through does an unchanged screen count mean that none was coming.
    EXPECT_TRUE(host->WaitForLoads(kXmlBoundMs));
    EXPECT_EQ(screens, log->Count(ceScreenChanged));
    EXPECT_TRUE(host->GetIsLocked());
    EXPECT_EQ("C.xml", host->CurrentScreen());
}

TEST_F(XmlVirtualTest, ABareStartFileCountsFromTheBaseDirectory) {
    host->SetBaseDirectory(dir);
    host->SetActive(false);
    EXPECT_FALSE(host->IsConnected());
    // The bare name is looked up without regard to case and finds C.xml, at index 2 after a.xml
    // and b.xml.
    host->SetStartFilename("c.XML");
    host->SetActive(true);
    ASSERT_TRUE(log->WaitFor(ceScreenChanged));
    EXPECT_EQ("SCREEN C", Title());
    EXPECT_EQ(2, host->CurrentIndex());
    host->SetActive(false);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_EQ(-1, host->CurrentIndex());
}

TEST_F(XmlVirtualTest, StartFilenamesAndConnectionStrings) {
    struct Case {
        const char* text;
        bool connectionString;
        const char* startFilename;
        const char* baseDirectory;
        const char* startName;
    };
    // An absolute path, whether it begins with a slash, a backslash or a drive, is split after its
    // last separator into base directory and start name. A relative one stays whole as the start
    // name under "./", as "sub/logon.xml" shows. In a connection string the Address key counts in
    // any case and position, and a text without keys is the start file itself. None of these files
    // need exist.
    const Case kCases[] = {
        {"/x/a.xml", false, "/x/a.xml", "/x/", "a.xml"},
        {"\\x\\a.xml", false, "\\x\\a.xml", "\\x\\", "a.xml"},
        {"C:\\screens\\logon.xml", false, "C:\\screens\\logon.xml", "C:\\screens\\", "logon.xml"},
        {"logon.xml", false, "logon.xml", "./", "logon.xml"},
        {"sub/logon.xml", false, "sub/logon.xml", "./", "sub/logon.xml"},
        {"Address=/x/a.xml;Other=1", true, "/x/a.xml", "/x/", "a.xml"},
        {"Other=1;address=/y/b.xml", true, "/y/b.xml", "/y/", "b.xml"},
        {"/z/c.xml", true, "/z/c.xml", "/z/", "c.xml"},
    };
    for (const Case& c : kCases) {
        // A used host would carry the base directory of the case before into the relative names.
        auto fresh = TOrvComApi::Make<TOrvXmlVirtual>();
        if (c.connectionString) {
            fresh->SetConnectionString(c.text);
        } else {
            fresh->SetStartFilename(c.text);
        }
        EXPECT_EQ(c.startFilename, fresh->StartFilename()) << c.text;
        // Whichever setter was used, the connection string reads back as the plain file name,
        // without "Address=" or the other keys.
        EXPECT_EQ(c.startFilename, fresh->GetConnectionString()) << c.text;
        EXPECT_EQ(c.baseDirectory, fresh->BaseDirectory()) << c.text;
        EXPECT_EQ(c.startName, fresh->StartName()) << c.text;
    }
}

TEST_F(XmlVirtualTest, TheSessionTypeIsXmlVirtualUntilAScreenIsShown) {
    EXPECT_EQ("XMLVirtual", host->GetSessionType());
    Open(dir + "/a.xml");
    EXPECT_EQ("TN3270", host->GetSessionType());
    host->Disconnect();
    // The type falls back with the end of the session, so the test waits for that notification
    // before it asks again.
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_EQ("XMLVirtual", host->GetSessionType());
}

TEST_F(XmlVirtualTest, TheProfileKeepsTypeAndStartFile) {
    host->SetStartFilename(dir + "/b.xml");
    const std::string text = host->GetXml();
    EXPECT_NE(std::string::npos, text.find("Type=\"XMLVirtual\"")) << text;
    EXPECT_NE(std::string::npos, text.find("Address=\"" + dir + "/b.xml\"")) << text;
    auto back = TOrvComApi::Make<TOrvXmlVirtual>();
    // The client's SetXml takes screen documents; the connection's is the session's.
    back->TOrvComApi::SetXml(text);
    EXPECT_EQ(dir + "/b.xml", back->StartFilename());
    EXPECT_EQ(dir + "/", back->BaseDirectory());

    // Through a profile store, under its own type.
    TOrvProfiles store;
    store.SetFileName(dir + "/profiles.ors");
    host->SetOrvProfiles(&store);
    host->SaveProfile("Demo screens");
    store.Save();
    // The two stores share nothing but the file, so what the loaded host gets must have gone
    // through profiles.ors.
    TOrvProfiles again;
    again.SetFileName(dir + "/profiles.ors");
    auto loaded = TOrvComApi::Make<TOrvXmlVirtual>();
    loaded->SetOrvProfiles(&again);
    loaded->LoadProfile("Demo screens", {});
    EXPECT_EQ(dir + "/b.xml", loaded->StartFilename());
}

TEST_F(XmlVirtualTest, AFileThatFailsToLoadLeavesScreenAndKeyboard) {
    // Cut off inside the screen element, so it can't be parsed. It is written before Open so that
    // a scan can find it; an unlisted name would be passed over like "none.xml" and no load would
    // fail.
    Write(dir + "/broken.xml", "<ORVANE><screen><rows>24</rows>");
    Open(dir + "/a.xml");
    ASSERT_TRUE(host->WaitForUnlock(kXmlBoundMs));
    const int screens = log->Count(ceScreenChanged);
    host->LoadScreen("broken.xml");
    ASSERT_TRUE(host->WaitForLoads(kXmlBoundMs));
    EXPECT_EQ(screens, log->Count(ceScreenChanged));
    EXPECT_EQ("SCREEN A", Title());
    EXPECT_EQ("a.xml", host->CurrentScreen());
    // No AID was sent here, so the keyboard was free before the load and has to stay free.
    EXPECT_FALSE(host->GetIsLocked());
}

TEST_F(XmlVirtualTest, TheEditorIsTheOneTheProgramInstalled) {
    // Holds only while no editor is installed. The installed form is shared by the whole process,
    // so a test that sets one must clear it again.
    EXPECT_THROW(host->ShowEditor(nullptr), EOrvException);
    TOrvXmlVirtual* shown = nullptr;
    SetXmlVirtualEditorForm([&](TOrvXmlVirtual& edited, void*) { shown = &edited; });
    host->ShowEditor(nullptr);
    // The lambda refers to the local variable shown and must not outlive this test.
    SetXmlVirtualEditorForm({});
    EXPECT_EQ(host.get(), shown);
}

TEST_F(XmlVirtualTest, QuickAidsFromTwoThreadsEndOnTheScreenTheyCountTo) {
    Open(dir + "/a.xml");
    constexpr int kEach = 20;
    const int before = log->Count(ceScreenChanged);
    std::thread other([&] {
        for (int i = 0; i < kEach; ++i) host->SendAid("PgDown");
    });
    for (int i = 0; i < kEach; ++i) {
        // Reading a row between AIDs makes the main thread look at the screen while loads started
        // by both threads replace it.
        host->SendAid("PgDown");
        (void)host->GetRowText(1, false, false);
    }
    // Joined first, since WaitForLoads could otherwise return before the other thread has sent its
    // last AID.
    other.join();
    ASSERT_TRUE(host->WaitForLoads(kXmlBoundMs));
    // Each of the 40 AIDs must bring its own screen; if loads were merged, the count would stay
    // short even with the right final index.
    ASSERT_TRUE(log->WaitFor(ceScreenChanged, before + 2 * kEach))
        << log->Count(ceScreenChanged) - before << " screens, at index " << host->CurrentIndex();
    // Forty steps over four screens end where they began.
    EXPECT_EQ(0, host->CurrentIndex());
    EXPECT_EQ("SCREEN A", Title());
}

TEST_F(XmlVirtualTest, ASessionGoesWhileScreensAreLoading) {
    Open(dir + "/a.xml");
    // Nothing waits between these AIDs, so loads can still be under way when the host goes. The
    // test passes by ending without a crash or a hang; TearDown then finds both pointers empty.
    for (int i = 0; i < 10; ++i) host->SendAid("PgDown");
    log.reset();
    host.reset();
}

// A program that reconnects at once, as after its connection editor's Ok: the wait sees the
// new connection, never the grant of the one just ended, and the play starts again.
TEST_F(XmlVirtualTest, ConnectingAgainRightAfterADisconnectPlaysFromTheStartFile) {
    struct Case {
        const char* start;  // empty: the same start file again
        const char* title;
        const char* afterPageDown;
    };
    const Case kCases[] = {{"", "SCREEN A", "SCREEN B"}, {"C.xml", "SCREEN C", "SCREEN D"}};
    Open(dir + "/a.xml");
    for (const Case& c : kCases) {
        // Moves away from the start file first, so that the title checked after reconnecting can't
        // simply be the screen left over. Both rounds start on A, the second because the first
        // ends with PgUp back to it.
        EXPECT_EQ("SCREEN B", Press("PF8", false)) << c.start;
        // Set while still connected; it takes effect with the connection made below.
        if (*c.start != '\0') host->SetConnectionString(dir + "/" + c.start);
        // Taken before Disconnect, so the waits below can't be met by screens or unlocks of the
        // connection being ended.
        const int screens = log->Count(ceScreenChanged);
        const int unlocks = log->Count(ceKbdUnLocked);
        host->Disconnect();
        ASSERT_TRUE(host->ConnectAndWait(kXmlBoundMs)) << c.start << ": [" << host->LastErrMsg() << "]";
        ASSERT_TRUE(log->WaitFor(ceScreenChanged, screens + 1)) << c.start;
        ASSERT_TRUE(log->WaitFor(ceKbdUnLocked, unlocks + 1)) << c.start;
        EXPECT_TRUE(host->IsConnected()) << c.start;
        EXPECT_EQ(c.title, Title()) << c.start;
        EXPECT_EQ(c.afterPageDown, Press("PgDown", std::string(c.afterPageDown) != "SCREEN B")) << c.start;
        EXPECT_EQ(c.title, Press("PgUp")) << c.start;
    }
}

}  // namespace
}  // namespace orv
