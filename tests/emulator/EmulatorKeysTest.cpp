// The emulator's keys on a fake session: local functions, field exit and erase, reset,
// type-ahead, paste and undo, the checks before an AID, the system request and key strings.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/style/CellColors.h"
#include "emulator/EmulatorCore.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/session/IOrvHotspots.h"
#include "tests/emulator/EmulatorFixture.h"
#include "tests/emulator/PublishedHooks.h"
#include "tests/support/FakeSession.h"
#include "tests/support/ScriptedPrompter.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using test::FakeField;
using test::Input;

using test::PublishedHooks;
using test::TFakeSession;

// Runs local functions, typed keys, AIDs, key strings, paste and mouse presses through the
// emulator core and checks what reaches the grid, the cursor and the fake session. A test first
// shows a screen with Show, then acts on the core directly or through the hooks, which hold a
// pointer to the same core. Effects are read back from the cells, the cursor offset, the session's
// list of sent AIDs and its message lines. Tables of independent cases call FreshSession before
// each case, so a lock or message left by one cannot colour the next; the cursor steps instead
// build on each other.
class EmulatorKeysTest : public test::EmulatorFixture<PublishedHooks> {
protected:
    void SetUp() override {
        EmulatorFixture::SetUp();
        m_hooks.core = m_core.get();
    }

    // Cells of a row, nulls as '.'.
    std::string Cells(int row1, int col1, int count) const {
        std::string text;
        // Row and column come in counted from 1, while the grid counts from 0 and takes the column
        // first: Cells(5, 10, 5) reads columns 9 to 13 of grid row 4.
        for (int c = col1 - 1; c < col1 - 1 + count; ++c) {
            const auto ch = m_grid.GetCharAt(c, row1 - 1);
            // A blank stays a blank here, so "  12L" (blanks put in by the adjust) and "42..."
            // (cells never filled) can be told apart.
            text += ch == ScreenGrid::kEmptyCell ? '.' : static_cast<char>(ch);
        }
        return text;
    }
    // The first four characters of the newest message line, which hold the operator error's
    // number; empty when there is no line.
    std::string LastMessage() const {
        const auto lines = m_session->MessageLines();
        return lines.empty() ? std::string() : lines.back().substr(0, 4);
    }
    // The cursor position as Show takes it, one more than the offset that SetCursorPos and
    // GetCursorPos use.
    static int Pos(int row1, int col1) { return Offset(row1, col1) + 1; }
};

// ------------------------------------------------------------------ local functions

struct FieldCase {
    const char* name;
    // Goes to the first field only; the second field on the screen is plain input.
    TORVFieldAttribute attr;
    // Also decides where the cursor starts, since the test puts it right behind this text.
    const char* data;
    const char* function;
    const char* cells;    // the field's five cells afterwards
    const char* message;  // the operator error's number, "" for none
};

