/*
 * Checks lists of screen fields: changing them, finding fields by index, key, position, label or
 * caption, reading the screen as text, and saving and loading them. Most tests build a list with
 * Screen() and compare results as short position texts from Where(), where a null result reads
 * "none". Lists can be attached to a master and can have a source list; the tests in the middle
 * show which values travel between attached lists and which stay with one. The stream tests
 * compare with fixed bytes, so a change of the format shows there. The last test reads a list from
 * two threads while a third rebuilds it.
 */
#include "engine/fields/HostFields.h"
#include "engine/base/OrvExceptions.h"
#include "tests/support/HexBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace orv {
namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;
using test::FromHex;
using test::Hex;

// Differs from kText only in the unprotected attribute, so where a test treats inputs and texts
// differently, protection alone is the reason.
const Set kInput{A::attUnProtected, A::attNormal, A::attAlphanumeric, A::attDisplay, A::attNonModified};
const Set kText{A::attProtected, A::attNormal, A::attAlphanumeric, A::attDisplay, A::attNonModified};

// Rows and columns count from 1. A field without a name in its spec is left unnamed, so it can be
// reached by its position, such as R3C2, but not by a name.
struct FieldDef {
    int row;
    int col;
    int len;
    const char* data;
    bool input;
    const char* name = "";
};

// A screen of rows x cols built from field specs, in the given order.
std::shared_ptr<THostFields> Screen(int rows, int cols, std::initializer_list<FieldDef> specs, bool labelSearch = false) {
    // The first argument is the master, null here, so the list stands alone. labelSearch decides
    // whether Items() may fall back to labels and captions. The fields go in as listed, and that
    // order matters: several lookups return the first match.
    auto list = THostFields::Create<TORVFields>(nullptr, labelSearch);
    list->SetRows(rows);
    list->SetCols(cols);
    for (const auto& s : specs) {
        auto f = CreateField<THostBasicField>(cols, rows);
        f->SetRow(static_cast<std::int16_t>(s.row));
        f->SetCol(static_cast<std::int16_t>(s.col));
        f->SetLen(static_cast<std::int16_t>(s.len));
        f->StoreAttr(s.input ? kInput : kText);
        f->SetData(s.data);
        if (*s.name) f->SetName(s.name);
        list->Add(std::move(f));
    }
    return list;
}

struct Lookup {
    const char* text;
    const char* found;
};

// Turns a lookup result into text, so that a missing field shows up as a failed comparison and not
// as access through a null pointer.
std::string Where(const FieldPtr& f) {
    return f ? "R" + std::to_string(f->Row()) + "C" + std::to_string(f->Col()) : "none";
}

TEST(THostFields, NewListHasItsHeaderField) {
    const auto list = THostFields::Create();
    const auto& header = list->HeaderField();
    EXPECT_EQ(Set({A::attProtected, A::attAlphanumeric, A::attHigh, A::attDisplay, A::attNonModified}), header.Attr());
    // The header field has its own size of 80 by 24 from the start, while Rows() and Cols() of a
    // new list are 0. It is kept apart from the list's fields and does not count in Count().
    EXPECT_EQ(80, header.Cols());
    EXPECT_EQ(24, header.Rows());
    EXPECT_EQ(0, list->Count());
    EXPECT_EQ(2, list->HeaderVersion());
    EXPECT_FALSE(list->FieldsSet());
    EXPECT_FALSE(list->Locked());
}

TEST(THostFields, AddInsertDeleteIndexOf) {
    const auto list = Screen(24, 80, {{1, 1, 3, "A", false}, {1, 10, 3, "B", false}});
    auto middle = CreateField<TOrvField>(80, 24);
    list->Insert(1, middle);
    EXPECT_EQ(1, list->IndexOf(middle.get()));
    EXPECT_EQ(3, list->Count());
    list->Delete(1);
    EXPECT_EQ(-1, list->IndexOf(middle.get()));
    EXPECT_EQ(2, list->Count());
    // With two fields left, index 2 is already past the last one for Delete. Insert would accept 2
    // as the end, so its failing case has to be 3.
    EXPECT_THROW(list->Delete(2), std::out_of_range);
    EXPECT_THROW(list->Insert(3, middle), std::out_of_range);
    EXPECT_THROW(list->Add(nullptr), std::invalid_argument);
}

TEST(THostFields, RangesGoInWholeOrNotAtAll) {
    const auto list = Screen(24, 80, {{1, 1, 3, "A", false}, {1, 10, 3, "D", false}});
    const auto made = [](const char* text) {
        auto f = CreateField<TOrvField>(80, 24);
        f->SetLen(3);
        f->SetData(text);
        return FieldPtr(std::move(f));
    };
    // B and C go between A and D, E is added at the end, and an empty range changes nothing: the
    // order becomes ABCDE.
    list->InsertRange(1, {made("B"), made("C")});
    list->AddRange({made("E")});
    list->AddRange({});
    std::string order;
    for (const auto& f : list->Snapshot()) order += f->GetData();
    EXPECT_EQ("ABCDE", order);

    // The valid field X stands before the null one. The range must be checked before anything is
    // added, or X would stay behind and the count below would be 6.
    EXPECT_THROW(list->AddRange({made("X"), nullptr}), std::invalid_argument);
    EXPECT_THROW(list->InsertRange(6, {made("X")}), std::out_of_range);
    EXPECT_THROW(list->InsertRange(-1, {made("X")}), std::out_of_range);
    EXPECT_EQ(5, list->Count());

    const auto empty = THostFields::Create();
    // Inserting at an index equal to the count is an append, so 0 is valid for an empty list.
    empty->InsertRange(0, {made("F"), made("G")});
    EXPECT_EQ("G", empty->Items(1)->GetData());
}

