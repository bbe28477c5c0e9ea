// The grid against live sessions: a 3270 and a 5250 session sign on to the demo host, and
// the grid built from each session's field list must read, row by row, as the session does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulator/ScreenGrid.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

// Nulls as blanks, and the cells of non-display fields blanked, as a user sees the screen.
std::string AsSeen(std::string row, int rowNo, const std::vector<FieldPtr>& fields) {
    // NULs go first, so that a cell the host never filled compares equal to a typed blank on
    // either side.
    std::replace(row.begin(), row.end(), '\0', ' ');
    for (const FieldPtr& field : fields) {
        if (!field->Attr().Contains(TORVAttrTypes::attNonDisplay)) continue;
        // Field rows and columns count from 1 and string positions from 0, hence Col() - 1. The
        // bound on col skips cells that lie beyond the end of the row text.
        for (int i = 0; i < field->Len(); ++i) {
            const int col = field->Col() - 1 + i;
            if (field->Row() == rowNo && col < static_cast<int>(row.size())) row[static_cast<std::size_t>(col)] = ' ';
        }
    }
    return row;
}

// Builds a separate grid from the session's own field list and compares it with the session's
// screen text. Type, size and fields must all be set before UpdateScreen, which fills the cells.
void ExpectSameRows(TOrvComApi& session, const std::string& type, const std::string& screen) {
    TScreenProps props;
    ScreenGrid grid(props);
    grid.SetTerminalType(type);
    grid.SetRows(session.GetRows());
    grid.SetCols(session.GetCols());
    const auto fields = session.GetHostFields();
    grid.SetFields(fields);
    grid.UpdateScreen();
    // One snapshot serves both sides of each comparison, so the same fields are blanked in both
    // texts.
    const auto list = fields->Snapshot();
    // The session's row count sets the range: a 5250 grid given 24 rows has a 25th for the message
    // line, which is not a row of the session.
    for (int row = 1; row <= session.GetRows(); ++row) {
        EXPECT_EQ(AsSeen(grid.GetPlainRowText(row), row, list), AsSeen(session.GetScreenRow(row), row, list))
            << type << " " << screen << " row " << row;
    }
}

class ScreenGridDemoHostTest : public MainThreadTest {
protected:
    // Has to return void because the ASSERT macros leave the function with a plain return. A
    // failed wait therefore skips all later screens.
    template <class Session>
    void SignOnAndCompare(const char* kind, const std::string& type) {
        // Declared before the session and so destroyed after it; the host outlives the connection
        // on every way out, including a failed ASSERT.
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<Session>();
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        // The screen's text is awaited before the unlock, because the previous screen's unlocked
        // keyboard could satisfy the second wait too early. Only after both are the rows compared
        // and the next keys sent.
        ASSERT_TRUE(session->WaitFor("Sign On", kBoundMs, false, 0));
        ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
        ExpectSameRows(*session, type, "sign-on");

        // In the key string @T is Tab and @E is Enter, so both sign-on fields are filled and sent
        // in one call.
        session->SendKeys("qpgmr@Tdemo@E");
        ASSERT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0));
        ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
        ExpectSameRows(*session, type, "menu");

        session->SendKeys("1@E");
        ASSERT_TRUE(session->WaitFor("Customer Records", kBoundMs, false, 0));
        ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
        ExpectSameRows(*session, type, "customers");
        session->Disconnect();
        EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
    }
};

TEST_F(ScreenGridDemoHostTest, A3270SessionReadsTheSameOnTheGrid) { SignOnAndCompare<TOrv3270E>("3270", "TN3270"); }

TEST_F(ScreenGridDemoHostTest, A5250SessionReadsTheSameOnTheGrid) { SignOnAndCompare<TOrv5250>("5250", "TN5250"); }

}  // namespace
}  // namespace orv