// Each case fills a five-cell field, puts the cursor behind the data and runs one function. A
// refused function must leave the cells as they were, lock the input and show its number.
TEST_F(EmulatorKeysTest, FieldFunctionsAdjustTheFieldOrRefuseWithTheirOperatorError) {
    // The adjusting cases move the data to the field's right end: "42" becomes 00042 with zero
    // fill, but 0042- in a signed field, whose last cell is kept for the sign. In "  12L" the L is
    // the digit 3 with a negative zone, D3 in EBCDIC. Dup writes 0x1c from the cursor to the end,
    // three cells after "42". Two of five cells filled break the mandatory-fill rule, hence 0014.
    const std::vector<FieldCase> cases = {
        {"field minus right-adjusts and zones the last digit", Input({A::attNumericOnly, A::attRightBlank}), "123",
         "FieldMinus", "  12L", ""},
        {"field minus of a signed field puts the sign last", Input({A::attSignedNumeric, A::attRightZero}), "42",
         "FieldMinus", "0042-", ""},
        {"field exit fills with zeros", Input({A::attRightZero}), "42", "FieldExit", "00042", ""},
        {"field exit without adjust only erases", Input(), "42", "FieldExit", "42...", ""},
        {"field minus on a character field", Input(), "42", "FieldMinus", "42...", "0016"},
        {"field exit on a mandatory field", Input({A::attMandatory}), "42", "FieldExit", "42...", "0018"},
        {"field exit on a half-filled mandatory-fill field", Input({A::attMandatoryFill}), "42", "FieldExit",
         "42...", "0014"},
        {"dup where dup is not enabled", Input(), "42", "Dup", "42...", "0019"},
        {"dup fills the rest", Input({A::attDupEnable}), "42", "Dup", "42\x1c\x1c\x1c", ""},
        {"an unknown name types its characters", Input(), "42", "abc", "42abc", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSession();
        Show("TN5250", {{5, 10, 5, c.data, true, false, c.attr}, {7, 10, 5, "", true}}, Pos(5, 10));
        // "123" puts the cursor on column 13, "42" on column 12; the functions work from there.
        m_core->SetCursorPos(Offset(5, 10) + static_cast<int>(std::string(c.data).size()));
        m_core->RunLocalFunction(c.function, LocalShift::None);
        EXPECT_EQ(c.cells, Cells(5, 10, 5));
        // Input must be locked exactly when a message is expected, so both a missing lock and a
        // needless one fail.
        EXPECT_EQ(std::string(c.message).empty(), !m_core->IsInputInhibited());
        if (*c.message) {
            EXPECT_EQ(c.message, LastMessage());
        }
    }
}

TEST_F(EmulatorKeysTest, FieldExitMovesToTheNextInputField) {
    Show("TN5250", {{5, 10, 5, "42", true}, {7, 10, 5, "", true}}, Pos(5, 10));
    // Column 12 is the first free cell behind "42"; the field still has room, so the move to row 7
    // comes from the function and not from a full field.
    m_core->SetCursorPos(Offset(5, 12));
    m_core->RunLocalFunction("FieldExit", LocalShift::None);
    EXPECT_EQ(Offset(7, 10), m_core->GetCursorPos());
}

TEST_F(EmulatorKeysTest, EraseEofOfAFieldThatWrapsRepaintsTheWholeScreen) {
    // The field starts at row 24 column 71 and ends at row 1 column 10.
    Show("TN3270", {{24, 71, 20, "abcdefghijklmnopqrst", true}, {3, 2, 5, "", true}}, Pos(24, 71));
    // Column 75 holds the e. Erasing from there to the field's end takes 16 cells, six on row 24
    // and ten on row 1, and leaves abcd.
    m_core->SetCursorPos(Offset(24, 75));
    m_core->RunLocalFunction("EraseEof", LocalShift::None);
    EXPECT_EQ("abcd......", Cells(24, 71, 10));
    EXPECT_EQ("..........", Cells(1, 1, 10));
    // One repaint of the whole screen covers both parts of the wrapped field.
    EXPECT_EQ(1, m_hooks.repaints);

    // Starts inside the field to show that EraseField, unlike EraseEof, also clears the cells
    // before the cursor and moves it to the first cell.
    m_core->SetCursorPos(Offset(24, 72));
    m_core->RunLocalFunction("EraseField", LocalShift::None);
    EXPECT_EQ("..........", Cells(24, 71, 10));
    EXPECT_EQ(Offset(24, 71), m_core->GetCursorPos());
}

TEST_F(EmulatorKeysTest, HomeAtTheHomePositionOfA5250ScreenSendsRecordBackspace) {
    Show("TN5250", {{5, 10, 5, "", true}, {7, 10, 5, "", true}}, Pos(7, 10));
    m_core->SetCursorPos(Offset(5, 12));
    // The home position is the cursor position the screen came with, row 7, and not the first
    // input field on row 5. From elsewhere the function only moves the cursor.
    m_core->RunLocalFunction("Home", LocalShift::None);
    EXPECT_EQ(Offset(7, 10), m_core->GetCursorPos());
    EXPECT_TRUE(m_session->AidsSent().empty());
    // The cursor is already at home, so the same function now sends a key. The lower-case name
    // also shows that names match without regard to case.
    m_core->RunLocalFunction("home", LocalShift::None);
    EXPECT_EQ(std::vector<std::string>{"RECBACKSPACE"}, m_session->AidsSent());
}

TEST_F(EmulatorKeysTest, DeleteWithASelectionInTheFirstRowDeletesTheSelection) {
    Show("TN3270", {{1, 2, 8, "hello", true}, {3, 2, 5, "xyz", true}}, Pos(3, 2));
    // The rectangle is left, top, right, bottom, counted from 0 with both ends included: columns 2
    // to 4 of row 1, the letters hel.
    m_grid.SelectRect({1, 0, 3, 0});
    ASSERT_TRUE(m_grid.HasSelection());
    m_core->RunLocalFunction("Delete", LocalShift::None);
    // The selected cells turn into blanks and the rest does not move up, unlike the delete at the
    // cursor below, which closes the gap.
    EXPECT_EQ("   lo", Cells(1, 2, 5));
    EXPECT_EQ("xyz", Cells(3, 2, 3));
    // Without a selection the cursor's character goes.
    m_core->RunLocalFunction("Delete", LocalShift::None);
    EXPECT_EQ("yz...", Cells(3, 2, 5));
}

TEST_F(EmulatorKeysTest, CursorFunctionsMoveTheCursor) {
    Show("TN3270", {{5, 10, 5, "abc", true}, {7, 10, 5, "", true}, {7, 20, 5, "", true}}, Pos(5, 10));
    // One function and where it leaves the cursor. Each step starts where the one before ended, so
    // adding, removing or reordering a step changes what the following ones must expect.
    struct Step {
        const char* function;
        std::uint8_t shift;
        int offset;
    };
    // End stops on column 13, right behind abc. Left with Alt goes from column 12 to column 9 in
    // one step. NextLine from row 7 passes over the other field on that row, finds no input field
    // further down and wraps to row 5. ScreenEnd is 24 * 80 - 1 = 1919, the last cell.
    const std::vector<Step> steps = {
        {"End", LocalShift::None, Offset(5, 13)},       {"Left", LocalShift::None, Offset(5, 12)},
        {"Left", LocalShift::Alt, Offset(5, 9)},        {"Right", LocalShift::None, Offset(5, 10)},
        {"Down", LocalShift::None, Offset(6, 10)},      {"Up", LocalShift::None, Offset(5, 10)},
        {"NextField", LocalShift::None, Offset(7, 10)}, {"", LocalShift::None, Offset(7, 14)},
        {"NextLine", LocalShift::None, Offset(5, 10)},  {"ScreenEnd", LocalShift::None, 24 * 80 - 1},
        {"ScreenBegin", LocalShift::None, 0},           {"Home", LocalShift::None, Offset(5, 10)},
    };
    for (const Step& step : steps) {
        m_core->RunLocalFunction(step.function, step.shift);
        EXPECT_EQ(step.offset, m_core->GetCursorPos()) << step.function;
    }
    m_core->RunLocalFunction("Insert", LocalShift::None);
    EXPECT_TRUE(m_core->InsertMode());
}

// The selection starts at the cursor's cell and grows or shrinks by one column or row a call while
// the cursor itself stays put. A plain move clears it.
TEST_F(EmulatorKeysTest, SelectFunctionsGrowAKeyboardSelectionThatOtherFunctionsClear) {
    Show("TN3270", {{3, 10, 5, "abc", true}}, Pos(3, 10));
    m_core->RunLocalFunction("RightSelect", LocalShift::None);
    m_core->RunLocalFunction("rightselect", LocalShift::None);
    m_core->RunLocalFunction("DownSelect", LocalShift::None);
    ASSERT_TRUE(m_grid.HasSelection());
    // Two steps to the right give three columns, 9 to 11, because the starting cell counts; one
    // step down adds row 3 to row 2.
    EXPECT_EQ((CellRect{9, 2, 11, 3}), m_grid.SelRect());
    EXPECT_EQ(Offset(3, 10), m_core->GetCursorPos());
    m_core->RunLocalFunction("UpSelect", LocalShift::None);
    EXPECT_EQ((CellRect{9, 2, 11, 2}), m_grid.SelRect());
    m_core->RunLocalFunction("Right", LocalShift::None);
    EXPECT_FALSE(m_grid.HasSelection());
    // The move that clears the selection is still carried out, from column 10 to 11.
    EXPECT_EQ(Offset(3, 11), m_core->GetCursorPos());
}

// ------------------------------------------------------------------ reset

TEST_F(EmulatorKeysTest, ResetOfALockedLuLu3270SessionSendsReset) {
    Show("TN3270", {{5, 10, 5, "", true}}, Pos(5, 10));
    m_core->SetInputInhibit("X-LOCK", -1);
    // The session is locked as well as the core, so the reset cannot be settled locally and has to
    // go to the host.
    m_session->SetLocked(true);
    m_core->Reset();
    EXPECT_EQ(std::vector<std::string>{"RESET"}, m_session->AidsSent());
    // Sending RESET does not free the keyboard: input stays inhibited and the core waits for the
    // unlock, the state in which keys are queued.
    EXPECT_TRUE(m_core->IsInputInhibited());
    EXPECT_TRUE(m_core->WaitingForUnlock());
}

TEST_F(EmulatorKeysTest, ResetLiftsTheOperatorErrorLockAndEndsInsertModeUnlessPcInsertMode) {
    Show("TN5250", {{5, 10, 5, "", true, false, Input({A::attMandatory})}}, Pos(5, 10));
    m_session->SetLocked(true);
    // A lock with an operator error's number. Reset lifts this one locally and sends nothing, even
    // though the session is locked too.
    m_core->SetInputInhibit("X-LOCK", 21);
    m_core->SetInsertMode(true);
    m_core->Reset();
    EXPECT_FALSE(m_core->IsInputInhibited());
    EXPECT_FALSE(m_core->LockedByError());
    EXPECT_FALSE(m_core->InsertMode());
    EXPECT_TRUE(m_session->AidsSent().empty());

    // With PC insert mode on, insert mode survives the reset. It is set again first because the
    // reset above ended it.
    m_core->SetPCInsertMode(true);
    m_core->SetInsertMode(true);
    m_core->RunLocalFunction("Reset", LocalShift::None);
    EXPECT_TRUE(m_core->InsertMode());
}

// ------------------------------------------------------------------ type-ahead

TEST_F(EmulatorKeysTest, TwentyKeysQueueWhileWaitingAndTheTwentyFirstIsTypedAtOnce) {
    // Thirty cells are more than the queue's twenty keys, so the field's length plays no part.
    Show("TN3270", {{5, 10, 30, "", true}}, Pos(5, 10));
    m_core->SetWaitingForUnlock(true);
    // KeyChar returns false for a key it queued. The count checked below ties kTypeAheadSize to
    // 20.
    for (int i = 0; i < EmulatorCore::kTypeAheadSize; ++i)
        EXPECT_FALSE(m_core->KeyChar(static_cast<std::uint8_t>('a' + i))) << i;
    // With the queue full the key is neither dropped nor queued: it is typed at once, ahead of the
    // twenty waiting, and lands in the first cell.
    EXPECT_TRUE(m_core->KeyChar('Z'));
    EXPECT_EQ(20, m_core->TypeAheadCount());
    EXPECT_EQ("Z.", Cells(5, 10, 2));
    // Reset is never queued; it empties the queue.
    m_core->RunLocalFunction("Reset", LocalShift::None);
    EXPECT_EQ(0, m_core->TypeAheadCount());
}

// The queue holds a, ENTER, Right and b at indexes 0 to 3. One replay runs up to and including an
// AID, the next goes on behind it.
TEST_F(EmulatorKeysTest, AQueuedAidReplaysOnlyAfterTheUnlockAndTheKeysAfterItWaitForTheNext) {
    Show("TN3270", {{5, 10, 10, "", true}}, Pos(5, 10));
    m_session->SetLocked(true);
    m_core->SetWaitingForUnlock(true);
    Type("a");
    // False here means queued, not refused: the entry shows up at index 1 below.
    EXPECT_FALSE(m_hooks.AidKeyPressed("ENTER"));
    m_core->RunLocalFunction("Right", LocalShift::None);
    Type("b");
    ASSERT_EQ(4, m_core->TypeAheadCount());
    EXPECT_EQ(TypeAheadEntry::Aid, m_core->TypeAheadAt(1).kind);
    EXPECT_EQ(TypeAheadEntry::LocalFunction, m_core->TypeAheadAt(2).kind);

    // The session is still locked, so this replay must do nothing and keep the queue for the next
    // one.
    m_core->ReplayTypeAhead();
    EXPECT_EQ("..", Cells(5, 10, 2));
    EXPECT_TRUE(m_session->AidsSent().empty());

    m_session->SetLocked(false);
    m_core->ReplayTypeAhead();
    EXPECT_EQ("a...", Cells(5, 10, 4));
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, m_session->AidsSent());
    // Replayed entries still count until the whole queue has run, so the count stays 4 although a
    // and ENTER are done.
    EXPECT_EQ(4, m_core->TypeAheadCount());

    m_core->ReplayTypeAhead();
    // The a left the cursor on column 11; Right skips that cell and b lands on column 12. Reaching
    // the end empties the queue and ends the waiting.
    EXPECT_EQ("a.b.", Cells(5, 10, 4));
    EXPECT_EQ(0, m_core->TypeAheadCount());
    EXPECT_FALSE(m_core->WaitingForUnlock());
}

