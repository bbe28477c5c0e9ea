// The emulator's editing half on a fake session: binding, terminal type, sizes, the input
// inhibit with its operator errors, the cursor, and typing under the 3270 and 5250 rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator/EmulatorCore.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "tests/emulator/EmulatorFixture.h"
#include "tests/support/FakeSession.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using test::FakeField;
using test::Input;
using test::Protected;

using test::TFakeSession;

struct RecordingHooks final : EmulatorHooks {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> aids;
    std::thread::id putFieldsThread;
    int putFieldsCalls = 0;
    void KeyPressed(std::uint8_t byte) override { bytes.push_back(byte); }
    bool AidKeyPressed(const std::string& aid) override {
        aids.push_back(aid);
        return true;
    }
    bool CanSendKeys() override {
        putFieldsThread = std::this_thread::get_id();
        ++putFieldsCalls;
        return true;
    }
};

class EmulatorCoreTest : public test::EmulatorFixture<RecordingHooks> {
protected:
    std::string Cells(int row, int col, int count) const {
        std::string text;
        for (int c = col; c < col + count; ++c) text += static_cast<char>(m_grid.GetCharAt(c, row));
        return text;
    }
};

// ------------------------------------------------------------------ binding

TEST_F(EmulatorCoreTest, BindingSubscribesTheFiveCodesInModeFourPriorityFive) {
    m_core->SetOrvCom(m_session.get());
    struct Expected {
        std::uint8_t code;
        bool synchronous;
    };
    const std::vector<Expected> expected = {{ceSessionDisconnected, true}, {ceKbdUnLocked, true},
                                            {ceScreenChanged, true},       {ceSendAid, true},
                                            {ceReadFields, false}};
    std::vector<TOrvNotification> mine;
    for (const auto& entry : m_session->Notifications()) {
        if (entry.Subscriber == m_core.get() && entry.Handler) mine.push_back(entry);
    }
    ASSERT_EQ(expected.size(), mine.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].code, mine[i].Code) << i;
        EXPECT_EQ(expected[i].synchronous, mine[i].Synchronous) << i;
        EXPECT_EQ(4, mine[i].ThreadMode) << i;
        EXPECT_EQ(5, mine[i].Priority) << i;
    }
    EXPECT_TRUE(m_session->SynchronizeEvents());
}

int LiveEntries(const TOrvComApi& session, const Component* subscriber) {
    int count = 0;
    for (const auto& entry : session.Notifications()) count += entry.Subscriber == subscriber && entry.Handler ? 1 : 0;
    return count;
}

TEST_F(EmulatorCoreTest, RebindingMovesTheSubscriptionsAndNilOnlyUnbinds) {
    auto other = TOrvComApi::Make<TFakeSession>();
    m_core->SetOrvCom(m_session.get());
    m_core->SetOrvCom(other.get());
    EXPECT_EQ(0, LiveEntries(*m_session, m_core.get()));
    EXPECT_EQ(5, LiveEntries(*other, m_core.get()));
    EXPECT_EQ(other.get(), m_core->OrvCom());
    m_core->SetOrvCom(nullptr);
    EXPECT_EQ(0, LiveEntries(*other, m_core.get()));
    EXPECT_EQ(nullptr, m_core->OrvCom());
    // A session that goes first leaves the emulator unbound.
    m_core->SetOrvCom(other.get());
    other.reset();
    EXPECT_EQ(nullptr, m_core->OrvCom());
}

TEST_F(EmulatorCoreTest, TerminalTypeFollowsTheTypeTextElseTheModel) {
    struct Case {
        const char* type;
        const char* model;
        const char* expected;
    };
    const Case cases[] = {
        {"TN3270", "", "TN3270"},          {"tn3270", "IBM-3179-2", "TN3270"},
        {"TN5250", "", "TN5250"},          {"VT", "TN3270", "TN5250"},
        {"", "IBM-3278-2-E TN3270", "TN3270"}, {"", "IBM-3179-2", "TN5250"},
    };
    for (const Case& c : cases) {
        m_session->SetSessionType(c.type);
        m_session->SetModel(c.model);
        m_core->SetOrvCom(m_session.get());
        m_core->DetectTerminalType();
        EXPECT_EQ(c.expected, m_core->TerminalType()) << c.type << " / " << c.model;
        m_core->SetOrvCom(nullptr);
    }
}

