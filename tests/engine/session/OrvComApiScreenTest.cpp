// The session base's screens: history, derived field lists, screen text, key strings, AID
// keys and hotspots.
#include "engine/session/IOrvHotspots.h"
#include "engine/session/OrvComApi.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270Field.h"
#include "platform/Thread.h"
#include "tests/support/SessionTestSupport.h"
#include "tests/support/FakeTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>

namespace orv {
namespace {

using test::FakeField;
using test::FakeTrace;
using test::MakeFakeField;
using test::SessionTest;
using Strings = std::vector<std::string>;

// A list of rows x cols made of field defs, as a rebuild leaves it.
std::shared_ptr<THostFields> List(int rows, int cols, const std::vector<FakeField>& defs) {
    // The list and each of its fields get the same dimensions. Positions depend on the column
    // count: row 2, column 1 is position 11 on a 10-column screen and 81 on an 80-column one.
    auto list = THostFields::Create<TORVFields>();
    list->SetRows(rows);
    list->SetCols(cols);
    for (const auto& def : defs) list->Add(MakeFakeField(def, rows, cols));
    return list;
}

// Place, length and text of one field. The defaulted comparison lets a test match a whole vector
// at once, so a missing, extra or reordered field fails it. The modified flag and the field class
// are not part of it and need their own checks.
struct Shape {
    int row, col, len;
    std::string data;
    bool operator==(const Shape&) const = default;
};

// Keeps the order of the list, which need not be the order on the screen. The split test relies on
// this when it expects a part on row 1 after one on row 3.
std::vector<Shape> Shapes(const THostFields& list) {
    std::vector<Shape> shapes;
    for (int i = 0; i < list.Count(); ++i) {
        const auto f = list.Items(i);
        shapes.push_back({f->Row(), f->Col(), f->Len(), f->GetData()});
    }
    return shapes;
}

// Writes each field as "[previous next gGroup]", where previous and next are indexes into the same
// list and -1 means no neighbour. "[-1 1 g0][0 -1 g0]" is therefore one field in two parts: entry
// 0 leads to entry 1, and both share group 0.
std::string Links(const THostFields& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
        const auto f = list.Items(i);
        text += "[" + std::to_string(f->PreviousPart()) + " " + std::to_string(f->NextPart()) + " g" +
                std::to_string(f->Group()) + "]";
    }
    return text;
}

// The screens in these tests belong to a connected session (a disconnected one rebuilds empty).
class ScreenTest : public SessionTest {
protected:
    // The base SetUp has to be called explicitly because this override hides it, and it runs
    // before m_session is touched.
    void SetUp() override {
        SessionTest::SetUp();
        m_session->SetConnected(true);
    }
};

// ---- History ----

TEST_F(ScreenTest, HistoryKeepsTheThreeNewestScreens) {
    // Four screens against a limit of three: "s1" drops out, while the counter still reaches 4.
    // The limit includes the screen in view, so the history now holds s4, s3 and s2.
    for (int i = 1; i <= 4; ++i) m_session->ShowScreen(2, 10, {{1, 1, 5, "s" + std::to_string(i), true}});
    EXPECT_EQ(4, m_session->ScreenCounter());
    EXPECT_EQ(3, m_session->HistoryCount());
    EXPECT_EQ(4, m_session->GetHostFields()->ScreenNumber());
    EXPECT_EQ(4, m_session->GetEditFields()->ScreenNumber());
    EXPECT_EQ("s4", m_session->GetHostFields()->Items(0)->GetData());

    // History mode shows an older screen and refuses input.
    m_session->SetHistoryIndex(2);
    EXPECT_TRUE(m_session->IsHistoryMode());
    EXPECT_EQ("s2", m_session->GetHostFields()->Items(0)->GetData());
    try {
        m_session->SetAidKey(akEnter);
        ADD_FAILURE();
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Input not allowed in history mode.", e.what());
    }
    // With three screens held, 2 is the last valid index. The refused call leaves the index where
    // it was, which is why the screen fetched next is still s2.
    EXPECT_THROW(m_session->SetHistoryIndex(3), std::out_of_range);
    // Holding this result keeps s2 alive. After s5 and s6 the history is s6, s5, s4, and s2 can be
    // reached through this variable alone.
    const auto kept = m_session->GetScreenInfo();

    // A rebuild leaves history mode; a screen handed out outlives its place in the history.
    m_session->ShowScreen(2, 10, {{1, 1, 5, "s5", true}});
    m_session->ShowScreen(2, 10, {{1, 1, 5, "s6", true}});
    EXPECT_FALSE(m_session->IsHistoryMode());
    EXPECT_EQ("s6", m_session->GetHostFields()->Items(0)->GetData());
    EXPECT_EQ("s2", kept->Fields()->Items(0)->GetData());
}

TEST_F(ScreenTest, AnEmptyUntouchedScreenIsReplaced) {
    m_session->ShowScreen(2, 10, {{1, 1, 5, "first", true}});
    m_session->ShowScreen(2, 10, {});  // empty
    EXPECT_TRUE(m_session->IsScreenEmpty());
    m_session->ShowScreen(2, 10, {{1, 1, 5, "third", true}});
    // Three screens were shown, but "third" took the place of the empty one, so two remain. The
    // counter does not go back for the replaced screen: the numbers run on to 3.
    EXPECT_EQ(2, m_session->HistoryCount());
    EXPECT_EQ(3, m_session->ScreenCounter());
    EXPECT_EQ(3, m_session->GetHostFields()->ScreenNumber());

    // An empty screen whose input field was typed into stays.
    m_session->ShowScreen(2, 10, {{1, 1, 5, "", true}});
    // A screen counts as empty when its fields hold no text, even though it does have a field.
    EXPECT_TRUE(m_session->IsScreenEmpty());
    m_session->GetEditFields()->Items(0)->SetTemplate(0x80);
    EXPECT_TRUE(m_session->AnyFieldModified());
    m_session->ShowScreen(2, 10, {{1, 1, 5, "x", true}});
    EXPECT_EQ(3, m_session->HistoryCount());
}

TEST_F(ScreenTest, ClearHistoryLeavesTheEmptyCurrentScreen) {
    m_session->ShowScreen(2, 10, {{1, 1, 5, "a", true}});
    // Clearing drops the screen in view along with the older ones. The getters still return usable
    // lists afterwards, just without fields, so callers need no null check.
    m_session->ClearHistory();
    EXPECT_EQ(0, m_session->HistoryCount());
    EXPECT_EQ(0, m_session->GetHostFields()->Count());
    EXPECT_EQ(0, m_session->GetEditFields()->Count());
}

TEST_F(ScreenTest, RebuildOfADisconnectedSessionEmptiesTheScreen) {
    // Undoes the connect done in SetUp. The rebuild reads the flag each time it runs, so
    // reconnecting is enough for the same screen to appear afterwards.
    m_session->SetConnected(false);
    m_session->ShowScreen(2, 10, {{1, 1, 5, "a", true}});
    EXPECT_EQ(0, m_session->GetHostFields()->Count());
    m_session->SetConnected(true);
    m_session->ShowScreen(2, 10, {{1, 1, 5, "a", true}});
    EXPECT_EQ(1, m_session->GetHostFields()->Count());
    // One rebuild fills the joined lists as well as the plain ones, so no separate call is needed
    // before reading them.
    EXPECT_EQ(1, m_session->GetJoinedFields()->Count());
    EXPECT_EQ(1, m_session->GetJoinedEditFields()->Count());
}

// ---- Derived lists ----

TEST(TOrvComApiLists, EditFieldsAndExcludedEmptyFields) {
    for (bool exclude : {false, true}) {
        SCOPED_TRACE(exclude ? "excluding" : "keeping");
        // One field for each combination that matters: empty protected, empty input, protected
        // with text, and an input field of length 0. The last never reaches the edit list,
        // whichever way the flag is set.
        auto fields = List(2, 10, {{1, 1, 3, "", false}, {1, 5, 5, "", true}, {2, 1, 4, "txt", false}, {2, 6, 0, "", true}});
        fields->SetCursorPos(5);
        fields->SetAidText("PF3");
        auto edit = THostFields::Create<TORVFields>();
        TOrvComApi::BuildEditFields(*fields, *edit, exclude, 1);
        EXPECT_EQ((std::vector<Shape>{{1, 5, 5, ""}}), Shapes(*edit));
        // Dropping the empty protected field in front moves the input field from index 1 to 0. The
        // edit list shares the object instead of copying it, so a change made through either list
        // shows in both.
        EXPECT_EQ(fields->Items(exclude ? 0 : 1), edit->Items(0));  // the same object
        EXPECT_EQ(exclude ? 2 : 4, fields->Count());  // the empty protected field and the empty 0-length one go
        // Cursor, dimensions and AID text are carried over from the source list, so the edit list
        // can be used on its own.
        EXPECT_EQ(5, edit->CursorPos());
        EXPECT_EQ(10, edit->Cols());
        EXPECT_EQ("PF3", edit->AidText());
    }
}

TEST(TOrvComApiLists, ContinuedEditFieldsAreChained) {
    // Row-end parts of one field: 1..10 and 11..13, then a separate field.
    auto fields = List(3, 10, {{1, 1, 10, "", true}, {2, 1, 3, "", true}, {2, 6, 2, "", true}, {3, 1, 5, "", false}});
    auto edit = THostFields::Create<TORVFields>();
    TOrvComApi::BuildEditFields(*fields, *edit, false, 1);
    // Parts are chained when one starts right where the last one ended: 10 is followed by 11, but
    // 13 is not followed by 16. The chain shares one group number and the next field gets a new
    // one. The protected field on row 3 is not in the edit list and so has no entry.
    EXPECT_EQ("[-1 1 g0][0 -1 g0][-1 -1 g1]", Links(*edit));
}

TEST(TOrvComApiLists, LastFieldWrapsIntoRowOne) {
    struct Case {
        const char* name;
        std::vector<FakeField> fields;
        // Content of screen position 1. A nonzero value means an attribute sits there, which
        // separates the last field from the first and prevents the wrap.
        std::uint8_t firstCell;
        // Expected result in the notation of Links. In the wrapped case "[2 -1 g1][-1 -1 g0][-1 0
        // g1]" the field at 1,1 continues entry 2, and those two share group 1, while the field
        // between them forms group 0.
        const char* links;
    };
    // 3 x 10 screens; the last input field runs from 26 past the end (30) into row 1.
    const Case cases[] = {
        {"wrapped", {{1, 1, 4, "", true}, {2, 3, 3, "", true}, {3, 6, 5, "", true}}, 0, "[2 -1 g1][-1 -1 g0][-1 0 g1]"},
        {"attribute in position 1", {{1, 1, 4, "", true}, {2, 3, 3, "", true}, {3, 6, 5, "", true}}, 1,
         "[-1 -1 g0][-1 -1 g1][-1 -1 g2]"},
        {"first part continues on row 2",
         {{1, 1, 10, "", true}, {2, 1, 2, "", true}, {2, 5, 3, "", true}, {3, 6, 5, "", true}},
         0,
         "[3 1 g1][0 -1 g1][-1 -1 g0][-1 0 g1]"},
        {"last field ends on the screen", {{1, 1, 4, "", true}, {3, 6, 4, "", true}}, 0, "[-1 -1 g0][-1 -1 g1]"},
    };
    // A wrap needs the last field to fill the final cell: from 26, length 5 covers 26 to 30, while
    // length 4 stops at 29 and stays unlinked. When the first field itself continues on row 2, the
    // chain has three parts and runs 3, 0, 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fields = List(3, 10, c.fields);
        auto edit = THostFields::Create<TORVFields>();
        TOrvComApi::BuildEditFields(*fields, *edit, false, c.firstCell);
        EXPECT_EQ(c.links, Links(*edit));
    }
}

