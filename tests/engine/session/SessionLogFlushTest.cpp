// The lines a session writes while its reader handles a block of received data wait in
// memory and reach the files at the end of the block, or sooner at a disconnect, a close
// or an error; a line the level drops is never made.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvTelnet.h"
#include "engine/stream/OrvDisplay.h"
#include "engine/stream/OrvStream.h"
#include "engine/telnet/ISocketReaderHost.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv {
namespace {

using test::B;
using test::Bytes;

constexpr const char* kFlushBinary = "FF FB 00 FF FD 00 FF FB 19 FF FD 19";

// A stream that hands the first byte of every record to the test's probe, inside the
// session's handling of the block.
class ProbeStream final : public TOrvStream {
public:
    ProbeStream() : TOrvStream(24, 80, 0) { SetDisplay(TOrvdisplay::Create<TOrvdisplay>(24, 80)); }

    RecordStatus ProcessData() override {
        if (probe && !RecvData().empty()) probe(RecvData()[0]);
        return TOrvStream::ProcessData();
    }
    void EraseUnprotected(int, int) override {}
    void SendInput() override {}
    void ResetMDT() override {}

    std::function<void(std::uint8_t)> probe;
};

class TProbeTelnet final : public TOrvTelnet {
public:
    using TOrvTelnet::TOrvTelnet;
    ~TProbeTelnet() override { ShutDown(); }

    void LoadCodePage() override {
        if (!HasReader()) SetStream(std::make_unique<ProbeStream>());
        TOrvTelnet::LoadCodePage();
    }
    bool SendAid(const std::string&) override { return true; }
    std::string GetRowText(int, bool, bool) override { return {}; }

    ProbeStream& Probe() const { return dynamic_cast<ProbeStream&>(*Stream()); }
    // One block as the socket reader hands it on.
    bool Block(const Bytes& block) {
        const std::atomic<bool> stop{false};
        return static_cast<IConnectionRunnerHost&>(*this).FeedBlock(block, stop);
    }
};

class SessionLogFlushTest : public MainThreadTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        m_folder = test::TestFolder(GetParam() ? "own" : "process");
        std::filesystem::remove_all(m_folder);
        m_logs = std::make_unique<test::ProcessLogScope>(m_folder);
        session = TOrvComApi::Make<TProbeTelnet>();
        // The session's own files, or the process files it writes to without them.
        if (GetParam()) {
            session->SetDebugLevel(kLogErrors);
        } else {
            SetLogLevel(kLogErrors);
        }
        session->NewData(B(kFlushBinary));
    }
    void TearDown() override {
        session.reset();
        m_logs.reset();
        std::filesystem::remove_all(m_folder);
        MainThreadTest::TearDown();
    }
    std::string Logs() const { return test::ReadLogs(m_folder, ".LOG"); }

    std::unique_ptr<TProbeTelnet> session;

private:
    std::string m_folder;
    std::unique_ptr<test::ProcessLogScope> m_logs;
};

TEST_P(SessionLogFlushTest, ALineOfTheBlockReachesTheFileAtEachFlushPoint) {
    struct Case {
        const char* name;
        std::function<void(TProbeTelnet&)> action;  // run in the block after the line
        bool inFileWithinBlock;
    };
    const Case kCases[] = {
        {"end of block only", [](TProbeTelnet&) {}, false},
        {"disconnect", [](TProbeTelnet& s) { s.Disconnect(); }, true},
        {"close", [](TProbeTelnet& s) { s.Close(); }, true},
        {"error", [](TProbeTelnet&) { throw std::runtime_error("probe failed"); }, true},
    };
    int round = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string line = "held line " + std::to_string(++round);
        std::string beforeAction, withinBlock;
        session->Probe().probe = [&](std::uint8_t order) {
            if (order == 0x41) {
                session->WriteLog(kLogErrors, line);
                beforeAction = Logs();
                c.action(*session);
            } else {
                withinBlock = Logs();
            }
        };
        session->Block(B("41 FF EF 42 FF EF"));
        session->Probe().probe = {};
        EXPECT_EQ(std::string::npos, beforeAction.find(line)) << "written at once inside the block";
        EXPECT_EQ(c.inFileWithinBlock, withinBlock.find(line) != std::string::npos);
        EXPECT_NE(std::string::npos, Logs().find(line)) << "not written at the end of the block";
    }
    EXPECT_NE(std::string::npos, Logs().find("Exception in TOrvTelnet.NewData. ERROR: probe failed"));
}

// Outside a block nothing waits: a caller finds its line in the file when the call returns.
TEST_P(SessionLogFlushTest, ALineOutsideABlockIsWrittenAtOnce) {
    session->WriteLog(kLogErrors, "caller line");
    EXPECT_NE(std::string::npos, Logs().find("caller line"));
}

// Lines of the block and a line another thread writes meanwhile keep their order.
TEST_P(SessionLogFlushTest, ALineFromOutsideTheBlockFollowsTheLinesHeldBeforeIt) {
    session->Probe().probe = [&](std::uint8_t) {
        session->WriteLog(kLogErrors, "reader first");
        std::thread([&] { session->WriteLog(kLogErrors, "caller second"); }).join();
        session->WriteLog(kLogErrors, "reader third");
    };
    session->Block(B("41 FF EF"));
    const std::string text = Logs();
    const auto first = text.find("reader first"), second = text.find("caller second"), third = text.find("reader third");
    ASSERT_NE(std::string::npos, third);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

INSTANTIATE_TEST_SUITE_P(Files, SessionLogFlushTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OwnFiles" : "ProcessFiles");
                         });

// At level 0 the screen-lock tracing and the dump of a received block make no file.
TEST(SessionLogLevel, NothingIsWrittenBelowTheLevel) {
    const std::string folder = test::TestFolder("off");
    std::filesystem::remove_all(folder);
    {
        test::ProcessLogScope logs(folder);
        SetLogLevel(0);
        const auto session = TOrvComApi::Make<TProbeTelnet>();
        EXPECT_FALSE(session->LogOn(kLogErrors));
        session->LockScreen();
        session->UnLockScreen();
        session->Block(B("41 FF EF"));
        SetLogLevel(kLogErrors);
        EXPECT_TRUE(session->LogOn(kLogErrors));
        EXPECT_FALSE(session->LogOn(kLogDumps));
    }
    EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(folder), {}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orv
