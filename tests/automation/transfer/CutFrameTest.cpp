// Screen-mode frames: what the component answers to each frame the host paints, read from
// a session whose screens the test supplies.
#include "automation/transfer/CutCodec.h"
#include "automation/transfer/OrvIndFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FakeSession.h"

namespace orv {
namespace {

// Paints 3270 screens for the component and checks its answer: the transfer state, the field left
// for the host, the attention key sent and the stream's contents. A test sets the state by hand,
// then Frame() shows one screen and runs the handler at once, so the assertions that follow see a
// finished step. The frame helpers encode with codecs of their own, while the component's current
// quadrant carries over from one frame to the next. Several tests put a whole table of cases
// through one component, so they set state and stream again for each case.
constexpr int kRows = 24;
constexpr int kCols = 80;
constexpr int kFieldLength = kRows * kCols - 1;  // the whole screen but the attribute cell

class CutFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = TOrvComApi::Make<test::TFakeSession>();
        m_session->SetConnected(true);
        m_file.SetOrvCom(m_session.get());
        m_file.SetStream(&m_stream);
        m_file.OnComplete = [this](TOrvIndFile&) { m_events += "complete "; };
        m_file.OnAborting = [this](TOrvIndFile&) { m_events += "aborting "; };
    }

    // Paints text from address 0 in the one input field and lets the component read it.
    void Frame(const std::string& text, int rows = kRows, int cols = kCols) {
        // The field takes all positions but one, 1919 on a 24 x 80 screen, which leaves a cell for
        // its attribute. The screen has to be shown before FtCutData runs, since the handler is
        // passed only the session and reads the frame from it.
        m_session->ShowScreen(rows, cols, {{1, 1, rows * cols - 1, text, true}});
        m_file.FtCutData(*m_session);
    }

    std::string Display(std::uint8_t ebcdic) const { return std::string(1, static_cast<char>(m_file.EbcdicToDisplay()[ebcdic])); }
    // High byte first: under code page 037 the code 0x8194 becomes "am" and 0x8198 becomes "aq".
    std::string Code(std::uint16_t code) const { return Display(static_cast<std::uint8_t>(code >> 8)) + Display(static_cast<std::uint8_t>(code)); }
    std::string Control(std::uint16_t code, const std::string& message = {}) const { return "C0" + Code(code) + message; }
    // A data frame is "A0", a checksum character, the length as two six-bit digits with the high
    // one first, and the characters from offset 5 on. For "=A" the length 2 is written "ac".
    std::string Data(const std::string& chars) const {
        CutCodec codec(m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay());
        return std::string("A0") + codec.Checksum(chars) + CutCodec::To6(chars.size() / 64) + CutCodec::To6(chars.size()) + chars;
    }
    std::string Encoded(const std::vector<std::uint8_t>& bytes) const {
        // A new codec has no current quadrant, so the text for a non-empty input opens with a
        // selector and can be decoded whatever quadrant the component was left in.
        CutCodec codec(m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay());
        std::string chars;
        codec.DownloadConvert(bytes, chars);
        return chars;
    }
    // The field as the component left it for the host.
    std::string Field() const { return m_session->GetEditFields()->FieldAtRowCol(1, 1, true)->GetData(); }
    std::vector<std::string> Aids() const { return m_session->AidsSent(); }

    // Declared before m_file so that it is destroyed after it: m_file is given the bare pointer.
    std::unique_ptr<test::TFakeSession> m_session;
    TOrvIndFile m_file;
    std::stringstream m_stream{std::ios::in | std::ios::out | std::ios::binary};
    std::string m_events;
};

TEST_F(CutFrameTest, StartRunsEndCompletes) {
    m_file.SetFtState(stAwaitAck);
    Frame(Control(0x8181));
    EXPECT_EQ(stRunning, m_file.FtState());
    EXPECT_EQ(0, m_file.FtMode());
    Frame(Control(0x8189));
    EXPECT_EQ(stCompleted, m_file.FtState());
    EXPECT_EQ("", m_file.AbortString());
    EXPECT_EQ((std::vector<std::string>{"ENTER", "ENTER"}), Aids());
    EXPECT_EQ("complete ", m_events);
}