TEST(TOrvComApiLists, AdjacentFieldsJoin) {
    // The first two fields cover 1 to 5 and 6 to 10 without a gap, so they join. The third starts
    // at 12, leaving position 11 between, and stays separate.
    auto fields = List(2, 20, {{1, 1, 5, "ab", true}, {1, 6, 5, "cd", true}, {1, 12, 3, "xyz", false}});
    fields->SetCursorPos(3);
    fields->SetAidText("ENTER");
    auto joined = THostFields::Create<TORVFields>();
    auto joinedEdit = THostFields::Create<TORVFields>();
    TOrvComApi::JoinFields(*fields, *joined, *joinedEdit);
    // Each part but the last is padded to its full length before the next is appended: "ab" takes
    // five cells, giving "ab   cd". Without the padding "cd" would move to the wrong column.
    EXPECT_EQ((std::vector<Shape>{{1, 1, 10, "ab   cd"}, {1, 12, 3, "xyz"}}), Shapes(*joined));
    ASSERT_EQ(1, joinedEdit->Count());
    // Both output lists hold the same joined object, so an edit through one is seen through the
    // other.
    EXPECT_EQ(joined->Items(0), joinedEdit->Items(0));
    EXPECT_EQ(typeid(TOrvField), typeid(*joined->Items(0)));  // plain fields, not header-style ones
    EXPECT_EQ(3, joined->CursorPos());
    EXPECT_EQ("ENTER", joinedEdit->AidText());

    // Writing the joined field writes the screen fields it is made of.
    joined->Items(0)->SetData("1234567");
    // The text is cut at the length of each part: the first takes five characters and the
    // remaining two go to the second.
    EXPECT_EQ("12345", fields->Items(0)->GetData());
    EXPECT_EQ("67", fields->Items(1)->GetData());
}