// ------------------------------------------------------------------ AID checks

TEST_F(EmulatorKeysTest, MandatoryChecksStopEnterAndPfKeysButNotPaOrClear) {
    struct Case {
        const char* aid;
        bool sent;
    };
    const std::vector<Case> cases = {{"ENTER", false}, {"PF3", false}, {"pf12", false}, {"PA1", true},
                                     {"CLEAR", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aid);
        FreshSession();
        // The fields are listed as rows 9, 3 and 11, out of screen order on purpose of the checks
        // below: the first failure in the list is row 9, the lowest on the screen is row 3 and the
        // last in the list is row 11, which gives 0014.
        Show("TN5250",
             {{9, 10, 5, "", true, false, Input({A::attMandatory})},
              {3, 10, 5, "", true, false, Input({A::attMandatory})},
              {11, 10, 5, "ab", true, false, Input({A::attMandatoryFill})}},
             Pos(11, 12));
        EXPECT_EQ(c.sent, m_hooks.AidKeyPressed(c.aid));
        if (c.sent) continue;
        // The lowest failing field takes the cursor; the last failure in list order shows.
        EXPECT_EQ(Offset(3, 10), m_core->GetCursorPos());
        EXPECT_TRUE(m_core->IsInputInhibited());
        EXPECT_EQ("0014", LastMessage());
    }
}