TEST(THostFields, RemoveIfDropsTheMatchingFieldsOnly) {
    const auto list = Screen(24, 80, {{1, 1, 3, "", false}, {1, 5, 3, "B", false}, {2, 1, 3, "", true}, {2, 5, 3, "", false}});
    const auto held = list->Items(0);
    // Two of the four fields are both protected and empty: R1C1 and R2C5. R1C5 has text and R2C1
    // is an input, so each fails one half of the condition and stays, in the old order.
    EXPECT_EQ(2, list->RemoveIf([](const TOrvField& f) { return !f.GetEditable() && f.GetData().empty(); }));
    EXPECT_EQ("R1C5 R2C1", Where(list->Items(0)) + " " + Where(list->Items(1)));
    EXPECT_EQ(2, list->Count());
    EXPECT_EQ(1, held->Row());  // still usable by its holder
    EXPECT_EQ(0, list->RemoveIf([](const TOrvField&) { return false; }));
}

TEST(THostFields, EmptyingClearsFieldsSetAndKeepsHandedOutFields) {
    for (const bool clear : {false, true}) {
        const auto list = Screen(24, 80, {{1, 1, 5, "KEPT", true}});
        const auto held = list->Items(0);
        // The flag is raised first, since a new list has it false anyway and the check after
        // emptying would prove nothing. RemoveAll and Clear must both lower it.
        list->SetFieldsSet(true);
        if (clear) list->Clear();
        else list->RemoveAll();
        EXPECT_EQ(0, list->Count());
        EXPECT_FALSE(list->FieldsSet());
        EXPECT_EQ("KEPT", held->GetData());
    }
}