TEST_F(CutFrameTest, HostAbortsCompleteWithTheirMessage) {
    struct Case {
        const char* name;
        std::uint16_t code;
        std::string message;
        const char* expected;
    };
    // The first two cases expect the fallback text because nothing is left of the message once
    // blanks are gone. The last message has 81 characters: the 80th, "y", is kept and "z" is lost.
    // Its null stands for an expected text that is built in the loop.
    const Case cases[] = {
        {"blank message", 0x8194, std::string(80, ' '), "ftHostCancel"},
        {"no message at all", 0x8198, "", "ftHostCancel"},
        {"trailing dollar and blanks go", 0x8194, "TRANS14 Host file X not found $  ", "TRANS14 Host file X not found"},
        {"only the first 80 characters", 0x8198, std::string(79, 'x') + "yz", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame before left the state at stCompleted, so each case needs a running transfer
        // again.
        m_file.SetFtState(stRunning);
        Frame(Control(c.code, c.message));
        EXPECT_EQ(stCompleted, m_file.FtState());
        EXPECT_EQ(c.expected ? std::string(c.expected) : std::string(79, 'x') + "y", m_file.AbortString());
        EXPECT_EQ("ENTER", Aids().back());
    }
}

TEST_F(CutFrameTest, DataIsDecodedWrittenAndAcknowledged) {
    m_file.SetFtState(stRunning);
    // 64 x 2 + 5 characters: a selector and 132 letters.
    const std::string chars = "=" + std::string(132, 'B');
    // The digits count from 'a' as 0, so 133 characters give 'c' for 2 x 64 and 'f' for the
    // remaining 5. The selector is counted in the length but yields no byte, hence 132 bytes in
    // the stream.
    ASSERT_EQ('c', Data(chars)[3]);
    ASSERT_EQ('f', Data(chars)[4]);
    Frame(Data(chars) + "trailing text the frame does not hold");
    EXPECT_EQ(std::string(132, 'B'), m_stream.str());
    EXPECT_EQ(132, m_file.Bytes());
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, Aids());
    // The end of data writes nothing.
    Frame(Data("*z"));
    EXPECT_EQ(132u, m_stream.str().size());
    EXPECT_EQ(stRunning, m_file.FtState());
}

TEST_F(CutFrameTest, AFinalEndOfFileByteGoesInAsciiModeOnly) {
    // The 0x1A must be the last byte of the frame, because only a final one is dropped in ASCII
    // mode.
    const std::string chars = Encoded({'x', 0x1A});
    for (const bool ascii : {true, false}) {
        SCOPED_TRACE(ascii ? "ascii" : "binary");
        m_stream.str("");
        ascii ? m_file.SetAscii(true) : m_file.SetBinary(true);
        m_file.SetFtState(stRunning);
        Frame(Data(chars));
        EXPECT_EQ(ascii ? std::string("x") : std::string("x\x1A"), m_stream.str());
    }
}

TEST_F(CutFrameTest, DataRequestsAreAnsweredInTheField) {
    m_stream.str("AB");
    m_file.SetFtState(stRunning);
    // The request is four characters long and stays in place. The answer follows it: checksum at
    // offset 4, length digits at 5 and 6, data from 7.
    Frame("B0 k");
    const std::string reply = Encoded({'A', 'B'});
    CutCodec codec(m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay());
    EXPECT_EQ(std::string("B0 k") + codec.Checksum(reply) + "a" + CutCodec::To6(reply.size()) + reply, Field().substr(0, 7 + reply.size()));
    EXPECT_EQ(2, m_file.Bytes());
    // Everything sent: the end of data, the request's character repeated.
    Frame("B1 q");
    // "*z" marks the end of data; its length 2 is written "ac", which makes nine characters with
    // the request and the checksum.
    EXPECT_EQ(std::string("B1 q") + codec.Checksum("*z") + "ac*z", Field().substr(0, 9));
    EXPECT_EQ((std::vector<std::string>{"ENTER", "ENTER"}), Aids());
}

TEST_F(CutFrameTest, AnEmptyFileAnswersTheFirstRequestWithTheEndOfData) {
    m_file.SetFtState(stRunning);
    Frame("B0 e");
    EXPECT_EQ("B0 e", Field().substr(0, 4));
    // Offset 4 holds the checksum and is skipped here. No empty data block comes first, unlike in
    // a DFT transfer.
    EXPECT_EQ("ac*z", Field().substr(5, 4));
}