TEST_F(EmulatorKeysTest, AnEmptyMandatoryEnterFieldGivesError21) {
    Show("TN5250", {{3, 10, 5, "", true, false, Input({A::attMandatory})}, {9, 10, 5, "", true}}, Pos(9, 10));
    EXPECT_FALSE(m_hooks.AidKeyPressed("ENTER"));
    EXPECT_EQ(Offset(3, 10), m_core->GetCursorPos());
    EXPECT_EQ("0021", LastMessage());
    // Typed data satisfies it.
    m_core->Reset();
    // The refused ENTER left the cursor in the mandatory field, so x goes there; the reset before
    // it is needed to lift the error's lock.
    Type("x");
    EXPECT_TRUE(m_hooks.AidKeyPressed("ENTER"));
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, m_session->AidsSent());
}

TEST_F(EmulatorKeysTest, HelpGoesOutWhileInhibitedAndHomeOrEndNever) {
    Show("TN3270", {{3, 10, 5, "", true}}, Pos(3, 10));
    // HOME and END are refused even with the keyboard free, so the lock set afterwards is not the
    // cause.
    EXPECT_FALSE(m_core->AidKeyPressed("HOME"));
    EXPECT_FALSE(m_core->AidKeyPressed("end"));
    m_core->SetInputInhibit("X-LOCK", -1);
    EXPECT_FALSE(m_core->AidKeyPressed("ENTER"));
    EXPECT_TRUE(m_core->AidKeyPressed("Help"));
}