TEST(TOrvComApiLists, FieldsSplitAtRowEnds) {
    // Each field is cut where its row ends. Twelve cells from column 6 give 5 on row 1 and 7 on
    // row 2. Five cells from 3,8 give 3, and the other 2 wrap from the last row to 1,1. Fifteen
    // cells from 2,9 give 2, 10 and 3, the last again on row 1.
    auto fields = List(3, 10, {{1, 6, 12, "ABCDEFGHIJKL", true}, {3, 8, 5, "VWXYZ", true}, {2, 9, 15, "abcdefghijklmno", false}});
    auto split = THostFields::Create<TORVFields>();
    auto splitEdit = THostFields::Create<TORVFields>();
    TOrvComApi::SplitFields(*fields, *split, *splitEdit);
    // Parts come out in the order of their source fields, not sorted by position, so the source
    // list is deliberately out of screen order too.
    EXPECT_EQ((std::vector<Shape>{{1, 6, 5, "ABCDE"},
                                  {2, 1, 7, "FGHIJKL"},
                                  {3, 8, 3, "VWX"},
                                  {1, 1, 2, "YZ"},
                                  {2, 9, 2, "ab"},
                                  {3, 1, 10, "cdefghijkl"},
                                  {1, 1, 3, "mno"}}),
              Shapes(*split));
    EXPECT_EQ(typeid(THostBasicField), typeid(*split->Items(1)));  // parts keep the list's field class
    // Two parts from each of the two input fields. The three parts of the protected field do not
    // go into the edit list.
    EXPECT_EQ(4, splitEdit->Count());
    EXPECT_FALSE(split->Items(0)->GetModified());
    EXPECT_EQ(3, fields->Count());  // the source stays as it was
}

