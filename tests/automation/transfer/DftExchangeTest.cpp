// The DFT exchange on its own: fed structured fields with no component and no session, it
// reports each step of the transfer to its host and leaves the run as the component reads it.
#include "automation/transfer/DftExchange.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/automation/transfer/DftRequests.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

constexpr std::size_t kExchangeReplySize = 16384 + 21;  // the data stream's reply buffer

class RecordingHost final : public ITransferHost {
public:
    TOrvComApi* TransferSession() const override { return nullptr; }
    void HostRequested() override {}
    void SendingOwnAid() override { calls += "aid "; }
    void DataTransferOpened() override { calls += "opened "; }
    void TransferRunning(bool isCut) override { calls += isCut ? "running-cut " : "running "; }
    void TransferProgressed() override { calls += "progress "; }
    void TransferFinished(const std::string& message) override { calls += "finished(" + message + ") "; }
    void TransferAborted() override { calls += "aborted "; }
    void AbortTransfer() override { calls += "abort "; }
    void LogTransferFault(const std::string&) override { calls += "fault "; }

    std::string calls;
};

class DftExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_run.state = stAwaitAck;
        m_run.stream = &m_stream;
    }

    std::string Feed(const Bytes& sf) {
        Bytes reply(kExchangeReplySize);
        int length = static_cast<int>(sf.size());
        m_exchange.Handle(sf, length, reply);
        return test::Hex(std::span<const std::uint8_t>(reply).first(static_cast<std::size_t>(length)));
    }

    TransferSettings m_settings;
    TransferRun m_run;
    RecordingHost m_host;
    DftExchange m_exchange{m_settings, m_run, m_host};
    std::stringstream m_stream{std::ios::in | std::ios::out | std::ios::binary};
};

// Each open tells the host; only the data file starts the transfer and counts as taken.
TEST_F(DftExchangeTest, OpenReportsToHostByFile) {
    struct Case {
        const char* file;
        const char* calls;
        bool taken;
    };
    for (const Case& c : {Case{"FT:DATA", "opened running ", true}, Case{"FT:MSG ", "opened ", false}}) {
        SCOPED_TRACE(c.file);
        m_host.calls.clear();
        m_run.taken = false;
        m_exchange.ForgetOpen();
        EXPECT_EQ("88 00 05 D0 00 09", Feed(test::OpenSf(c.file)));
        EXPECT_EQ(c.calls, m_host.calls);
        EXPECT_EQ(c.taken, m_run.taken);
    }
}

// Data written through the run's stream, and the host's message file ends the transfer.
TEST_F(DftExchangeTest, ReceiveWritesRunStreamAndFinishesOnMessage) {
    m_settings.Ascii = false;
    Feed(test::OpenSf("FT:DATA"));
    Feed(test::DataSf(Bytes{'a', 'b', 'c'}));
    EXPECT_EQ("abc", m_stream.str());
    EXPECT_EQ(3, m_run.bytes.load());
    Feed(test::Sf(0x4112, {}));
    Feed(test::OpenSf("FT:MSG "));
    const std::string message = "TRANS14 Host file not found$";
    Feed(test::DataSf(Bytes(message.begin(), message.end())));
    EXPECT_EQ("opened running progress opened finished(TRANS14 Host file not found) ", m_host.calls);
}

// A keep-alive abort goes out with the next call that answers nothing of its own, once.
TEST_F(DftExchangeTest, AbortLaterRidesOnNextSilentRequest) {
    Feed(test::OpenSf("FT:DATA"));
    m_exchange.AbortLater("Timeout.");
    EXPECT_EQ("Timeout.", m_run.message);
    const Bytes setCursor = test::Sf(0x4511, {0x01, 0x00, 0x00});
    EXPECT_EQ("88 00 09 D0 00 08 69 04 01 00", Feed(setCursor));
    EXPECT_EQ("", Feed(setCursor));
    EXPECT_EQ("opened running aborted ", m_host.calls);
}

}  // namespace
}  // namespace orv