TEST_F(EmulatorKeysTest, TheVetoStopsTheKeyBeforeItIsQueuedOrChecked) {
    Show("TN5250", {{3, 10, 5, "", true, false, Input({A::attMandatory})}}, Pos(3, 10));
    std::vector<std::string> asked;
    // The handler may clear proceed to stop the key. The screen is set up so that a later veto
    // would show: waiting would queue the key, and the empty mandatory field would lock the input.
    m_core->OnAidKeyPressed = [&asked](EmulatorCore&, const std::string& aid, bool& proceed) {
        asked.push_back(aid);
        proceed = false;
    };
    m_core->SetWaitingForUnlock(true);
    EXPECT_FALSE(m_hooks.AidKeyPressed("ENTER"));
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, asked);
    EXPECT_EQ(0, m_core->TypeAheadCount());
    EXPECT_FALSE(m_core->IsInputInhibited());
    EXPECT_TRUE(m_session->AidsSent().empty());
}

TEST_F(EmulatorKeysTest, NothingIsCheckedOrSentWhereKeysMayNotBeSent) {
    Show("TN3270", {{3, 10, 5, "", true}}, Pos(3, 10));
    m_session->SetConnected(false);
    EXPECT_FALSE(m_hooks.AidKeyPressed("ENTER"));
    EXPECT_TRUE(m_session->AidsSent().empty());
}