TEST(THostFields, ItemsByEveryKeyForm) {
    const auto list = Screen(24, 80,
                             {{2, 10, 5, "12.50", true, "AMOUNT"}, {1, 1, 8, "TITLE", false}, {3, 2, 4, "", true}});
    // A key may be a position, a position with length, or a name, in either case. A given length
    // has to match, so R2C10L6 finds nothing although a field starts there. TITLE is the text of a
    // field, not its name, and this list was made without label search.
    const Lookup cases[] = {
        {"R2C10L5", "R2C10"}, {"r2c10", "R2C10"}, {"amount", "R2C10"}, {"AMOUNT", "R2C10"},
        {"R2C10L6", "none"},  {"R1C1", "R1C1"},   {"r1c1l8", "R1C1"},  {"R3C2", "R3C2"},
        {"", "none"},         {"R9C9", "none"},   {"TITLE", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, Where(list->Items(c.text))) << c.text;
    EXPECT_EQ("R2C10", Where(list->Items(0)));
    EXPECT_EQ("R3C2", Where(list->Items(2)));
    // An index outside the list gives a null pointer and no exception, unlike Delete and Insert.
    EXPECT_EQ("none", Where(list->Items(3)));
    EXPECT_EQ("none", Where(list->Items(7)));
    EXPECT_EQ("none", Where(list->Items(-1)));
}

TEST(THostFields, ItemsFallsBackToLabelAndCaption) {
    const auto list = Screen(24, 80,
                             {{1, 2, 2, "7", false}, {1, 6, 10, "", true},
                              {3, 2, 10, "Last name", false}, {3, 14, 20, "", true}},
                             true);
    // The list has four fields, so 7 is no index. It is then tried as the text "7", which is the
    // label at R1C2 and leads to the input beside it. The list made without label search below
    // finds nothing for the same text.
    EXPECT_EQ("R1C6", Where(list->Items(7)));  // an index out of range, tried as its text
    EXPECT_EQ("R3C14", Where(list->Items("Lastname")));
    EXPECT_EQ("R3C14", Where(list->Items("last name")));
    EXPECT_EQ("none", Where(list->Items("")));
    const auto plain = Screen(24, 80, {{1, 2, 2, "7", false}, {1, 6, 10, "", true}});
    EXPECT_EQ("none", Where(plain->Items("7")));
}

TEST(THostFields, PositionLookups) {
    const auto list = Screen(24, 80, {{1, 1, 4, "", false}, {2, 5, 3, "", true}, {2, 9, 2, "", true},
                                      {2, 5, 1, "", false}});
    // FieldByRowCol matches the start position only: column 6 lies inside the field at column 5
    // and finds nothing. Two fields start at R2C5, at index 1 and 3, and the earlier one is
    // returned.
    EXPECT_EQ(0, list->IndexOf(list->FieldByRowCol(1, 1).get()));
    EXPECT_EQ(1, list->IndexOf(list->FieldByRowCol(2, 5).get()));
    EXPECT_EQ("none", Where(list->FieldByRowCol(2, 6)));

    struct {
        int start;
        bool wrap;
        int expectedIndex;
    } const finds[] = {{0, false, 1}, {2, false, 3}, {4, false, -1}, {4, true, 1}, {-5, false, 1}, {99, true, 1}};
    // The search begins at the start index, so 2 skips the match at 1 and finds the one at 3.
    // Beyond the end only a wrap leads back to index 1, and a negative start counts as 0. Note the
    // argument order: column 5 comes before row 2, the reverse of FieldByRowCol.
    for (const auto& c : finds) {
        EXPECT_EQ(c.expectedIndex, list->IndexOf(list->FindByRowCol(c.start, c.wrap, 5, 2).get()))
            << c.start << " wrap " << c.wrap;
    }

    struct {
        int col;
        bool inclusive;
        const char* found;
    } const spans[] = {{5, false, "R2C5"}, {7, false, "R2C5"}, {8, false, "none"}, {4, false, "none"},
                       {4, true, "R2C5"},  {8, true, "R2C5"},  {11, true, "R2C9"}, {12, true, "none"}};
    // R2C5 has length 3 and covers columns 5 to 7; inclusive adds one column on each side, 4 to 8.
    // Column 8 is also the one before R2C9, but the earlier field in the list wins. R2C9 covers 9
    // and 10, so 11 still counts and 12 does not.
    for (const auto& c : spans) EXPECT_EQ(c.found, Where(list->FieldAtRowCol(2, c.col, c.inclusive))) << c.col;
}

TEST(THostFields, CursorField) {
    const auto list = Screen(24, 80, {{2, 5, 3, "", true}});
    struct {
        int cursor;
        const char* found;
    } const cases[] = {{85, "R2C5"}, {84, "R2C5"}, {88, "R2C5"}, {89, "none"}, {5, "none"}};
    // The cursor is a single position counted from 1: 85 is 80 + 5, row 2, column 5. The column
    // before the field (84) and the one after its end (88) still belong to it; 89 does not.
    // Position 5 is in row 1.
    for (const auto& c : cases) {
        list->SetCursorPos(static_cast<std::int16_t>(c.cursor));
        EXPECT_EQ(c.found, Where(list->GetCursorField())) << c.cursor;
    }
    const auto empty = THostFields::Create();
    empty->SetCursorPos(1);
    EXPECT_EQ("none", Where(empty->GetCursorField()));

    // A list with a source answers from the source.
    const auto edit = THostFields::Create(list, true, list);
    edit->SetCursorPos(85);
    EXPECT_EQ(0, edit->Count());
    EXPECT_EQ("R2C5", Where(edit->GetCursorField()));
}

// Rows of a small screen: a label before each input, and one-character inputs labelled by
// the text three columns on.
const std::initializer_list<FieldDef> kLabelScreen = {
    {1, 2, 5, "Name:", false}, {1, 8, 10, "", true},
    {2, 2, 8, "Acct No.", false}, {2, 11, 6, "", true},
    {3, 1, 0, "", false}, {3, 2, 1, "", true}, {3, 5, 6, "Option", false},
    {4, 1, 6, "", false}, {4, 10, 5, "", true},
    {5, 2, 5, "Above", false},
    {6, 2, 5, "", true},
};

TEST(THostFields, FindByLabel) {
    // This list is made without label search, and FindByLabel works all the same: the flag only
    // decides whether Items() falls back to it.
    const auto list = Screen(24, 80, kLabelScreen);
    // The screen text is reduced before it is compared: case, blanks and punctuation do not count,
    // so AcctNo finds "Acct No.". The text searched for is not reduced in the same way, and "Acct
    // No." itself finds nothing.
    const Lookup cases[] = {
        {"name", "R1C8"}, {"NAME", "R1C8"}, {"AcctNo", "R2C11"}, {"Acct No.", "none"},
        {"option", "R3C2"},  // the one-character rule
        {"R3C1", "R3C2"},    // a text without label characters is named by its position
        {"r4c1", "R4C10"},   {"Above", "none"},  // a label on the row above does not count
        {"missing", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, Where(list->FindByLabel(c.text))) << c.text;
}

TEST(THostFields, FindByLabelSearchesTheSource) {
    const auto host = Screen(24, 80, kLabelScreen);
    const auto edit = THostFields::Create<TORVFields>(host, true, host);
    // Only the input is put into the edit list, as the same object the host list holds. Its label
    // exists in the source alone, so a search over the edit list's own fields would miss it.
    edit->Add(host->Items(1));
    EXPECT_EQ("R1C8", Where(edit->FindByLabel("name")));
    EXPECT_EQ("R1C8", Where(edit->Items("name")));
}

const std::initializer_list<FieldDef> kCaptionScreen = {
    {1, 2, 4, "User", false},  // nothing beside it: the inputs below count
    {3, 2, 10, "", true},
    {5, 1, 20, "", true},
    {6, 2, 4, "Name", false}, {6, 8, 10, "", true},                            // right after
    {7, 2, 4, "City", false}, {7, 10, 2, "", false}, {7, 20, 10, "", true},    // further on
    {8, 2, 3, "Zip", false}, {8, 10, 4, "Note", false}, {8, 20, 5, "", true},  // walk ends
    {9, 2, 5, "", true}, {9, 8, 6, "Phone ", false},                           // right before
    {10, 2, 6, "e-mail", false}, {10, 10, 20, "", true},
    {11, 2, 6, "E-Mail", false}, {11, 10, 20, "", true},
    {12, 2, 4, "Code", false}, {12, 8, 2, "", false}, {12, 12, 3, "", false}, {12, 40, 2, "", true},
    {13, 2, 4, "Pick", false}, {13, 8, 1, "A", false}, {13, 12, 2, "", true},  // the N-th on its row
};

TEST(THostFields, FindByCaption) {
    const auto list = Screen(24, 80, kCaptionScreen);
    // A number in brackets selects among the candidates. Below User, at column 2, the inputs
    // covering that column are R3C2, R5C1 (columns 1 to 20) and R9C2, in this order, so User (2)
    // is R5C1. Inputs starting at column 8 or beyond are passed over. Without a number the first
    // one counts.
    const Lookup cases[] = {
        {"User", "R3C2"},    {"User (2)", "R5C1"}, {"user(1)", "R3C2"},
        {"User (3)", "R9C2"},  // the third input below covering its column
        {"User (2", "R5C1"},  // no closing bracket: the number runs to the end
        {"Name", "R6C8"},    {"N a m e", "R6C8"}, {"City", "R7C20"},
        {"Zip", "R9C2"},  // Note ends the walk before R8C20; the input below counts
        {"Phone", "R9C2"},   {"e-mail", "R10C10"},
        {"E-MAIL", "R10C10"},  // lower-cased first, so only the lower-case screen text ends with it
        {"Code", "R12C40"},    // a protected field without caption letters does not end the walk
        {"Pick (2)", "R13C12"}, {"Pick", "none"},
        {"", "none"},        {"(2)", "none"},     {"nowhere", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, Where(list->FindByCaption(c.text))) << c.text;
    // A caption that is not on the screen gives a null pointer, but brackets holding something
    // other than a number raise an exception, so callers that pass on user text have to expect
    // both.
    EXPECT_THROW(list->FindByCaption("User (x)"), std::invalid_argument);
}

TEST(THostFields, FindByCaptionCountsInputsBelowOverEveryCaption) {
    // Two captions reading "Qty"; the count of inputs below runs over both.
    const auto list = Screen(24, 80, {{1, 2, 3, "Qty", false}, {2, 2, 5, "", true},
                                      {4, 2, 3, "Qty", false}, {5, 2, 5, "", true}});
    EXPECT_EQ("R2C2", Where(list->FindByCaption("Qty")));
    // The first caption counts R2C2 (1) and R5C2 (2); the second counts R5C2 again (3).
    EXPECT_EQ("R5C2", Where(list->FindByCaption("Qty (3)")));
    // Number 2 is reached while the first caption is still being counted; only 3 needs the second
    // one. Both end at R5C2 because that input lies below both captions.
    EXPECT_EQ("R5C2", Where(list->FindByCaption("Qty (2)")));
}

// Row 1: ABC, a field of length 0, DE padded to 4; row 2: a field cut at the row end, and a
// field inside an earlier field's span (skipped); row 3: nothing.
const std::initializer_list<FieldDef> kSmallScreen = {
    {1, 1, 3, "ABC", false}, {1, 4, 0, "Q", false}, {1, 5, 4, "DE", true},
    {2, 1, 4, "LMNOP", false}, {2, 3, 2, "xx", false}, {2, 8, 5, "VWXYZ", true},
};

TEST(THostFields, GetRowText) {
    // On row 1, ABC fills columns 1 to 3, the field of length 0 leaves column 4 blank, and DE is
    // padded over columns 5 to 8. On row 2, LMNOP is cut to its length of 4, and the field
    // starting at column 8 has room for three characters.
    const auto list = Screen(3, 10, kSmallScreen);
    struct {
        int row;
        bool spaced;
        const char* text;
    } const cases[] = {
        {1, false, "ABC DE    "},
        {2, false, "LMNO   VWX"},
        {3, false, "          "},
        {1, true, "A B C   D E         "},
    };
    // The result has the width of the screen whatever the row holds: 10 characters here, or 20
    // when spaced, as each character is followed by a blank.
    for (const auto& c : cases) EXPECT_EQ(c.text, list->GetRowText(c.row, c.spaced)) << c.row;
    // Rows run from 1 to 3 on this screen. The exception is caught by hand because its message is
    // compared as well, which EXPECT_THROW does not do.
    for (const int row : {0, 4, -1}) {
        try {
            list->GetRowText(row);
            ADD_FAILURE() << "row " << row;
        } catch (const EParameterError& e) {
            EXPECT_STREQ("Invalid row", e.what());
        }
    }
}

TEST(THostFields, GetRowTextCutsAtTheRowEnd) {
    const auto list = Screen(24, 80, {{5, 75, 10, "0123456789", true}});
    // From column 75 to 80 there is room for 80 - 75 + 1 = 6 of the ten characters, so the rest
    // must not run over into the next row.
    EXPECT_EQ(std::string(74, ' ') + "012345", list->GetRowText(5));
}

TEST(THostFields, GetTextStartsOneBeforeFrom) {
    const auto list = Screen(3, 10, kSmallScreen);
    // The three rows of ten characters joined together. Positions count from 1, so row 2 starts at
    // position 11.
    const std::string screen = "ABC DE    LMNO   VWX          ";
    struct {
        int from;
        int to;
        std::string text;
    } const cases[] = {
        {1, 0, screen},
        {-3, 2, "AB"},
        {12, 15, "LMNO"},     // row 2, columns 2 to 5 asked: one position earlier
        {11, 13, "LMN"},      // the first column of a row is not moved
        {5, 14, " DE    LMN"},  // across a row end
        {25, 99, "      "},
        {4, 3, ""},
        {31, 40, ""},
    };
    // A to of 0 means the end of the screen, and limits outside it are drawn in: -3 becomes 1 and
    // 99 becomes 30. Asking for 12 to 15 gives four characters starting at 11, since from is moved
    // back by one. The length stays what was asked; 5 to 14 still gives ten characters.
    for (const auto& c : cases) EXPECT_EQ(c.text, list->GetText(c.from, c.to)) << c.from << ".." << c.to;

    const auto wide = Screen(2, 80, {{2, 1, 80, "....ABCDEFGHIJ", false}});
    // Position 85 is row 2, column 5, so the text starts at column 4 with the last of the four
    // dots and ends with E at column 9.
    EXPECT_EQ(".ABCDE", wide->GetText(85, 90));  // row 2, columns 4 to 9
    EXPECT_EQ("", THostFields::Create()->GetText(1, 0));
}

TEST(THostFields, ScreenValuesReachEveryListOfAScreen) {
    using Setter = void (*)(THostFields&, int);
    using Getter = int (*)(const THostFields&);
    // A setter and getter pair for one value, so that the same loop can check four values. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Value {
        const char* name;
        Setter set;
        Getter get;
    };
    const Value values[] = {
        {"cursor", [](THostFields& l, int v) { l.SetCursorPos(static_cast<std::int16_t>(v)); },
         [](const THostFields& l) { return int{l.CursorPos()}; }},
        {"rows", [](THostFields& l, int v) { l.SetRows(v); }, [](const THostFields& l) { return l.Rows(); }},
        {"cols", [](THostFields& l, int v) { l.SetCols(v); }, [](const THostFields& l) { return l.Cols(); }},
        {"screen number", [](THostFields& l, int v) { l.SetScreenNumber(v); },
         [](const THostFields& l) { return l.ScreenNumber(); }},
    };
    for (const auto& value : values) {
        // Each list takes a turn as the one being set, the master first and then the three
        // attached ones. A value set through an attached list must go up to the master and from
        // there to the others.
        for (int which = 0; which < 4; ++which) {
            const auto fields = THostFields::Create<TORVFields>();
            const auto edit = THostFields::Create<TORVFields>(fields, true, fields);
            const auto joined = THostFields::Create<TORVFields>(fields);
            const auto joinedEdit = THostFields::Create<TORVFields>(fields, true, joined);
            THostFields* lists[] = {fields.get(), edit.get(), joined.get(), joinedEdit.get()};
            value.set(*lists[which], 100 + which);
            for (const auto* list : lists) EXPECT_EQ(100 + which, value.get(*list)) << value.name << " via " << which;
        }
    }
}

TEST(THostFields, AttachedListsOutliveTheirHolders) {
    auto fields = THostFields::Create();
    auto edit = THostFields::Create(fields);
    {
        // This list is destroyed at once while its master lives on. Setting the cursor below goes
        // through the master, which has to cope with attached lists that no longer exist.
        const auto gone = THostFields::Create(fields);
    }
    fields.reset();  // the attached list keeps its master
    edit->SetCursorPos(42);
    EXPECT_EQ(42, edit->CursorPos());
}

// Numbering a screen reaches its attached lists, but a number an attached list got alone (a
// copy, a renewal) is its own until the screen is numbered again, and it is the number the
// list saves and hands on. A list attached later starts at 0, as a new list does.
TEST(THostFields, AnAttachedListKeepsANumberOfItsOwnUntilTheScreenIsNumberedAgain) {
    const auto fields = THostFields::Create<TORVFields>();
    const auto edit = THostFields::Create<TORVFields>(fields, true, fields);
    // Saves and reloads into a new, unattached list, so the number returned is the one that was
    // written to the stream and not one passed on by a master.
    const auto saved = [](THostFields& list) {
        std::stringstream stream;
        list.SaveToStream(stream, false);
        const auto loaded = THostFields::Create<TORVFields>();
        loaded->LoadFromStream(stream, FieldClassOf<TOrvField>);
        return loaded->ScreenNumber();
    };
    const auto copied = [](const THostFields& list) {
        const auto copy = THostFields::Create<TORVFields>();
        copy->CopyFrom(&list);
        return copy->ScreenNumber();
    };
    fields->SetScreenNumber(5);
    const auto source = THostFields::Create<TORVFields>();
    source->SetScreenNumber(9);
    // The copy brings 9 to the edit list alone, and the master stays at 5. Saving and copying the
    // edit list must then use 9, the number it reports, and not the master's.
    edit->CopyFrom(source.get());
    EXPECT_EQ(9, edit->ScreenNumber());
    EXPECT_EQ(5, fields->ScreenNumber());
    EXPECT_EQ(9, saved(*edit));
    EXPECT_EQ(9, copied(*edit));

    fields->SetScreenNumber(6);
    EXPECT_EQ(6, edit->ScreenNumber());
    EXPECT_EQ(6, saved(*edit));
    EXPECT_EQ(6, copied(*edit));

    // Renewing an attached list resets only its own number to 0, whereas setting the number
    // through it, as done with 7 below, reaches the master too.
    edit->Renew();
    EXPECT_EQ(0, edit->ScreenNumber());
    EXPECT_EQ(6, fields->ScreenNumber());
    fields->Renew();
    EXPECT_EQ(0, fields->ScreenNumber());
    EXPECT_EQ(0, edit->ScreenNumber());

    edit->SetScreenNumber(7);
    EXPECT_EQ(7, fields->ScreenNumber());
    EXPECT_EQ(7, edit->ScreenNumber());
    EXPECT_EQ(0, THostFields::Create<TORVFields>(fields)->ScreenNumber());

    // A list two steps down keeps what it was given, as its master's own lists do.
    const auto below = THostFields::Create<TORVFields>(edit);
    // A number goes one step up and to the lists attached there: setting 8 through this list
    // reaches edit, its master. Numbering fields with 10 then reaches edit but not this list,
    // which is attached to edit and not to fields.
    below->SetScreenNumber(8);
    EXPECT_EQ(8, below->ScreenNumber());
    EXPECT_EQ(8, edit->ScreenNumber());
    fields->SetScreenNumber(10);
    EXPECT_EQ(10, edit->ScreenNumber());
    EXPECT_EQ(8, below->ScreenNumber());
}

TEST(THostFields, HeaderSizesSetThisListOnly) {
    const auto fields = THostFields::Create();
    const auto edit = THostFields::Create(fields);
    // SetRows and SetCols reach the other lists of the screen; these two setters change only the
    // list they are called on, and the master keeps its 0 by 0.
    edit->SetHeaderRows(27);
    edit->SetHeaderCols(132);
    EXPECT_EQ(27, edit->Rows());
    EXPECT_EQ(132, edit->Cols());
    EXPECT_EQ(0, fields->Rows());
    EXPECT_EQ(0, fields->Cols());
}

// The lists of a screen hold the cursor and size a pass through them gave, until one of them
// changes its own: then a derived list may no longer take them as given.
TEST(THostFields, SharedCursorAndSizeLastUntilOneListChangesItsOwn) {
    using List = std::shared_ptr<THostFields>;
    struct Case {
        const char* change;
        void (*apply)(const List& fields, const List& edit);
        bool shared;
    };
    const Case cases[] = {
        {"none", [](const List&, const List&) {}, true},
        {"all of them again through an attached list", [](const List&, const List& e) { e->SetCursorAndSize(5, 80, 24); }, true},
        {"the cursor of all", [](const List& f, const List&) { f->SetCursorPos(9); }, true},
        {"the header rows of the first", [](const List& f, const List&) { f->SetHeaderRows(27); }, false},
        {"the header columns of an attached list", [](const List&, const List& e) { e->SetHeaderCols(132); }, false},
        {"the first renewed", [](const List& f, const List&) { f->Renew(); }, false},
        {"an attached list renewed", [](const List&, const List& e) { e->Renew(); }, false},
        {"a copy into an attached list", [](const List&, const List& e) { e->CopyFrom(Screen(27, 132, {}).get()); }, false},
        {"a list attached anew", [](const List& f, const List&) { THostFields::Create(f); }, false},
    };
    for (const auto& c : cases) {
        const auto fields = THostFields::Create<TORVFields>();
        const auto edit = THostFields::Create<TORVFields>(fields, true, fields);
        const auto joined = THostFields::Create<TORVFields>(fields);
        // The lists have equal values at this point, but sharing depends on a pass having gone
        // through them and not on comparing values.
        EXPECT_FALSE(edit->SharesCursorAndSizeOf(*fields)) << "before any pass";
        fields->SetCursorAndSize(5, 80, 24);
        c.apply(fields, edit);
        EXPECT_EQ(c.shared, edit->SharesCursorAndSizeOf(*fields)) << c.change;
        // The joined list is not changed in any of these cases, and yet it stops sharing too: one
        // list changing its own values ends the state for the whole group. Even a list attached
        // and dropped at once has that effect.
        EXPECT_EQ(c.shared, joined->SharesCursorAndSizeOf(*fields)) << c.change;
    }
    // Only a list attached to the one asked about shares with it, and that one must be first.
    const auto fields = THostFields::Create<TORVFields>();
    const auto edit = THostFields::Create<TORVFields>(fields);
    const auto below = THostFields::Create<TORVFields>(edit);
    const auto apart = THostFields::Create<TORVFields>();
    // Passes are made from both lower levels, so that the refusals below cannot be put down to a
    // missing pass.
    below->SetCursorAndSize(5, 80, 24);
    edit->SetCursorAndSize(5, 80, 24);
    EXPECT_TRUE(edit->SharesCursorAndSizeOf(*fields));
    // Sharing is a relation between an attached list and its master, so a list does not share with
    // itself. The last check fails for another reason: below is attached to edit, but edit has a
    // master of its own and is not the first list.
    EXPECT_FALSE(fields->SharesCursorAndSizeOf(*fields));
    EXPECT_FALSE(apart->SharesCursorAndSizeOf(*fields));
    EXPECT_FALSE(below->SharesCursorAndSizeOf(*edit));
}

TEST(THostFields, CopyFromTakesTheFieldClassOfTheFirstField) {
    const auto source = Screen(24, 80, {{1, 1, 5, "HELLO", false, "TITLE"}});
    source->SetCursorPos(81);
    source->SetAidText("PF3");
    source->SetScreenNumber(12);
    source->SetHeaderFlag1(1);
    source->SetHeaderFlag2(1);
    source->HeaderField().SetLen(20);
    source->HeaderField().SetData("MESSAGE");

    const auto copy = THostFields::Create();
    // The target already holds a field of another class, which shows that the class of the copies
    // is taken from the source's first field and not from what the target contains.
    copy->Add(CreateField<TOrvField>(80, 24));
    copy->CopyFrom(source.get());
    EXPECT_EQ(2, copy->Count());  // existing fields stay
    const auto field = copy->Items(1);
    EXPECT_NE(nullptr, dynamic_cast<THostBasicField*>(field.get()));
    // The copy is a new field object, so later changes to one list's field do not show in the
    // other.
    EXPECT_NE(source->Items(0), field);
    EXPECT_EQ("HELLO", field->GetData());
    EXPECT_EQ("TITLE", field->GetName());
    EXPECT_EQ(81, copy->CursorPos());
    EXPECT_EQ("PF3", copy->AidText());
    EXPECT_EQ(12, copy->ScreenNumber());
    EXPECT_EQ(24, copy->Rows());
    EXPECT_EQ(1, copy->HeaderFlag2());
    EXPECT_EQ("MESSAGE", copy->HeaderField().GetData());

    const auto plainSource = THostFields::Create();
    plainSource->Add(CreateField<TOrvField>(80, 24));
    const auto plainCopy = THostFields::Create();
    plainCopy->CopyFrom(plainSource.get());
    EXPECT_EQ(nullptr, dynamic_cast<THostBasicField*>(plainCopy->Items(0).get()));
    // Copying from a null pointer does nothing: the one field copied before is still the only one.
    plainCopy->CopyFrom(nullptr);
    EXPECT_EQ(1, plainCopy->Count());
}

// A 24 x 80 screen: cursor 85, flags 1 and 1, screen 300, AID ENTER; HELLO at row 2,
// column 10, and a hidden input holding "pw".
std::shared_ptr<THostFields> StreamScreen() {
    // The header sizes and flags differ from what a new list has, so a value lost in saving or
    // loading cannot pass unnoticed as a default.
    auto list = THostFields::Create<TORVFields>();
    list->SetHeaderRows(24);
    list->SetHeaderCols(80);
    list->SetCursorPos(85);
    list->SetHeaderFlag1(1);
    list->SetHeaderFlag2(1);
    list->SetScreenNumber(300);
    list->SetAidText("ENTER");
    auto hello = CreateField<THostBasicField>(80, 24);
    hello->StoreAttr(kInput);
    hello->SetRow(2);
    hello->SetCol(10);
    hello->SetLen(5);
    hello->SetData("HELLO");
    list->Add(hello);
    auto hidden = CreateField<THostBasicField>(80, 24);
    // Set operators turn the input attributes into those of a hidden field. This is the field
    // whose text must not be written in the clear when masking is asked for.
    hidden->StoreAttr(kInput - A::attDisplay + A::attNonDisplay + A::attInvisible);
    hidden->SetRow(3);
    hidden->SetCol(10);
    hidden->SetLen(8);
    hidden->SetData("pw");
    list->Add(hidden);
    return list;
}

const std::string kHeaderItems =
    "02 00 02 55 06 01 01 06 01 01 06 01 18 06 01 50 06 01 02 03 2C 01 06 05 45 4E 54 45 52 01";
const std::string kHeaderRecord = "02 00 02 00 02 00 02 03 04 05 92 00 00 06 01 00 06 00 02 00 02 FF 02 FF 02 FF";
const std::string kHelloRecord =
    "02 02 02 0A 02 05 02 03 04 06 94 00 00 06 01 00 06 05 48 45 4C 4C 4F 02 00 02 FF 02 FF 02 FF";
const std::string kMaskedRecord =
    "02 03 02 0A 02 08 02 03 04 06 AC 00 00 06 01 00 06 02 2A 2A 02 00 02 FF 02 FF 02 FF";
// The expected stream in order: header items, the record of the header field, one record for each
// of the two fields, and a closing byte. Keeping the parts apart lets the later tests cut, replace
// or repeat them.
const std::string kStream = kHeaderItems + " " + kHeaderRecord + " " + kHelloRecord + " " + kMaskedRecord + " 00";

// The string is built from iterators, so zero bytes inside the data do not end it.
std::string StreamBytes(const std::string& hex) {
    const auto bytes = FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

TEST(THostFields, StreamRoundTrip) {
    const auto list = StreamScreen();
    std::stringstream stream;
    // With true, text of hidden fields is written as asterisks, one for each character: pw becomes
    // **. The list itself keeps its text, as checked below. Both stream positions go back to 0, so
    // a load can follow without a seek.
    list->SaveToStream(stream, true);
    EXPECT_EQ(kStream, Hex(stream.str()));
    EXPECT_EQ(0, stream.tellp());
    EXPECT_EQ(0, stream.tellg());
    EXPECT_EQ("pw", list->Items(1)->GetData());

    const auto loaded = THostFields::Create<TORVFields>();
    // The stream does not name a class for its fields; the function passed here decides which one
    // is created, and the cast below checks that it was used.
    EXPECT_TRUE(loaded->LoadFromStream(stream, FieldClassOf<THostBasicField>));
    EXPECT_EQ(0, stream.tellg());
    EXPECT_EQ(85, loaded->CursorPos());
    EXPECT_EQ(24, loaded->Rows());
    EXPECT_EQ(80, loaded->Cols());
    EXPECT_EQ(300, loaded->ScreenNumber());
    EXPECT_EQ("ENTER", loaded->AidText());
    EXPECT_EQ(1, loaded->HeaderFlag1());
    ASSERT_EQ(2, loaded->Count());
    EXPECT_NE(nullptr, dynamic_cast<THostBasicField*>(loaded->Items(0).get()));
    EXPECT_EQ("HELLO", loaded->Items(0)->GetData());
    EXPECT_EQ("**", loaded->Items(1)->GetData());

    std::stringstream again;
    // Masking is off this time and the bytes are still the same, because the loaded list holds the
    // asterisks as its actual text.
    loaded->SaveToStream(again, false);
    EXPECT_EQ(kStream, Hex(again.str()));
}

TEST(THostFields, EmptyAidTextTravelsAsABlank) {
    const auto list = THostFields::Create();
    std::stringstream stream;
    list->SaveToStream(stream, false);
    // Saving changes the list as well: its empty AID text is now a blank. Loading turns the blank
    // into an empty text again, and the preset OLD proves that it really was replaced.
    EXPECT_EQ(" ", list->AidText());
    EXPECT_NE(std::string::npos, Hex(stream.str()).find("06 01 20 01"));
    const auto loaded = THostFields::Create();
    loaded->SetAidText("OLD");
    EXPECT_TRUE(loaded->LoadFromStream(stream, FieldClassOf<TOrvField>));
    EXPECT_EQ("", loaded->AidText());
}

TEST(THostFields, LoadReadsEveryHeaderVersionAndStringForm) {
    const std::string fieldsPart = " 01 " + kHeaderRecord + " " + kHelloRecord + " 00";
    struct {
        const char* name;
        std::string head;
        int screenNumber;
        const char* aid;
    } const cases[] = {
        {"version 1: screen number only", "02 00 02 55 06 01 01 06 01 01 06 01 18 06 01 50 06 01 01 02 07", 7, "OLD"},
        {"version 2", "02 00 02 55 06 01 01 06 01 01 06 01 18 06 01 50 06 01 02 02 07 06 03 20 50 46", 7, "PF"},
        {"version 3: neither", "02 00 02 55 06 01 01 06 01 01 06 01 18 06 01 50 06 01 03", 5, "OLD"},
        {"long and UTF-8 strings", "02 00 02 55 0C 01 00 00 00 01 06 01 01 06 01 18 06 01 50 06 01 02 02 07 "
                                   "14 02 00 00 00 C3 A9", 7, "\xE9"},
    };
    for (const auto& c : cases) {
        std::stringstream stream(StreamBytes(c.head + fieldsPart));
        const auto loaded = THostFields::Create();
        // These values are set beforehand to show what each header version brings. Version 1
        // replaces the number with 7 and leaves OLD, version 2 replaces both, and version 3 leaves
        // 5 and OLD as they are.
        loaded->SetScreenNumber(5);
        loaded->SetAidText("OLD");
        EXPECT_TRUE(loaded->LoadFromStream(stream, FieldClassOf<TOrvField>)) << c.name;
        EXPECT_EQ(c.screenNumber, loaded->ScreenNumber()) << c.name;
        EXPECT_EQ(c.aid, loaded->AidText()) << c.name;
        EXPECT_EQ(80, loaded->Cols()) << c.name;
        ASSERT_EQ(1, loaded->Count()) << c.name;
        EXPECT_EQ("HELLO", loaded->Items(0)->GetData()) << c.name;
        // The loaded field gets its screen width from the header read just before it, since this
        // list had no size of its own.
        EXPECT_EQ(80, loaded->Items(0)->Cols()) << c.name;
    }
}

TEST(THostFields, LoadStartsAtTheStreamPositionAndAppends) {
    std::stringstream stream(StreamBytes("AA BB " + kStream));
    // Reading begins where the stream stands, past the two extra bytes, but afterwards the
    // position is 0 and not 2. The two fields read are added to the one already there, giving
    // three.
    stream.seekg(2);
    const auto list = Screen(24, 80, {{1, 1, 1, "X", false}});
    EXPECT_TRUE(list->LoadFromStream(stream, FieldClassOf<THostBasicField>));
    EXPECT_EQ(3, list->Count());
    EXPECT_EQ(0, stream.tellg());
}

// Cut the golden stream at every length: a cut header raises, a cut field list keeps the
// complete records before the cut, and reading never goes past the cut.
TEST(THostFields, TruncatedStreamKeepsTheFieldsRead) {
    const auto whole = FromHex(kStream);
    const auto size = [](const std::string& hex) { return FromHex(hex).size(); };
    // The limits are computed from the parts of the expected stream, so they follow when one of
    // those constants changes.
    const std::size_t headerEnd = size(kHeaderItems) + size(kHeaderRecord);
    const std::size_t helloEnd = headerEnd + size(kHelloRecord);
    const std::size_t maskedEnd = helloEnd + size(kMaskedRecord);
    // The longest cut lacks only the closing byte. Both fields have been read by then, but the
    // load still returns false: without that byte the list counts as incomplete.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::stringstream stream(std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        const auto list = THostFields::Create();
        if (cut < headerEnd) {
            EXPECT_THROW(list->LoadFromStream(stream, FieldClassOf<THostBasicField>), EReadError) << cut;
        } else {
            EXPECT_FALSE(list->LoadFromStream(stream, FieldClassOf<THostBasicField>)) << cut;
            const int expected = cut < helloEnd ? 0 : cut < maskedEnd ? 1 : 2;
            EXPECT_EQ(expected, list->Count()) << cut;
        }
        EXPECT_LE(stream.tellg(), static_cast<std::streamoff>(cut)) << cut;
    }
}

TEST(THostFields, MalformedRecordStopsTheLoad) {
    struct {
        const char* name;
        std::string secondRecord;
    } const cases[] = {
        {"unknown tag", "07 01 02 03"},
        {"huge string length", "02 03 02 0A 02 08 02 03 04 06 AC 00 00 06 01 00 0C FF FF FF FF 2A 2A"},
        {"string where an integer stands", "06 01 41 02 0A 02 08 02 03 04 06 AC 00 00 06 01 00 06 00 02 00"},
    };
    for (const auto& c : cases) {
        // A good record follows the broken one. The count of 1 shows that the load keeps what came
        // before the fault and does not try to pick up again after it.
        std::stringstream stream(StreamBytes(kHeaderItems + " " + kHeaderRecord + " " + kHelloRecord + " " +
                                       c.secondRecord + " " + kHelloRecord + " 00"));
        const auto list = THostFields::Create();
        EXPECT_FALSE(list->LoadFromStream(stream, FieldClassOf<THostBasicField>)) << c.name;
        EXPECT_EQ(1, list->Count()) << c.name;
    }
}

// One thread rebuilds the list over and over while two others read it. Under the lock a
// reader sees one whole state; between calls it may see another.
TEST(THostFields, WriterAndReadersOnTwoThreads) {
    constexpr int kRounds = 300;
    constexpr int kFieldsPerScreen = 24;
    const auto list = THostFields::Create<TORVFields>(nullptr, true);
    list->SetRows(24);
    list->SetCols(80);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};

    // Run by both reader threads. It captures by reference, so the threads must be joined before
    // the list, flag and counter go out of scope.
    const auto reader = [&] {
        while (!done) {
            {
                // The guard covers the count and the reads that depend on it; without it a rebuild
                // could come in between. The list's methods are called while it is held, so they
                // must not block on a lock their own thread already has.
                auto guard = list->Guard();
                const int count = list->Count();
                // A count of 0 is possible only before the first rebuild. Later the clearing and
                // refilling happen under one guard, so the empty state in between is never seen.
                if (count != 0 && count != kFieldsPerScreen) ++failures;
                for (int i = 0; i < count; ++i) {
                    const auto f = list->Items(i);
                    if (!f || f->Row() != i + 1 || f->GetData() != "ROW" + std::to_string(i + 1)) ++failures;
                }
                if (list->Count() != count) ++failures;
            }
            // These calls run without the guard, each seeing whatever state the list is in. The
            // field may be missing before the first rebuild, but once returned it stays valid even
            // if the list is cleared meanwhile. Index 30 is tried as a label too and must find
            // nothing.
            if (const auto f = list->Items("R5C1"); f && f->GetData() != "ROW5") ++failures;
            if (const auto f = list->Items(30); f) ++failures;
            const std::string text = list->GetText(1, 0);
            // The text has the size of the screen, 24 x 80 = 1920 characters, whether the list is
            // filled or empty, so the check holds at any moment.
            if (text.size() != 24u * 80u) ++failures;
            (void)list->GetCursorField();
            (void)list->FindByCaption("ROW3");
        }
    };
    std::thread readerA(reader);
    std::thread readerB(reader);
    for (int round = 0; round < kRounds; ++round) {
        {
            auto guard = list->Guard();
            list->Clear();
            for (int row = 1; row <= kFieldsPerScreen; ++row) {
                auto f = CreateField<TOrvField>(80, 24);
                f->SetRow(static_cast<std::int16_t>(row));
                f->SetCol(1);
                f->SetLen(10);
                f->SetData("ROW" + std::to_string(row));
                list->Add(std::move(f));
            }
        }
        // Done outside the guard on purpose of the mix: a single call needs no guard around it.
        // The value stays within the positions 1 to 1920 of the screen.
        list->SetCursorPos(static_cast<std::int16_t>(1 + round % 1920));
    }
    // The readers loop until this is set, so it has to come before the joins, or they would wait
    // forever.
    done = true;
    readerA.join();
    readerB.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(kFieldsPerScreen, list->Count());
}

}  // namespace
}  // namespace orv
