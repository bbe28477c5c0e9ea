// The message a person sees for a failed transfer the host never started quotes the first
// lines of the screen the host showed; every other message, and a blank or missing screen,
// leave the message as the component gave it.
#include "automation/transfer/TransferFailure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeSession.h"

namespace orv {
namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;

std::unique_ptr<test::TFakeSession> ShowingRows(const std::vector<std::string>& rows) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    // A row the test leaves empty would read the fields' text instead: blanks stand for it.
    std::vector<std::string> text(kRows, std::string(kCols, ' '));
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty()) text[i] = rows[i];
    session->ShowScreen(kRows, kCols, {}, text);
    return session;
}

TEST(TransferFailureTest, CantStartQuotesTheFirstNonBlankRowsOfTheScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        const char* expected;
    };
    const Case cases[] = {
        {"a title, a blank row, two lines: only the first two are quoted",
         {" DEMO        Sign On   ", "", "    System . . . :  DEMO  ", "    Terminal . . :  T1"},
         "can't start. The host showed: \"DEMO Sign On / System . . . : DEMO\""},
        {"one line near the bottom",
         {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
          "  INVALID COMMAND  "},
         "can't start. The host showed: \"INVALID COMMAND\""},
        {"attribute and control cells count as blanks",
         {std::string("\0READY\0\0\0", 9) + "\x1c" + "menu"},
         "can't start. The host showed: \"READY menu\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = ShowingRows(c.rows);
        EXPECT_EQ(c.expected, TransferFailureText("can't start.", session.get()));
    }
}

TEST(TransferFailureTest, ASendOfDataTheHostNeverStartedQuotesTheScreenToo) {
    const auto session = ShowingRows({"", "  Main Menu  "});
    EXPECT_EQ("Unknown IND$FILE error. The host showed: \"Main Menu\"",
              TransferFailureText("Unknown IND$FILE error.", session.get()));
}

TEST(TransferFailureTest, OtherMessagesAndMissingScreensStayAsTheyAre) {
    const auto shown = ShowingRows({"READY"});
    const auto blank = ShowingRows({});
    EXPECT_EQ("TRANS14 Host file X not found", TransferFailureText("TRANS14 Host file X not found", shown.get()));
    EXPECT_EQ("Session disconnected", TransferFailureText("Session disconnected", shown.get()));
    EXPECT_EQ("can't start.", TransferFailureText("can't start.", blank.get()));
    EXPECT_EQ("can't start.", TransferFailureText("can't start.", nullptr));
}

TEST(TransferFailureTest, TheHeadlineQuotesAtMostTheRowsAsked) {
    const auto session = ShowingRows({"one", "two", "three"});
    EXPECT_EQ("one", ScreenHeadline(*session, 1));
    EXPECT_EQ("one / two / three", ScreenHeadline(*session, 5));
}

}  // namespace
}  // namespace orv