TEST_F(EmulatorCoreTest, SizesComeFromTheSessionWithTheMessageRowOf5250) {
    struct Case {
        const char* type;
        int rows;
        int expected;
    };
    for (const Case& c : {Case{"TN3270", 24, 24}, Case{"TN5250", 24, 25}, Case{"TN5250", 27, 27}}) {
        TScreenProps props;
        ScreenGrid grid(props);
        EmulatorCore core(grid, props);
        auto session = TOrvComApi::Make<TFakeSession>();
        session->SetSessionType(c.type);
        session->ShowScreen(c.rows, 132, {});
        core.SetOrvCom(session.get());
        EXPECT_EQ(c.expected, grid.Rows()) << c.type << " " << c.rows;
        EXPECT_EQ(132, grid.Cols()) << c.type << " " << c.rows;
        core.SetOrvCom(nullptr);
    }
}

TEST_F(EmulatorCoreTest, ANewScreenIsShownWithTheCursorAtTheHostCursor) {
    Show("TN3270", {{2, 10, 5, "hello", true}}, Offset(2, 12) + 1);
    EXPECT_EQ("hello", Cells(1, 9, 5));
    EXPECT_EQ(Offset(2, 12), m_core->GetCursorPos());
}

// ------------------------------------------------------------------ inhibit

TEST_F(EmulatorCoreTest, WithInhibitDisabledAnOperatorErrorDoesNothing) {
    m_core->SetInputInhibitEnabled(false);
    Show("TN5250", {{2, 10, 5, "", true, false, Input({A::attNumericOnly})}}, Offset(2, 10) + 1);
    Type("a");
    EXPECT_FALSE(m_core->IsInputInhibited());
    EXPECT_TRUE(m_session->MessageLines().empty());
}

TEST_F(EmulatorCoreTest, Error21On5250WritesTheMessageLineAndOutlastsScreensWhileLuLu) {
    Show("TN5250", {{2, 10, 5, "", true}});
    std::vector<std::string> seen;
    m_core->OnInputInhibitChange = [&](EmulatorCore& core) {
        // Fired last: the state and the message line are in place.
        seen.push_back(core.InhibitText() + "|" + (core.IsInputInhibited() ? "on" : "off") + "|" +
                       std::to_string(m_session->MessageLines().size()));
    };
    m_core->SetInputInhibit("X-LOCK", 21);
    EXPECT_EQ(std::vector<std::string>{"0021 Mandatory enter field, must enter data"}, m_session->MessageLines());
    EXPECT_EQ("0021 Mandatory enter field, must enter data", m_grid.GetPlainRowText(25).substr(1, 43));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ("X-LOCK|on|1", seen.front());

    m_session->PushScreen(24, 80, {{2, 10, 5, "", true}});
    EXPECT_TRUE(m_core->IsInputInhibited());
    m_core->SetInputInhibit("", -1);
    EXPECT_TRUE(m_core->IsInputInhibited()) << "an operator error outlasts an unlock on an LU-LU session";
    m_session->SetState(ssSscpLu);
    m_core->SetInputInhibit("", -1);
    EXPECT_FALSE(m_core->IsInputInhibited());
    EXPECT_FALSE(m_core->LockedByError());
}

TEST_F(EmulatorCoreTest, AMessageLineLocksAtEachUpdateUnlessDisabled) {
    for (bool disable : {false, true}) {
        TScreenProps props;
        ScreenGrid grid(props);
        EmulatorCore core(grid, props);
        core.DisableKbdLockOnError = disable;
        auto session = TOrvComApi::Make<TFakeSession>();
        session->SetSessionType("TN5250");
        core.SetOrvCom(session.get());
        session->SetMessageLine("CPF0001 Something is wrong");
        session->PushScreen(24, 80, {{2, 10, 5, "", true}});
        EXPECT_EQ(!disable, core.IsInputInhibited()) << disable;
        EXPECT_EQ(disable ? "" : "X-LOCK", core.InhibitText()) << disable;
        session->PushScreen(24, 80, {{3, 10, 5, "", true}});
        EXPECT_EQ(!disable, core.IsInputInhibited()) << disable;
        core.SetOrvCom(nullptr);
    }
}

// ------------------------------------------------------------------ cursor

TEST_F(EmulatorCoreTest, AnOffsetOutsideTheViewportGoesToTheFirstInputField) {
    Show("TN3270", {{1, 30, 5, "label", false}, {3, 20, 5, "", true}});
    m_grid.Viewport().SetLeftCol(11);
    m_core->SetCursorPos(5);
    EXPECT_EQ(Offset(3, 20), m_core->GetCursorPos());

    m_session->PushScreen(24, 80, {{1, 30, 5, "label", false}});
    m_grid.Viewport().SetLeftCol(11);
    m_core->SetCursorPos(5);
    EXPECT_EQ(0, m_core->GetCursorPos());
}