TEST_F(CutFrameTest, FailuresAbortWithTheirCodeAtTheEndOfTheScreen) {
    // Opened for input only, so a write to it fails and the write error case has something to
    // report.
    std::stringstream readOnly(std::ios::in);
    struct Case {
        const char* name;
        TFtState state;
        std::function<std::string()> frame;
        std::string message;  // a prefix
        std::uint16_t code;
        std::iostream* stream = nullptr;
    };
    // The frames are functions, called when their case runs. The checksum case replaces the
    // character at offset 2 by a different digit, so it is wrong whatever the right one was. The
    // oversize frame declares 1910 characters, 29 x 64 + 54, which would still fit on the screen
    // from offset 5: it is refused for its size, not its position.
    const Case cases[] = {
        // First: no quadrant has been selected yet.
        {"conversion", stRunning, [&] { return Data("AB"); }, "ftCutConversionError", 0x8198},
        {"user cancel at data", stAbortWait, [&] { return Data("=A"); }, "ftUserCancel", 0x8194},
        {"user cancel at a request", stAbortWait, [] { return std::string("B0 k"); }, "ftUserCancel", 0x8194},
        {"checksum", stRunning, [&] { auto f = Data("=A"); f[2] = f[2] == 'a' ? 'b' : 'a'; return f; }, "Checksum error", 0x8194},
        {"write error", stRunning, [&] { return Data("=A"); }, "write(pc.txt): ", 0x8194, &readOnly},
        {"oversize", stRunning, [] { return std::string("A0a") + CutCodec::To6(1910 / 64) + CutCodec::To6(1910); }, "ftCutOversize", 0x8198},
        {"unknown control", stRunning, [&] { return Control(0x8282); }, "ftCutUnknownControl", 0x8198},
        {"retransmit", stRunning, [] { return std::string("<0"); }, "ftCutRetransmit", 0x8198},
        {"unknown frame", stRunning, [] { return std::string("Z0"); }, "ftCutUnknownFrame", 0x8198},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_file.SetLocalFilename("pc.txt");
        // The stream is set again for each case, both to swap in the read-only one and because an
        // abort lets go of it.
        m_file.SetStream(c.stream ? c.stream : &m_stream);
        m_file.SetFtState(c.state);
        Frame(c.frame());
        // A search limited to position 0 tests for a prefix; the write error goes on with a reason
        // that is not compared.
        EXPECT_EQ(0u, m_file.AbortString().rfind(c.message, 0)) << m_file.AbortString();
        EXPECT_EQ(stAbortSent, m_file.FtState());
        EXPECT_EQ("PF2", Aids().back());
        // The abort reply is four characters: "C", "0" and the two of the code, so a user cancel
        // reads "C0am" and a conversion error "C0aq".
        EXPECT_EQ(Display(0xC3) + "0" + Code(c.code), Field().substr(TOrvIndFile::kCutAbortAt, 4));
    }
}

TEST_F(CutFrameTest, OtherScreensAreIgnoredUntilTheHostStarts) {
    // The state decides: the same "Z0" start aborts a transfer in stRunning, but here an ordinary
    // screen must leave the session untouched.
    m_file.SetFtState(stAwaitAck);
    Frame("Z0 an ordinary screen");
    EXPECT_EQ(stAwaitAck, m_file.FtState());
    EXPECT_TRUE(Aids().empty());
}

TEST_F(CutFrameTest, AFrameNeedingPositionsOutsideTheScreenIsUnknown) {
    // A 10 x 20 screen holds 200 positions: a data frame of 300 characters cannot be read,
    // and the abort reply's place is not on it either.
    m_file.SetFtState(stRunning);
    // 300 is 4 x 64 + 44. The key and the state still have to come although the reply cannot be
    // painted.
    Frame(std::string("A0a") + CutCodec::To6(300 / 64) + CutCodec::To6(300), 10, 20);
    EXPECT_EQ("ftCutUnknownFrame", m_file.AbortString());
    EXPECT_EQ("PF2", Aids().back());
    EXPECT_EQ(stAbortSent, m_file.FtState());
}

}  // namespace
}  // namespace orv