// ------------------------------------------------------------------ system request

TEST_F(EmulatorKeysTest, SystemRequestAsksForTheCommandWhenTheSessionWantsOne) {
    Show("TN5250", {{3, 10, 5, "", true}}, Pos(3, 10));
    m_session->SetAsksSysReqCommand(true);
    m_core->SetInputInhibit("X-LOCK", 5);
    m_core->Reset();
    {
        // No answer stands for a cancelled prompt: the question is asked once and nothing is sent.
        ScriptedPrompter prompter({std::nullopt});
        EXPECT_FALSE(m_hooks.AidKeyPressed("SYSREQ"));
        EXPECT_EQ(std::vector<std::string>{"System Request|Command:|"}, prompter.Asked());
        EXPECT_TRUE(m_session->SystemRequests().empty());
    }
    // While waiting, other AIDs are queued. The system request goes out at once instead, and the
    // queued q is thrown away with the rest of the queue.
    m_core->SetWaitingForUnlock(true);
    Type("q");
    ScriptedPrompter prompter({std::string("DSPMSG")});
    // False although the request went out; the command shows up in the session's system requests.
    EXPECT_FALSE(m_hooks.AidKeyPressed("SYSREQ"));
    EXPECT_EQ(std::vector<std::string>{"DSPMSG"}, m_session->SystemRequests());
    EXPECT_EQ("", m_grid.GetFields()->HeaderField().GetData());
    EXPECT_EQ(0, m_core->TypeAheadCount());
}

TEST_F(EmulatorKeysTest, SystemRequestWithoutACommandLineGoesStraightOut) {
    Show("TN5250", {{3, 10, 5, "", true}}, Pos(3, 10));
    // An answer is ready, so an unwanted prompt would show in the asked list.
    ScriptedPrompter prompter({std::string("unused")});
    EXPECT_TRUE(m_core->SysReq());
    EXPECT_TRUE(prompter.Asked().empty());
    EXPECT_EQ(std::vector<std::string>{""}, m_session->SystemRequests());
}

// ------------------------------------------------------------------ key strings

struct KeysCase {
    const char* keys;
    // The terminal type given to Show.
    const char* type;
    const char* now;        // cells of the first field after SendKeys
    std::vector<int> aids;  // AID numbers sent by then
    const char* later;      // cells of the first field after the next screen
    // All AIDs since the session began, those in aids included: {1, 1} means one more was sent
    // after the next screen.
    std::vector<int> laterAids;
};

