// The trace component without a server: what activation does, what reaches the files and the
// event manager, the pending page text, and the records of each session notification.
#include "automation/OrvTrace.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace orv {
namespace {

using test::FileBytes;
using test::TraceFiles;
using test::TraceLines;
using Lines = std::vector<std::string>;

// Each test drives one component that writes into a scratch folder of its own, then reads the
// files back as "type:text" lines, such as "0:first" for a trText record. Deactivating or a
// disconnect closes the current file, and the next record or activation starts another. The tests
// with a session bind a fake one and raise its notifications by hand, so the expected records
// follow from the calls alone. The viewer hook is static, so a test that sets it must clear it
// again.
class OrvTraceTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        folder = std::make_unique<TestFolder>("orvtrace");
        trace = std::make_unique<TOrvTrace>();
        trace->SetDirectory(folder->Path().string());
    }
    // The component goes before the folder, because it may still hold a file in there.
    void TearDown() override {
        trace.reset();
        folder.reset();
        MainThreadTest::TearDown();
    }
    // One list of lines for each file. The comparisons below count on TraceFiles returning the
    // files in the order they were started.
    std::vector<Lines> AllFiles() const {
        std::vector<Lines> files;
        for (const auto& path : TraceFiles(folder->Path())) files.push_back(TraceLines(FileBytes(path)));
        return files;
    }

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<TOrvTrace> trace;
};

TEST_F(OrvTraceTest, DefaultsMaskHiddenFieldsAndPurge) {
    EXPECT_FALSE(trace->Active());
    EXPECT_EQ(0, trace->Port());
    EXPECT_TRUE(trace->HidePasswordFields());
    EXPECT_TRUE(trace->PurgeTraceFiles());
    EXPECT_FALSE(trace->Visible());
    EXPECT_EQ("", trace->CurrentFileName());
}

TEST_F(OrvTraceTest, AnInactiveComponentWritesNothing) {
    test::TraceMessages messages;
    EXPECT_FALSE(trace->WriteRecord("text", trText));
    trace->WriteText(trPageStart, "/page");
    trace->WriteValues(trCallEntered, "Wait", {});
    // WriteText and WriteValues give no result to check, so the empty folder and the empty message
    // list stand in for one.
    EXPECT_TRUE(std::filesystem::is_empty(folder->Path()));
    EXPECT_TRUE(messages.Seen().empty());
}

TEST_F(OrvTraceTest, ActivationFixesTheNameAndTheFirstRecordCreatesTheFile) {
    trace->SetActive(true);
    const std::string name = trace->CurrentFileName();
    ASSERT_FALSE(name.empty());
    // Cutting after the last slash leaves the folder with its slash, which the component added:
    // SetDirectory got the path without one.
    EXPECT_EQ(folder->Path().string() + "/", name.substr(0, name.rfind('/') + 1));
    EXPECT_TRUE(name.ends_with("_01.hst"));
    // Activation settles only the name. An activation that sees no record therefore leaves no file
    // on the disk.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(trace->WriteRecord("first", trText));
    EXPECT_EQ(Lines{"0:first"}, TraceLines(FileBytes(name)));
    trace->SetActive(false);
    EXPECT_EQ("", trace->CurrentFileName());
}

TEST_F(OrvTraceTest, AHostRecordReachesTheEventManagerAfterAMessageWithoutSender) {
    test::TraceMessages messages;
    trace->SetActive(true);
    trace->WriteRecord("host.example", trHost);
    trace->WriteRecord("OnConnect", trEvent);
    const auto file = FileBytes(trace->CurrentFileName());
    const auto records = SplitTraceFile(file);
    ASSERT_EQ(2u, records.size());
    // Two records give three messages: one without a sender, seen as "none", and then each record
    // with the same bytes the file holds.
    EXPECT_EQ((Lines{"none", test::Hex(records[0]), test::Hex(records[1])}), messages.Seen());
}