TEST(TOrvComApiLists, FieldsSplitAsAGivenClassKeepItsBehaviour) {
    auto fields = List(3, 10, {{1, 6, 12, "ABCDEFGHIJKL", true}});
    auto split = THostFields::Create<TORVFields>();
    auto splitEdit = THostFields::Create<TORVFields>();
    // The free function takes the field class as its last argument, unlike the static member,
    // which keeps the class of the list. The source fields are basic ones, so the 3270 type
    // checked below can come from this argument alone.
    SplitFields(*fields, *split, *splitEdit, FieldClassOf<TOrv3270Field>);
    ASSERT_EQ(2, split->Count());
    EXPECT_EQ("ABCDE", split->Items(0)->GetData());
    EXPECT_EQ("FGHIJKL", split->Items(1)->GetData());
    // On a polymorphic object typeid compares the exact dynamic type, so a base or a derived class
    // would fail as well.
    EXPECT_EQ(typeid(TOrv3270Field), typeid(*split->Items(0)));
    EXPECT_EQ(typeid(TOrv3270Field), typeid(*split->Items(1)));
    EXPECT_FALSE(split->Items(0)->GetModified());  // copies keep the source's attributes
    EXPECT_FALSE(split->Items(1)->GetModified());
    splitEdit->Items(0)->SetData("typed");  // a 3270 field marks itself modified
    EXPECT_TRUE(splitEdit->Items(0)->GetModified());
}

// ---- Screen text ----