TEST_F(EmulatorCoreTest, CursorMoveFiresBeforeCursorPosAlsoWithoutAChange) {
    Show("TN3270", {{3, 20, 5, "", true}});
    std::vector<std::string> events;
    m_core->OnCursorMove = [&](EmulatorCore& core) { events.push_back("move " + std::to_string(core.GetCursorPos())); };
    m_core->OnCursorPos = [&](EmulatorCore& core) { events.push_back("pos " + std::to_string(core.GetCursorPos())); };
    m_core->SetCursorPos(100);
    m_core->SetCursorPos(100);
    EXPECT_EQ((std::vector<std::string>{"move 100", "pos 100", "move 100", "pos 100"}), events);
    EXPECT_EQ(100, m_core->PreviousCursorPos());
    EXPECT_EQ(2, m_core->GetCursorRow());
    EXPECT_EQ(21, m_core->GetCursorCol());
}

TEST_F(EmulatorCoreTest, MoveCursorWrapsOrStopsAtTheEdges) {
    Show("TN3270", {});
    m_core->MoveCursor(-1, true);
    EXPECT_EQ(Offset(24, 80), m_core->GetCursorPos());
    m_core->MoveCursor(24 * 80, true);
    EXPECT_EQ(0, m_core->GetCursorPos());
    m_core->MoveCursor(24 * 80 + 5, false);
    EXPECT_EQ(Offset(24, 6), m_core->GetCursorPos());
}

// ------------------------------------------------------------------ typing

struct TypingCase {
    const char* name;
    const char* type;
    std::vector<FakeField> fields;
    int cursor;  // 0-based offset typed at
    const char* keys;
    int expectedCursor;
    const char* expectedCells;  // the cells of row 2 from column 10 (1-based), as typed
    int expectedError;          // -1: none
};

class EmulatorTypingTest : public EmulatorCoreTest, public ::testing::WithParamInterface<int> {};

const std::vector<TypingCase>& TypingCases() {
    static const std::vector<TypingCase> cases = {
        {"3270 autoskip: a full field before a protected numeric field jumps to the next input field",
         "TN3270",
         {{2, 10, 5, "", true}, {2, 16, 3, "123", false, false, Protected({A::attNumeric})}, {3, 10, 5, "", true}},
         (2 - 1) * 80 + 9, "abcde", (3 - 1) * 80 + 9, "abcde", -1},
        {"3270: a full field before an unprotected field lands after its attribute",
         "TN3270",
         {{2, 10, 5, "", true}, {2, 16, 3, "", true}, {3, 10, 5, "", true}},
         (2 - 1) * 80 + 9, "abcde", (2 - 1) * 80 + 15, "abcde", -1},
        {"3270 stores letters in a numeric field", "TN3270",
         {{2, 10, 5, "", true, false, Input({A::attNumeric})}}, 89, "ab", 91, "ab", -1},
        {"5250: a letter into a numeric-only field is error 9", "TN5250",
         {{2, 10, 5, "", true, false, Input({A::attNumericOnly})}}, 89, "1a", 90, "1", 9},
        {"5250: the sign position refuses every character", "TN5250",
         {{2, 10, 4, "", true, false, Input({A::attSignedNumeric})}}, 92, "1", 92, "", 11},
        {"5250: a signed numeric field takes only digits", "TN5250",
         {{2, 10, 4, "", true, false, Input({A::attSignedNumeric})}}, 89, "x", 89, "", 10},
        {"5250: digits only", "TN5250", {{2, 10, 4, "", true, false, Input({A::attDigits})}}, 89, "1,", 90, "1", 10},
        {"5250: alphabetic only", "TN5250",
         {{2, 10, 4, "", true, false, Input({A::attAlphabeticOnly})}}, 89, "a'b1", 92, "a'b", 8},
        {"5250 mono case upper-cases", "TN5250", {{2, 10, 4, "", true, false, Input({A::attMonoCase})}}, 89, "ab",
         91, "AB", -1},
        {"magnetic stripe stores nothing", "TN5250",
         {{2, 10, 4, "", true, false, Input({A::attMagneticStripe})}}, 89, "a", 89, "", -1},
        {"a protected cell is error 5", "TN3270", {{2, 10, 4, "text", false}}, 89, "a", 89, "text", 5},
        {"5250 numeric: the cursor steps over a mask character", "TN5250",
         {{2, 10, 5, "1/3", true, false, Input({A::attNumeric})}}, 89, "9", 91, "9/3", -1},
    };
    return cases;
}