TEST_F(EmulatorKeysTest, KeyStringsInBothSyntaxes) {
    // In brace syntax an AID ends the run and the rest waits for the next screen, so def arrives
    // there and two ENTERs take two screens. In {Tab}ab{TAB-}z the ab goes to the second field and
    // z to the first. Names ignore case, and pf03 may have its zero. An unknown name types its
    // characters without the braces, while a lone brace is typed as it stands.
    const std::vector<KeysCase> cases = {
        {"abc{ENTER}def", "TN3270", "abc..", {1}, "def..", {1}},
        {"{ENTER}{ENTER}", "TN3270", ".....", {1}, ".....", {1, 1}},
        {"{pf03}x", "TN3270", ".....", {7}, "x....", {7}},
        {"{Tab}ab{TAB-}z", "TN3270", "z....", {}, ".....", {}},
        {"abc@Edef", "TN3270", "abc..", {1}, ".....", {1}},
        {"@A@H", "TN5250", ".....", {4}, ".....", {4}},
        {"@@", "TN3270", ".....", {}, ".....", {}},
        {"x}y", "TN3270", "x}y..", {}, ".....", {}},
        {"ab@<c", "TN3270", "ac...", {}, ".....", {}},
        {"@a", "TN3270", ".....", {14}, ".....", {14}},
        {"@y", "TN3270", ".....", {30}, ".....", {30}},
        {"{{ENTER}", "TN3270", "{....", {1}, ".....", {1}},
        {"{xy}", "TN3270", "xy...", {}, ".....", {}},
        {"a@@b", "TN3270", "ab...", {}, ".....", {}},
        {"@A@@@T", "TN5250", ".....", {}, ".....", {}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.keys);
        FreshSession();
        Show(c.type, {{3, 10, 5, "", true}, {5, 10, 5, "", true}}, Pos(3, 10));
        // In the @ syntax keys behind an AID are not kept: after abc@Edef the next screen stays
        // empty. @@ types nothing, so a@@b gives ab, and in ab@<c the @< takes back the b.
        m_core->SendKeys(c.keys);
        EXPECT_EQ(c.now, Cells(3, 10, 5));
        EXPECT_EQ(c.aids, m_session->AidKeys());
        // Brings a new screen with empty fields and lets the waiting keys run.
        NextScreen();
        EXPECT_EQ(c.later, Cells(3, 10, 5));
        EXPECT_EQ(c.laterAids, m_session->AidKeys());
    }
}

TEST_F(EmulatorKeysTest, TheAlternateFlagOutlivesTypedCharacters) {
    Show("TN5250", {{3, 10, 5, "", true}, {5, 10, 5, "", true}}, Pos(3, 10));
    // X is typed in the first field although @A stands before it, and @T then moves to the second
    // field.
    m_core->SendKeys("@AX@T");
    EXPECT_EQ("X....", Cells(3, 10, 5));
    EXPECT_EQ(Offset(5, 10), m_core->GetCursorPos());
    m_core->SendKeys("@A@-");
    // The number FieldMinus gives on a character field.
    EXPECT_EQ("0016", LastMessage());
}

TEST_F(EmulatorKeysTest, TabTokensWithoutInputFieldsRaiseInvalidCursorPosition) {
    Show("TN3270", {{3, 10, 5, "Name", false}}, Pos(3, 10));
    try {
        // The only field is protected, so the tab has nowhere to go. The token is used up before
        // the exception leaves SendKeys, and abc stays pending.
        m_core->SendKeys("{TAB}abc");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Invalid cursor position", e.what());
    }
    EXPECT_EQ(std::vector<std::string>{"abc"}, m_core->PendingKeys());
    // Met at the next screen, the failure ends the run there and goes no further.
    m_core->SendKeys("{ENTER}{TAB}abc");
    // Here the tab runs while the screen arrives, with no caller of SendKeys to take the
    // exception. The list ends with one abc, not two.
    EXPECT_NO_THROW(NextScreen());
    EXPECT_EQ(std::vector<std::string>{"abc"}, m_core->PendingKeys());
}

TEST_F(EmulatorKeysTest, ASuspendedKeyListWaitsForTheResume) {
    Show("TN3270", {{3, 10, 5, "", true}}, Pos(3, 10));
    m_core->SetKeyListSuspended(true);
    m_core->SendKeys("ab");
    EXPECT_EQ(".....", Cells(3, 10, 5));
    // The keys held back are not lost; they are typed once the list is resumed and a screen comes.
    m_core->SetKeyListSuspended(false);
    NextScreen();
    EXPECT_EQ("ab...", Cells(3, 10, 5));
}

// ------------------------------------------------------------------ paste and undo