TEST_F(ScreenTest, TextOfPositionRanges) {
    const std::string row1(80, 'a');
    const std::string row2 = "0123456789ABCDEFGHIJ" + std::string(60, 'b');
    m_session->ShowScreen(3, 80, {}, {row1, row2, "last"});
    // An end position of 0 means the end of the screen. The short third row is padded with blanks
    // to the full 80 columns, so the result has 3 x 80 characters.
    EXPECT_EQ(row1 + row2 + "last" + std::string(76, ' '), m_session->GetText(1, 0, false, false));
    // Position 85 is row 2, column 5, which holds "4". Both ends of the range are included, so 85
    // to 90 gives six characters.
    EXPECT_EQ("456789", m_session->GetText(85, 90, false, false));
    // With the last flag set, each character is followed by a second one, so six positions return
    // twelve characters.
    EXPECT_EQ("4e5e6e7e8e9e", m_session->GetText(85, 90, false, true));
    // A range runs across a row end without any separator: 79 and 80 are the last cells of row 1,
    // and 81 is the first of row 2.
    EXPECT_EQ("aa0", m_session->GetText(79, 81, false, false));
    // A start below 1 is raised to 1. The text therefore begins with rows 1 and 2, and offset 160
    // is position 161, the first cell of row 3.
    EXPECT_EQ("last", m_session->GetText(-3, 164, false, false).substr(160));
    // A range that ends before it starts gives an empty string, not an exception.
    EXPECT_EQ("", m_session->GetText(90, 85, false, false));
    EXPECT_EQ(row2, m_session->GetScreenRow(2));
}

TEST_F(ScreenTest, SetTextWritesTheInputFieldThatCoversThePosition) {
    m_session->SetConnected(true);
    m_session->ShowScreen(3, 80,
                          {{2, 3, 10, "old", true}, {2, 1, 10, "protected", false}, {2, 20, 5, "", true}, {1, 5, 5, "", true}});
    // Position 85 is row 2, column 5, two cells into the input field that starts at column 3. The
    // old text is replaced as a whole, with blanks up to the written position, hence "  xy". The
    // protected field covers the same cell and is passed over.
    m_session->SetText(85, "xy");
    const auto fields = m_session->GetHostFields();
    EXPECT_EQ("  xy", fields->Items(0)->GetData());
    EXPECT_EQ("protected", fields->Items(1)->GetData());
    EXPECT_EQ("", fields->Items(2)->GetData());
    EXPECT_EQ("", fields->Items(3)->GetData());
    // PutText takes row and column. Column 12 is the tenth and last cell of the field, so one
    // character fits, and the earlier "xy" is replaced by blanks.
    m_session->PutText(2, 12, "overlong");
    EXPECT_EQ(std::string(9, ' ') + "o", fields->Items(0)->GetData());  // cut to the field
}

// ---- Key strings ----