// The page text outlives the file it was written to. The second file opens with "2:/app/start.asp"
// although only Trace("second") was called, and that use consumes the text, so the third file
// holds its own record alone.
TEST_F(OrvTraceTest, APendingPageTextStartsTheNextFileOnce) {
    trace->SetActive(true);
    trace->WriteText(trPageStart, "/app/start.asp");
    trace->SetActive(false);
    trace->SetActive(true);
    trace->Trace("second");
    trace->SetActive(false);
    trace->SetActive(true);
    trace->Trace("third");
    trace->SetActive(false);
    EXPECT_EQ((std::vector<Lines>{{"2:/app/start.asp"}, {"2:/app/start.asp", "0:second"}, {"0:third"}}), AllFiles());
}

TEST_F(OrvTraceTest, APageEndForgetsThePendingText) {
    trace->SetActive(true);
    trace->WriteText(trPageStart, "/p");
    // Without this record the second file would begin with "2:/p", as in the test above.
    trace->TraceEx(trPageEnd, "/p");
    trace->SetActive(false);
    trace->SetActive(true);
    trace->Trace("next");
    trace->SetActive(false);
    EXPECT_EQ((std::vector<Lines>{{"2:/p", "3:/p"}, {"0:next"}}), AllFiles());
}

TEST_F(OrvTraceTest, AStreamNotAtItsStartIsNotWritten) {
    trace->SetActive(true);
    std::stringstream stream("abc");
    // Reading one character moves the position to 1, so the write is refused. The single "9:<3
    // bytes>" at the end shows that the refused call left no partial record behind.
    stream.get();
    EXPECT_FALSE(trace->WriteStream(trScreen, stream));
    stream.seekg(0);
    EXPECT_TRUE(trace->WriteStream(trScreen, stream));
    EXPECT_EQ(Lines{"9:<3 bytes>"}, TraceLines(FileBytes(trace->CurrentFileName())));
}

TEST_F(OrvTraceTest, FirstRecordsFromManyThreadsShareOneFileAndNeverInterleave) {
    trace->SetActive(true);
    trace->SetActive(false);  // no current file: the racing records start one
    trace->SetActive(true);
    trace->SetActive(false);
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    {
        // Port 0 makes the file at activation; a file closed by a disconnect is not remade
        // until a record comes, which is the race the threads run.
        auto session = TOrvComApi::Make<test::TFakeSession>();
        trace->SetOrvCom(session.get());
        trace->SetActive(true);
        // The disconnect closes the current file but leaves the component active, so the first
        // record of whichever thread comes first has to start a new one.
        session->NotifyEvent(ceSessionDisconnected);
        // Counted after the disconnect, so that a file it leaves behind is not taken for one the
        // threads made.
        const auto before = TraceFiles(folder->Path()).size();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kEach; ++i) trace->Trace(std::string(100, 'x'));
            });
        }
        // The threads use the component through the fixture, so they must all end before the
        // session is unbound and the files are read.
        for (auto& thread : threads) thread.join();
        trace->SetOrvCom(nullptr);
        const auto files = TraceFiles(folder->Path());
        ASSERT_EQ(before + 1, files.size());
        // 8 threads with 50 records each make 400. Records that ran into each other would upset
        // the lengths the file is split by, and the count would differ.
        EXPECT_EQ(static_cast<std::size_t>(kThreads * kEach), TraceLines(FileBytes(files.back())).size());
    }
}