TEST_P(EmulatorTypingTest, TypesUnderTheFieldRules) {
    const TypingCase& c = TypingCases()[static_cast<std::size_t>(GetParam())];
    Show(c.type, c.fields);
    m_core->SetCursorPos(c.cursor);
    Type(c.keys);
    EXPECT_EQ(c.expectedCursor, m_core->GetCursorPos()) << c.name;
    const std::string expected = c.expectedCells;
    std::string cells = Cells(1, 9, static_cast<int>(expected.size()));
    EXPECT_EQ(expected, cells) << c.name;
    EXPECT_EQ(c.expectedError >= 0, m_core->IsInputInhibited()) << c.name;
    if (c.expectedError >= 0 && std::string(c.type) == "TN5250") {
        ASSERT_EQ(1u, m_session->MessageLines().size()) << c.name;
        EXPECT_EQ(GetMessageText(OperatorErrorMessage(c.expectedError)), m_session->MessageLines().front()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EmulatorTypingTest, ::testing::Range(0, 12));

TEST_F(EmulatorCoreTest, TypingMarksTheFieldChangedInTheView) {
    Show("TN3270", {{2, 10, 5, "", true}});
    m_core->SetCursorPos(Offset(2, 10));
    Type("x");
    const TOrvField* field = m_grid.GetFieldAt(9, 1);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(0x80, field->Template() & 0x80);
    EXPECT_TRUE(m_core->Edited());
    EXPECT_EQ(Offset(2, 10), m_core->LastTypedCell());
}

TEST_F(EmulatorCoreTest, InsertWithNoRoomIsError12AndChangesNothing) {
    Show("TN3270", {{2, 10, 3, "ABC", true}});
    m_core->SetInsertMode(true);
    m_core->SetCursorPos(Offset(2, 10));
    Type("x");
    EXPECT_TRUE(m_core->IsInputInhibited());
    EXPECT_EQ("ABC", Cells(1, 9, 3));
    EXPECT_EQ(Offset(2, 10), m_core->GetCursorPos());
}

TEST_F(EmulatorCoreTest, InsertWithRoomShiftsTheRestRight) {
    for (const char* type : {"TN3270", "TN5250"}) {
        Show(type, {{2, 10, 5, "ABC", true}});
        m_core->SetInsertMode(true);
        m_core->SetCursorPos(Offset(2, 10));
        Type("x");
        EXPECT_FALSE(m_core->IsInputInhibited()) << type;
        EXPECT_EQ("xABC", Cells(1, 9, 4)) << type;
        m_core->SetInsertMode(false);
    }
}

TEST_F(EmulatorCoreTest, DeleteAtPullsTheFieldLeft) {
    Show("TN3270", {{2, 10, 5, "ABCD", true}});
    m_core->DeleteAt(10, 1);
    EXPECT_EQ(std::string("ACD\0\0", 5), Cells(1, 9, 5));
}

TEST_F(EmulatorCoreTest, AutoEnterAsksForEnterWhenTheFieldIsFull) {
    Show("TN3270", {{2, 10, 2, "", true, false, Input({A::attAutoEnter})}, {3, 10, 2, "", true}});
    m_core->SetCursorPos(Offset(2, 10));
    Type("ab");
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, m_hooks.aids);
}

TEST_F(EmulatorCoreTest, TabOrderDecidesTheNextField) {
    Show("TN3270", {{2, 10, 3, "", true, false, std::nullopt, 0, 1},
                    {4, 10, 3, "", true, false, std::nullopt, 0, 3},
                    {6, 10, 3, "", true, false, std::nullopt, 0, 2}});
    m_core->SetCursorPos(Offset(2, 10));
    m_core->NextField(true);
    EXPECT_EQ(Offset(6, 10), m_core->GetCursorPos());
    m_core->NextField(true);
    EXPECT_EQ(Offset(4, 10), m_core->GetCursorPos());
}

TEST_F(EmulatorCoreTest, NextFieldPassesOverTheRestOfAChain) {
    // The second field continues the first on the next row: one chain.
    Show("TN5250", {{2, 71, 10, "", true}, {3, 1, 10, "", true}, {5, 10, 3, "", true}});
    m_core->SetCursorPos(Offset(2, 72));
    m_core->NextField(true);
    EXPECT_EQ(Offset(5, 10), m_core->GetCursorPos());
    m_core->PriorField();
    EXPECT_EQ(Offset(2, 71), m_core->GetCursorPos());
}

TEST_F(EmulatorCoreTest, MandatoryFillKeepsTheCursorUntilFull) {
    Show("TN5250", {{2, 10, 4, "", true, false, Input({A::attMandatoryFill})}, {4, 10, 3, "", true}});
    m_core->SetCursorPos(Offset(2, 10));
    Type("ab");
    m_core->NextField(true);
    EXPECT_TRUE(m_core->IsInputInhibited());
    EXPECT_EQ(Offset(2, 12), m_core->GetCursorPos());
    EXPECT_EQ(GetMessageText(OperatorErrorMessage(14)), m_session->MessageLines().back());
}

TEST_F(EmulatorCoreTest, FirstFieldAndNextLineFindInputFields) {
    Show("TN3270", {{1, 2, 5, "title", false}, {3, 10, 3, "", true}, {5, 20, 3, "", true}});
    m_core->FirstField(true);
    EXPECT_EQ(Offset(3, 10), m_core->GetCursorPos());
    m_core->NextLine();
    EXPECT_EQ(Offset(5, 20), m_core->GetCursorPos());
    m_core->NextLine();
    EXPECT_EQ(Offset(3, 10), m_core->GetCursorPos());
}

TEST_F(EmulatorCoreTest, HexEntryBuildsOneByteOrRaisesItsTexts) {
    Show("TN3270", {{2, 10, 5, "", true}});
    m_core->StartHexEntry();
    m_core->TypeChar('4');
    m_core->TypeChar('1');
    EXPECT_EQ(std::vector<std::uint8_t>{0x41}, m_hooks.bytes);
    EXPECT_FALSE(m_core->HexEntry());

    const std::pair<const char*, const char*> bad[] = {
        {"3", "Invalid hexa key. Valid ranges are 4..9 , A..F"},
        {"4g", "Invalid hexa key. Valid ranges are 0..9 , A..F"},
    };
    for (const auto& [keys, text] : bad) {
        m_core->StartHexEntry();
        std::string raised;
        try {
            for (const char* k = keys; *k; ++k) m_core->TypeChar(static_cast<std::uint8_t>(*k));
        } catch (const EOrvException& e) {
            raised = e.what();
        }
        EXPECT_EQ(text, raised) << keys;
        EXPECT_FALSE(m_core->HexEntry()) << keys;
    }
}

TEST_F(EmulatorCoreTest, KeyCharNeedsAConnectedSession) {
    Show("TN3270", {{2, 10, 5, "", true}});
    m_session->SetConnected(false);
    EXPECT_FALSE(m_core->KeyChar('a'));
    m_session->SetConnected(true);
    std::vector<std::uint8_t> pressed;
    m_core->OnKeyPressed = [&](EmulatorCore&, std::uint8_t ch) { pressed.push_back(ch); };
    EXPECT_TRUE(m_core->KeyChar('a'));
    EXPECT_EQ(std::vector<std::uint8_t>{'a'}, pressed);
}

// ------------------------------------------------------------------ session edits

TEST_F(EmulatorCoreTest, ReadFieldsFromAWorkerRunsPutFieldsOnTheMainThread) {
    Show("TN3270", {{2, 10, 5, "", true}}, Offset(2, 10) + 1);
    Type("joe");
    std::atomic<bool> done = false;
    std::thread worker([&] {
        m_session->NotifyEvent(ceReadFields);
        done = true;
    });
    ASSERT_TRUE(AwaitQueued());
    Dispatcher::ProcessPending();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(1, m_hooks.putFieldsCalls);
    EXPECT_EQ(std::this_thread::get_id(), m_hooks.putFieldsThread);
    const auto inputs = m_session->GetEditFields()->Snapshot();
    ASSERT_EQ(1u, inputs.size());
    EXPECT_EQ("joe", inputs.front()->GetData().substr(0, 3));
    EXPECT_TRUE(inputs.front()->GetModified());
}

TEST_F(EmulatorCoreTest, ReadFieldsWhileTheHostIsBusyDoesNothing) {
    Show("TN3270", {{2, 10, 5, "", true}});
    m_session->NotifyEvent(ceSendAid);
    EXPECT_TRUE(m_core->HostBusy());
    m_session->NotifyEvent(ceReadFields);
    EXPECT_EQ(0, m_hooks.putFieldsCalls);
    m_session->NotifyEvent(ceKbdUnLocked);
    EXPECT_FALSE(m_core->HostBusy());
}

}  // namespace
}  // namespace orv