TEST_F(ScreenTest, KeyStrings) {
    struct Case {
        const char* keys;
        // 1 lies in A and 12 in B. 7 lies in the gap between them, which typing and tabbing refuse
        // but an AID key accepts.
        int cursor;     // position of the cursor
        Strings before; // data of A (1..5), B (11..15), C (21..30)
        Strings after;
        std::vector<int> aids;
        bool invalidCursor = false;
    };
    // Points to keep: text after an AID key is dropped, "@@" types one "@" while a single "@"
    // makes the string type nothing, and an unclosed brace is typed as it stands. Twelve letters
    // flow over as 5, 5 and 2. Typing "xy" with the cursor at 12 still starts at the first cell of
    // B, giving "xy345". A backward tab from A wraps to C.
    const Case cases[] = {
        {"abc{TAB}def{ENTER}", 1, {"", "", ""}, {"abc", "def", ""}, {akEnter}},
        {"{ENTER}xyz", 1, {"", "", ""}, {"", "", ""}, {akEnter}},
        {"{enter}", 1, {"", "", ""}, {"", "", ""}, {akEnter}},
        {"a@@b", 1, {"", "", ""}, {"a@b", "", ""}, {}},
        {"a@b", 1, {"", "", ""}, {"", "", ""}, {}},
        {"abcdefghijkl", 1, {"", "", ""}, {"abcde", "fghij", "kl"}, {}},
        {"xy", 12, {"", "12345", ""}, {"", "xy345", ""}, {}},
        {"{TAB-}zz", 1, {"", "", ""}, {"", "", "zz"}, {}},
        {"{LEFTTAB}{RIGHTTAB}{TAB+}q", 1, {"", "", ""}, {"", "q", ""}, {}},
        {"{ERASEFIELD}{PF3}", 12, {"", "hello", ""}, {"", "", ""}, {akPF3}},
        {"{BACKSPACE}{unknown}", 12, {"", "hello", ""}, {"", "hello", ""}, {}},
        {"a{b", 1, {"", "", ""}, {"a{b", "", ""}, {}},
        {"abc", 7, {"", "", ""}, {"", "", ""}, {}, true},
        {"{TAB}", 7, {"", "", ""}, {"", "", ""}, {}, true},
        {"{PA2}abc", 7, {"", "", ""}, {"", "", ""}, {akPA2}},
    };
    m_session->SetConnected(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case gets a new screen, so text from the case before cannot leak into its result.
        m_session->ShowScreen(3, 10, {{1, 1, 5, c.before[0], true}, {2, 1, 5, c.before[1], true}, {3, 1, 10, c.before[2], true}});
        m_session->GetEditFields()->SetCursorPos(static_cast<std::int16_t>(c.cursor));
        // The session's record of AID keys grows over all cases. Remembering its size lets the
        // check below compare just the keys sent by this string.
        const auto keysBefore = m_session->AidKeys().size();
        if (c.invalidCursor) {
            try {
                m_session->SendKeys(c.keys);
                ADD_FAILURE() << "no exception";
            } catch (const EParameterError& e) {
                EXPECT_STREQ("Invalid cursor position", e.what());
            }
        } else {
            m_session->SendKeys(c.keys);
        }
        // Reached after a refused string too, which proves that the exception comes before any
        // field is changed or key sent.
        const auto edit = m_session->GetEditFields();
        EXPECT_EQ(c.after, (Strings{edit->Items(0)->GetData(), edit->Items(1)->GetData(), edit->Items(2)->GetData()}));
        const auto aids = m_session->AidKeys();
        EXPECT_EQ(c.aids, std::vector<int>(aids.begin() + static_cast<std::ptrdiff_t>(keysBefore), aids.end()));
    }
}

TEST_F(ScreenTest, TypingMovesTheCursorAndTabsMoveBoth) {
    m_session->SetConnected(true);
    m_session->ShowScreen(3, 10, {{1, 1, 5, "", true}, {2, 1, 5, "", true}});
    m_session->GetEditFields()->SetCursorPos(1);
    m_session->SendKeys("ab");
    // Two characters typed from position 1 leave the cursor at 3, the next free cell.
    EXPECT_EQ(3, m_session->GetEditFields()->CursorPos());
    m_session->SendKeys("{TAB}");
    EXPECT_EQ(11, m_session->GetEditFields()->CursorPos());
    // A tab has to update the cursor of the host list as well, not just that of the edit list.
    EXPECT_EQ(11, m_session->GetHostFields()->CursorPos());
}

TEST_F(ScreenTest, AidKeyNamesTheAid) {
    // An empty name marks a number that has no AID text: reset, page left, record backspace and
    // the unassigned 200.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {akEnter, "ENTER"}, {akClear, "CLEAR"}, {akATTN, "ATTN"}, {akSysReq, "SYSREQ"}, {akPF1, "PF1"},
        {akPF24, "PF24"},   {akPA1, "PA1"},     {akPA3, "PA3"},   {akReset, ""},        {akPgUp, "PGUP"},
        {akPgDown, "PGDOWN"}, {akPgLeft, ""},   {akPrint, "PRINT"}, {akHelp, "HELP"},   {akRecordBackSpace, ""},
        {200, ""},
    };
    for (const auto& [number, name] : cases) {
        SCOPED_TRACE(name);
        m_session->SetAidKey(number);
        EXPECT_EQ(number, m_session->LastAidKey());
        EXPECT_EQ(name, m_session->GetAidString());
        // GetAidKey is derived from the AID text, so a key without a name reads as 0, although
        // LastAidKey still returns the number that was set.
        EXPECT_EQ(*name ? number : 0, m_session->GetAidKey());
    }
    // The lookup from name to number ignores case.
    m_session->SetAidString("pf12");
    EXPECT_EQ(akPF12, m_session->GetAidKey());
}