TEST_F(OrvTraceTest, EachNotificationWritesItsRecords) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetHost("host.example");
    session->SetConnectionName("conn");
    trace->SetOrvCom(session.get());
    trace->SetActive(true);
    session->SetConnected(true);
    session->NotifyEvent(ceConnecting);
    session->NotifyEvent(ceSessionConnected);
    session->NotifyEvent(ceSessionState);
    session->NotifyEvent(ceKbdLocked);
    session->NotifyEvent(ceKbdUnLocked);
    // The second field holds the text that masking must keep out of both the screen record and the
    // input record that follows the AID.
    session->PushScreen(24, 80, {{1, 1, 10, "Password:", false}, {1, 12, 8, "secret", true, true}});
    session->SetAidString("ENTER");
    session->NotifyEvent(ceSendAid);
    session->SetLastErrMsg("refused");
    session->NotifyEvent(ceSessionConnectFail);
    // Taken before the disconnect, which closes the file and empties CurrentFileName.
    const std::string first = trace->CurrentFileName();
    session->NotifyEvent(ceDisconnecting);
    session->NotifyEvent(ceSessionDisconnected);
    EXPECT_EQ("", trace->CurrentFileName());
    const auto file = FileBytes(first);
    const Lines lines = TraceLines(file);
    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("9:<", lines[6].substr(0, 3));
    EXPECT_EQ("10:<", lines[8].substr(0, 4));
    const Lines texts{lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[7],
                      lines[9], lines[10], lines[11], lines[12], lines[13]};
    EXPECT_EQ((Lines{"11:host.example", "8:OnConnect", "8:OnSessionState, ssNoSession", "8:OnSystemLock",
                     "8:OnSystemUnlock", "8:OnScreenChange", "13:ENTER", "8:OnConnectionFail", "0:refused", "12:conn",
                     "8:OnDisconnect", "12:conn"}),
              texts);
    // Searching the raw file covers the byte records too, which TraceLines shows only by their
    // size.
    const std::string all(file.begin(), file.end());
    EXPECT_EQ(std::string::npos, all.find("secret"));
    EXPECT_NE(std::string::npos, all.find("******"));
    trace->SetOrvCom(nullptr);
}

TEST_F(OrvTraceTest, WithMaskingOffHiddenTextIsWrittenAsItStands) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    trace->SetOrvCom(session.get());
    trace->SetHidePasswordFields(false);
    trace->SetActive(true);
    session->SetConnected(true);
    session->NotifyEvent(ceSessionConnected);
    session->PushScreen(24, 80, {{1, 12, 8, "secret", true, true}});
    // The AID adds an input record to the screen record, and the search accepts the text from
    // either.
    session->NotifyEvent(ceSendAid);
    const auto file = FileBytes(trace->CurrentFileName());
    EXPECT_NE(std::string::npos, std::string(file.begin(), file.end()).find("secret")) << test::Hex(file);
    trace->SetOrvCom(nullptr);
}

TEST_F(OrvTraceTest, ASessionThatGoesUnbindsItself) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    trace->SetOrvCom(session.get());
    // Binding works both ways: the session also knows its trace, and through that link it can
    // clear the component's pointer when it is destroyed.
    EXPECT_EQ(trace.get(), dynamic_cast<TOrvTrace*>(session->OrvTrace()));
    session.reset();
    EXPECT_EQ(nullptr, trace->OrvCom());
}

TEST_F(OrvTraceTest, BindingWhileAPageRunsWritesThePageText) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetPageText("/running.asp");
    trace->SetActive(true);
    // Binding alone writes the record, since the component is already active and the session
    // already has a page text.
    trace->SetOrvCom(session.get());
    EXPECT_EQ(Lines{"2:/running.asp"}, TraceLines(FileBytes(trace->CurrentFileName())));
    trace->SetOrvCom(nullptr);
    EXPECT_EQ(nullptr, session->OrvTrace());
}

TEST_F(OrvTraceTest, TheWaitObjectsCallsAreRecords) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    trace->SetOrvCom(session.get());
    trace->SetActive(true);
    session->WaitForUnlock(0);
    const Lines lines = TraceLines(FileBytes(trace->CurrentFileName()));
    // WaitForUnlock calls WaitForScreen, so the records nest: the inner call is entered last and
    // left first. A record of type 5 adds the result to the name.
    EXPECT_EQ((Lines{"4:WaitForUnlock", "4:WaitForScreen", "5:WaitForScreen,False", "5:WaitForUnlock,False"}), lines);
    trace->SetOrvCom(nullptr);
}