TEST_F(EmulatorKeysTest, PasteSkipsProtectedCellsAndUndoRestoresFieldsAndCursor) {
    Show("TN3270",
         {{2, 1, 8, "Name:", false},
          {2, 12, 6, "", true},
          {3, 1, 8, "City:", false},
          {3, 12, 6, "old", true},
          {4, 1, 8, "Zip:", false},
          {4, 12, 6, "", true}},
         Pos(2, 10));
    m_core->SetCursorPos(Offset(2, 10));
    // Each clipboard line starts again at column 10, one row down. The first two characters of a
    // line fall on columns 10 and 11 and are lost, not shifted: abcd leaves cd. On row 3 gh
    // overwrites ol and leaves the d; on row 4 the q falls behind the six-cell field and is
    // dropped.
    m_hooks.clipboard = "abcd\r\nefgh\r\nijklmnopq\r\n";
    m_core->RunLocalFunction("Paste", LocalShift::None);
    // Columns 10 and 11 are a protected cell and the attribute of the input field.
    EXPECT_EQ("cd....", Cells(2, 12, 6));
    EXPECT_EQ("ghd...", Cells(3, 12, 6));
    EXPECT_EQ("klmnop", Cells(4, 12, 6));
    EXPECT_EQ("Name:", Cells(2, 1, 5));
    EXPECT_TRUE(m_core->HasUndo());

    // Moves the cursor away so that the undo has a position to restore.
    m_core->SetCursorPos(Offset(9, 1));
    m_core->Undo();
    EXPECT_EQ("......", Cells(2, 12, 6));
    EXPECT_EQ("old...", Cells(3, 12, 6));
    EXPECT_EQ("......", Cells(4, 12, 6));
    EXPECT_EQ(Offset(2, 10), m_core->GetCursorPos());
    // The copy serves one undo only, which takes back all three fields together.
    EXPECT_FALSE(m_core->HasUndo());
}

TEST_F(EmulatorKeysTest, ANewScreenDropsTheUndoCopy) {
    Show("TN3270", {{2, 12, 6, "", true}}, Pos(2, 12));
    m_hooks.clipboard = "xy";
    m_core->Paste();
    EXPECT_EQ("xy....", Cells(2, 12, 6));
    ASSERT_TRUE(m_core->HasUndo());
    NextScreen();
    EXPECT_FALSE(m_core->HasUndo());
    // Without a copy the undo does nothing and the new screen stays as it is.
    m_core->Undo();
    EXPECT_EQ("......", Cells(2, 12, 6));
}


// ------------------------------------------------------------------ hotspots

// A hotspot set that makes one button on every screen and records its presses.
class FakeHotspots final : public Component, public IOrvHotspots, public IOrvHotspotPress {
public:
    // Adds the button to the screen's own field list, on row 10, columns 5 to 8. It is protected,
    // so it is no input field.
    void MatchScreen(const std::shared_ptr<THostFields>& fields) override {
        auto field = CreateField<TOrvHotSpotField>(80, 24);
        field->SetRow(10);
        field->SetCol(5);
        field->SetLen(4);
        field->StoreAttr(TORVFieldAttribute{A::attProtected, A::attDisplay});
        field->PutData("Help");
        field->SetViewAs(static_cast<std::uint8_t>(TOrvHotspotViewAs::hsButton));
        fields->Add(std::move(field));
    }
    // Answers with a key string to the target it is given, so a press ends as an AID in the
    // session.
    void Press(IKeyStringTarget* target, TOrvHotSpotField& field) override {
        pressed.push_back(field.GetData());
        target->SendKeys("{PF1}");
    }
    std::vector<std::string> pressed;
};

TEST_F(EmulatorKeysTest, AReleaseOnThePressedHotspotPressesItWithTheEmulator) {
    FakeHotspots hotspots;
    // Set before the screen is shown, so that the button is part of it.
    m_core->SetOrvHotSpots(&hotspots);
    Show("TN3270", {{3, 10, 5, "", true}}, Pos(3, 10));
    EXPECT_FALSE(m_core->MousePress(20, 2));
    // Mouse cells count from 0, column first: (5, 9) is column 6 of row 10, inside the button.
    ASSERT_TRUE(m_core->MousePress(5, 9));
    ASSERT_NE(nullptr, m_core->PressedHotspot());
    // Released elsewhere: forgotten, not pressed.
    m_core->MouseRelease(20, 9);
    EXPECT_EQ(nullptr, m_core->PressedHotspot());
    EXPECT_TRUE(hotspots.pressed.empty());

    ASSERT_TRUE(m_core->MousePress(6, 9));
    // Press and release hit different cells of the same button, which still counts as a press.
    m_core->MouseRelease(7, 9);
    EXPECT_EQ(std::vector<std::string>{"Help"}, hotspots.pressed);
    EXPECT_EQ(std::vector<int>{akPF1}, m_session->AidKeys());
    // The core outlives this local object, so it must let go of the pointer first.
    m_core->SetOrvHotSpots(nullptr);
}

}  // namespace
}  // namespace orv
