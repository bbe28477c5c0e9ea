// A 3270 session traced against the demo host: sign-on, screens, disconnect and a
// reconnect, as the trace files record them.
#include "automation/OrvTrace.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <map>
#include <thread>

namespace orv {
namespace {

using test::FileBytes;
using test::TraceFiles;
using Lines = std::vector<std::string>;

constexpr int kTraceWaitMs = 20000;

struct SignOn {
    Lines order;                          // the records whose order is fixed, as "type:text"
    std::vector<std::int64_t> threads;    // the thread that wrote each of them
    std::vector<std::string> inputs;      // the bytes of each input record
    int callsEntered = 0;
    int callsLeft = 0;
};

// The records of one file: the fixed-order ones, the inputs, and the wait object's calls.
SignOn Read(const std::vector<std::uint8_t>& file) {
    SignOn read;
    for (const auto bytes : SplitTraceFile(file)) {
        const TraceRecord record = ReadTraceRecord(bytes);
        const std::string text = record.text;
        const std::size_t before = read.order.size();
        switch (record.head.recordType) {
        case trCallEntered: ++read.callsEntered; break;
        case trCallLeft: ++read.callsLeft; break;
        case trScreen: read.order.push_back("9"); break;
        case trInput:
            read.order.push_back("10");
            read.inputs.emplace_back(record.bytes.begin(), record.bytes.end());
            break;
        case trEvent:
            if (text == "OnConnect" || text == "OnScreenChange" || text == "OnDisconnect") {
                read.order.push_back("8:" + text);
            }
            break;
        case trHost: read.order.push_back("11"); break;
        case trConnectionName: read.order.push_back("12"); break;
        case trAid: read.order.push_back("13:" + text); break;
        default: break;
        }
        if (read.order.size() > before) read.threads.push_back(record.head.threadId);
    }
    return read;
}

class TracedDemoTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        host = std::make_unique<FakeHost>(FakeHostScript::Demo("3270"));
        ASSERT_TRUE(host->Started()) << host->Report();
        folder = std::make_unique<TestFolder>("traceddemo");
        session = TOrvComApi::Make<TOrv3270E>();
        session->SetHost("127.0.0.1");
        session->SetPort(host->Port());
        trace = std::make_unique<TOrvTrace>();
        trace->SetDirectory(folder->Path().string());
        trace->SetOrvCom(session.get());
    }
    void TearDown() override {
        trace.reset();
        session.reset();
        folder.reset();
        if (host) {
            EXPECT_TRUE(host->Finish()) << host->Report();
        }
        host.reset();
        MainThreadTest::TearDown();
    }

    // Connects, signs on, takes option 1 and disconnects.
    void RunSignOn() {
        ASSERT_TRUE(session->ConnectAndWait(kTraceWaitMs)) << session->LastErrMsg();
        // The host clears the screen before it writes the sign-on.
        ASSERT_TRUE(session->WaitFor("User ID", kTraceWaitMs, false, 0)) << Screen();
        ASSERT_TRUE(session->Wait(kTraceWaitMs));
        ASSERT_TRUE(session->Sync().SendKeys("joe{TAB}demo{ENTER}"));
        ASSERT_TRUE(session->Wait(kTraceWaitMs));
        ASSERT_TRUE(session->WaitFor("Main Menu", kTraceWaitMs, false, 0)) << Screen();
        // The reader may still be writing the menu's records; the disconnect's come after.
        ASSERT_TRUE(AwaitScreenRecord("Main Menu"));
        session->Disconnect();
        // Not a wait of the session's wait object: its call records would start a new file.
        for (int i = 0; i < kTraceWaitMs / 10 && session->IsConnected(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(session->IsConnected());
    }

    // Until a screen record of the current file holds text.
    bool AwaitScreenRecord(const std::string& text) {
        for (int i = 0; i < kTraceWaitMs / 10; ++i) {
            const auto file = FileBytes(trace->CurrentFileName());
            for (const auto bytes : SplitTraceFile(file)) {
                const TraceRecord record = ReadTraceRecord(bytes);
                const std::string value(record.bytes.begin(), record.bytes.end());
                if (record.head.recordType == trScreen && value.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string Screen() {
        std::string rows;
        for (int row = 1; row <= session->GetRows(); ++row) rows += session->GetScreenRow(row) + "\n";
        return rows;
    }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<TOrv3270E> session;
    std::unique_ptr<TOrvTrace> trace;
};

TEST_F(TracedDemoTest, ASignOnIsOneFileInTheOrderOfWhatHappened) {
    trace->SetActive(true);
    RunSignOn();
    EXPECT_EQ("", trace->CurrentFileName());  // closed by the disconnect
    const auto files = TraceFiles(folder->Path());
    ASSERT_EQ(1u, files.size());
    const SignOn read = Read(FileBytes(files[0]));

    ASSERT_GE(read.order.size(), 9u);
    EXPECT_EQ((Lines{"11", "8:OnConnect"}), Lines(read.order.begin(), read.order.begin() + 2));
    EXPECT_EQ((Lines{"12", "8:OnDisconnect", "12"}), Lines(read.order.end() - 3, read.order.end()));
    // A screen's event and list come from the reader while the caller writes its AID and input,
    // so the pairs are in order within each thread, and the two threads' records may mix.
    std::map<std::int64_t, Lines> byThread;
    for (std::size_t i = 2; i + 3 < read.order.size(); ++i) {
        byThread[read.threads[i]].push_back(read.order[i]);
    }
    int screens = 0;
    Lines aids;
    for (const auto& [thread, middle] : byThread) {
        ASSERT_EQ(0u, middle.size() % 2) << ::testing::PrintToString(read.order);
        for (auto it = middle.begin(); it != middle.end(); it += 2) {
            const Lines pair(it, it + 2);
            if (pair == Lines{"8:OnScreenChange", "9"}) {
                ++screens;
            } else {
                ASSERT_EQ("10", pair[1]) << pair[0];
                aids.push_back(pair[0]);
            }
        }
    }
    EXPECT_GE(screens, 2);
    EXPECT_EQ(Lines{"13:ENTER"}, aids);
    ASSERT_EQ(1u, read.inputs.size());
    EXPECT_EQ(std::string::npos, read.inputs[0].find("demo"));
    EXPECT_NE(std::string::npos, read.inputs[0].find("****"));
    EXPECT_GT(read.callsEntered, 0);
    EXPECT_EQ(read.callsEntered, read.callsLeft);
}

TEST_F(TracedDemoTest, WithMaskingOffThePasswordIsWrittenAsTyped) {
    trace->SetHidePasswordFields(false);
    trace->SetActive(true);
    RunSignOn();
    const auto files = TraceFiles(folder->Path());
    ASSERT_EQ(1u, files.size());
    const SignOn read = Read(FileBytes(files[0]));
    ASSERT_EQ(1u, read.inputs.size());
    EXPECT_NE(std::string::npos, read.inputs[0].find("demo"));
}

TEST_F(TracedDemoTest, AReconnectStartsASecondFile) {
    trace->SetActive(true);
    RunSignOn();
    RunSignOn();
    const auto files = TraceFiles(folder->Path());
    ASSERT_EQ(2u, files.size());
    for (const auto& file : files) {
        const SignOn read = Read(FileBytes(file));
        ASSERT_FALSE(read.order.empty());
        EXPECT_EQ("11", read.order.front());
        EXPECT_EQ("12", read.order.back());
    }
}

}  // namespace
}  // namespace orv