TEST_F(OrvTraceTest, TheViewerHookServesShowHideAndVisible) {
    bool shown = false;
    // The hook captures a local by reference, so it has to be cleared before this test returns.
    TOrvTrace::SetViewerHook({[&](TOrvTrace&) { shown = true; }, [&](TOrvTrace&) { shown = false; },
                              [&](const TOrvTrace&) { return shown; }});
    trace->SetVisible(true);
    EXPECT_TRUE(trace->Visible());
    // Showing the viewer also activates the trace, and hiding it deactivates the trace again.
    EXPECT_TRUE(trace->Active());
    trace->SetVisible(false);
    EXPECT_FALSE(trace->Visible());
    EXPECT_FALSE(trace->Active());
    TOrvTrace::SetViewerHook({});
}

// The system's temporary folder, pointed at a scratch folder for one test.
class ScratchTempFolder {
public:
    explicit ScratchTempFolder(const std::filesystem::path& path) {
        // Copied into a string, because the pointer from getenv may not survive the setenv that
        // follows.
        if (const char* before = std::getenv("TMPDIR")) m_before = before;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScratchTempFolder() {
        if (m_before) {
            ::setenv("TMPDIR", m_before->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Empty when TMPDIR was not set at all. The destructor then unsets it, which differs from
    // setting it to an empty string.
    std::optional<std::string> m_before;
};

// A file is deleted only if a viewer was shown, the file lies in the temporary folder and purging
// is on. The last three cases each drop one of these conditions, and the file stays.
TEST_F(OrvTraceTest, AViewersFilesInTheTemporaryFolderGoWhenTheViewerOrTheProgramCloses) {
    struct Case {
        const char* name;
        bool viewer;
        bool ownFolder;  // Directory set instead of the temporary folder
        bool purge;
        bool closeViewer;  // else the component goes, as at the program's end
        bool deleted;
    };
    const Case kCases[] = {
        {"viewer closes", true, false, true, true, true},
        {"program closes", true, false, true, false, true},
        {"purging off", true, false, false, true, false},
        {"a folder of the user's", true, true, true, true, false},
        {"no viewer", false, false, true, false, false},
    };
    // These hooks do nothing, so ShowTrace and HideTrace run without a window.
    TOrvTrace::SetViewerHook({[](TOrvTrace&) {}, [](TOrvTrace&) {}, [](const TOrvTrace&) { return false; }});
    for (const Case& c : kCases) {
        TestFolder temp("orvtrace-temp");
        // Declared after the folder and so destroyed before it: TMPDIR is restored before the
        // folder it names goes away.
        const ScratchTempFolder pointed(temp.Path());
        auto viewed = std::make_unique<TOrvTrace>();
        if (c.ownFolder) viewed->SetDirectory(folder->Path().string());
        viewed->SetPurgeTraceFiles(c.purge);
        if (c.viewer) {
            viewed->ShowTrace();
        } else {
            viewed->SetActive(true);
        }
        ASSERT_TRUE(viewed->WriteRecord("screen", trText)) << c.name;
        const std::string path = viewed->CurrentFileName();
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        EXPECT_EQ((c.ownFolder ? folder->Path() : temp.Path()).string() + "/",
                  path.substr(0, path.rfind('/') + 1)) << c.name;
        if (c.closeViewer) {
            viewed->HideTrace();
            // Hiding the viewer must delete the file at once, not only when the component is
            // destroyed below.
            EXPECT_EQ(c.deleted, !std::filesystem::exists(path)) << c.name;
        }
        viewed.reset();
        EXPECT_EQ(c.deleted, !std::filesystem::exists(path)) << c.name;
        // The file kept in the fixture's folder would otherwise still be there for the cases that
        // follow.
        if (!c.deleted) std::filesystem::remove(path);
    }
    TOrvTrace::SetViewerHook({});
}

TEST_F(OrvTraceTest, AStoredActiveIsAppliedByLoaded) {
    // While loading, SetActive only stores the value. No file name is chosen until Loaded applies
    // it, when the other stored properties can be in place.
    trace->BeginLoad();
    trace->SetActive(true);
    EXPECT_EQ("", trace->CurrentFileName());
    trace->Loaded();
    EXPECT_TRUE(trace->Active());
    EXPECT_NE("", trace->CurrentFileName());
}

}  // namespace
}  // namespace orv