TEST_F(ScreenTest, AidKeyWaitsForALockedKeyboard) {
    FakeTrace trace;
    m_session->SetOrvTrace(&trace);
    m_session->SetConnected(true);
    m_session->NotifyEvent(ceSessionConnected);
    // The lock has to follow the connect event, because that event releases the keyboard.
    m_session->NotifyEvent(ceKbdLocked);
    // SetAidKey blocks until the keyboard is unlocked, so it needs its own thread while this one
    // raises the unlock.
    std::thread worker([&] { m_session->SetAidKey(akEnter); });
    // The worker is inside the unlock wait once its call record is written.
    const bool waiting = trace.AwaitRecord("4:WaitForUnlock");
    // Not an ASSERT: returning early would destroy a std::thread that is still joinable, which
    // ends the whole program. The unlock and the join must be reached even when this check fails.
    EXPECT_TRUE(waiting);
    EXPECT_EQ(0, m_session->LastAidKey());
    m_session->NotifyEvent(ceKbdUnLocked);
    worker.join();
    EXPECT_EQ(akEnter, m_session->LastAidKey());
    EXPECT_EQ("ENTER", m_session->GetAidString());
    // No waiting time is needed, since the worker has been joined and the record must already
    // exist.
    EXPECT_TRUE(trace.AwaitRecord("5:WaitForUnlock,True", std::chrono::milliseconds(0)));
}

// ---- Hotspots ----

class FakeHotspots final : public Component, public IOrvHotspots {
public:
    explicit FakeHotspots(TOrvComApi& session) : m_session(session) {}

    void MatchScreen(const std::shared_ptr<THostFields>& fields) override {
        ranOn = std::this_thread::get_id();
        // Tests the lock from the thread that runs the match. The lock is recursive, so a thread
        // that holds it would succeed as well; the result tells something only when the match runs
        // in another thread than the rebuild.
        lockWasFree = m_session.TryLockScreen();
        // A successful try must be paired with one release, or the session would stay locked after
        // the match.
        if (lockWasFree) m_session.UnLockScreen();
        matched = fields;
        ++calls;
    }

    std::thread::id ranOn;
    bool lockWasFree = false;
    std::shared_ptr<THostFields> matched;
    std::atomic<int> calls = 0;

private:
    TOrvComApi& m_session;
};

TEST_F(ScreenTest, HotspotsRunOnTheMainThreadAfterTheScreenLockIsReleased) {
    FakeHotspots hotspots(*m_session);
    m_session->SetOrvHotSpots(&hotspots);
    m_session->SetConnected(true);
    m_session->SetSynchronizeEvents(true);
    Thread reader([&] { m_session->ShowScreen(2, 10, {{1, 1, 5, "a", true}}); });
    // This Join runs calls handed to the main thread while it waits, which the reader depends on.
    // A plain std::thread join would not run them.
    ASSERT_EQ(WaitResult::Signalled, reader.Join(kBoundMs));
    EXPECT_EQ(1, hotspots.calls.load());
    EXPECT_EQ(std::this_thread::get_id(), hotspots.ranOn);
    EXPECT_TRUE(hotspots.lockWasFree);
    EXPECT_EQ(m_session->GetHostFields(), hotspots.matched);

    // Not synchronised: in the rebuilding thread, under its lock.
    m_session->SetSynchronizeEvents(false);
    std::thread::id worker;
    Thread plain([&] {
        worker = std::this_thread::get_id();
        m_session->ShowScreen(2, 10, {{1, 1, 5, "b", true}});
    });
    ASSERT_EQ(WaitResult::Signalled, plain.Join(kBoundMs));
    // The worker id is written before the thread ends and read after the join, so it needs no
    // further protection. The lock flag is not checked this time, because the rebuilding thread
    // holds the lock itself.
    EXPECT_EQ(worker, hotspots.ranOn);

    // A screen change without a rebuild counts the screen and applies the hotspots too.
    m_session->ScreenChanged(false);
    // Two rebuilds and this plain change make three. The screen counter moves in step with the
    // hotspot calls.
    EXPECT_EQ(3, hotspots.calls.load());
    EXPECT_EQ(3, m_session->ScreenCounter());
    m_session->SetOrvHotSpots(nullptr);
    m_session->ScreenChanged(false);
    EXPECT_EQ(3, hotspots.calls.load());
}

}  // namespace
}  // namespace orv
