// The key-string typer over a screen of three edit fields, under the three policies the
// sessions use: brace tokens typed from the field's start (the session base), mnemonics
// typed over the field at the cursor (3270) and mnemonics replacing the field (5250).
#include "engine/session/KeyTyper.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "engine/session/KeysPassFlag.h"
#include "tests/support/MarkingField.h"
#include "tests/support/Raised.h"

namespace orv {
namespace {

// Stands in for a session's key table; the three policies below all look names up through it. A
// name must match whole and in upper case, so "{enter}" finds akEnter only because the brace
// splitter upper-cases names first. There is no entry for "Q", so the akATTN expected from "@A@Q"
// does not come from here, nor does the akSysReq of "@A@H", since a plain "H" gives akHelp. An
// unknown name gives nullopt.
std::optional<std::uint8_t> TestAid(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint8_t> kAids[] = {
        {"ENTER", akEnter}, {"PF3", akPF3}, {"E", akEnter}, {"3", akPF3}, {"H", akHelp}};
    for (const auto& [key, number] : kAids) {
        if (key == name) return number;
    }
    return std::nullopt;
}

// Text overwrites from the cursor field's start, whatever the cursor's offset, and cells it does
// not reach keep their characters: "xy" at 12 over "12345" gives "xy345". Typing moves the edit
// cursor alone and leaves the field that tabs count from, so after "abcdefg" has run from A into
// B, {TAB} still goes to B and "z" turns its "fg" into "zg".
constexpr KeyPolicy kBraces{KeySyntax::Braces, KeyTyping::FromFieldStart, CursorRange::HalfOpen,
                            CursorError::Parameter, &TestAid, AltPrefix::DirectlyBefore, true, true, false};
// Text starts at the cursor's offset, and a field typed in is filled with blanks to its length:
// "abcdef" at 3 gives "  abc" in A and "def  " in B, with both cursors at 14. The field typed in
// last is the one tabs count from. An "@A" waits across text for the next mnemonic, so "@Ax@Q"
// gives akATTN; an "@E" after it is used up without effect, and a later "@3" still acts.
constexpr KeyPolicy kOverwrite{KeySyntax::Mnemonics, KeyTyping::OverwriteAtCursor, CursorRange::HalfOpen,
                               CursorError::Entry, &TestAid, AltPrefix::NextMnemonic, false, false, false};
// Text replaces the whole field and typing moves neither cursor: "new" at 11 turns "hello" into
// "new" and both cursors stay at 11. The closed range makes 16, the cell after B, still count as
// B. "@A" matters only directly before the next mnemonic, so the text in "@Ax@H" cancels it and
// the result is akHelp.
constexpr KeyPolicy kReplace{KeySyntax::Mnemonics, KeyTyping::ReplaceField, CursorRange::Closed,
                             CursorError::Entry, &TestAid, AltPrefix::DirectlyBefore, false, false, true};

// Rows and columns count from 1, so on these ten-column screens a field starts at (row - 1) * 10 +
// col: row 2, column 1 is position 11.
struct TypedFieldDef {
    int row, col, len;
};

// A (1..5), B (11..15) and C (21..30) on a screen of 3 x 10.
const std::vector<TypedFieldDef> kThreeFields = {{1, 1, 5}, {2, 1, 5}, {3, 1, 10}};

// A host list and an edit list of the same fields, apart so that each list's cursor shows.
struct Screen {
    std::shared_ptr<THostFields> host = THostFields::Create();
    std::shared_ptr<THostFields> edit = THostFields::Create();

    // Gives each field the next piece of data between bars. Once the pieces run out the remaining
    // fields get empty text, so "" serves for a screen with any number of fields.
    Screen(const std::vector<TypedFieldDef>& defs, std::string_view data, int cursor) {
        for (const TypedFieldDef& def : defs) {
            auto field = CreateField<test::MarkingField>(10, 3);
            field->SetRow(static_cast<std::int16_t>(def.row));
            field->SetCol(static_cast<std::int16_t>(def.col));
            field->SetLen(static_cast<std::int16_t>(def.len));
            const std::size_t bar = data.find('|');
            field->PutData(data.substr(0, bar));
            data = bar == std::string_view::npos ? std::string_view() : data.substr(bar + 1);
            // Reset after PutData, so that a star in Texts stands for a write by the typer and not
            // for this set-up.
            field->SetModified(false);
            host->Add(field);
            edit->Add(field);
        }
        host->SetCursorPos(static_cast<std::int16_t>(cursor));
        edit->SetCursorPos(static_cast<std::int16_t>(cursor));
    }

    // The fields' texts between bars, a "*" after each one written.
    std::string Texts() const {
        std::string text;
        const auto fields = edit->Snapshot();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text += '|';
            // The star depends on the flag and not on a changed text, which is how an erased field
            // ("|*|") differs from an untouched empty one and how a rewrite of the same text
            // ("|hello*|") shows at all.
            text += fields[i]->GetData() + (fields[i]->GetModified() ? "*" : "");
        }
        return text;
    }
};

// One key string typed on a fresh screen. Both lists start at cursor; their end positions are kept
// apart because text under kBraces moves only the edit cursor.
struct TypeCase {
    const char* name;
    const KeyPolicy* policy;
    const char* keys;
    int cursor;
    const char* before;  // the texts of A, B and C
    const char* after;
    int aid;  // 0: none
    int editCursor;
    int hostCursor;
};

// A wrap traced: 23 letters under kBraces fill A, B and C with 5, 5 and 10, and the last three go
// on in A, where "uvw" over "abcde" leaves "uvwde" and the edit cursor at 4. An aid ends the
// string, so the letters in "{enter}xyz" are never typed.
const TypeCase kTypeCases[] = {
    // Brace tokens, text from the cursor field's start.
    {"BracesTextTabTextEnter", &kBraces, "abc{TAB}def{ENTER}", 1, "||", "abc*|def*|", akEnter, 14, 11},
    {"BracesKeepTheOldTail", &kBraces, "xy", 12, "|12345|", "|xy345*|", 0, 13, 12},
    {"BracesOverflowIntoTheNextFields", &kBraces, "abcdefghijkl", 1, "||", "abcde*|fghij*|kl*", 0, 23, 1},
    {"BracesBeyondAllRoomWrapToTheFirst", &kBraces, "abcdefghijklmnopqrstuvw", 1, "||",
     "uvwde*|fghij*|klmnopqrst*", 0, 4, 1},
    {"BracesCursorFieldStaysAfterTyping", &kBraces, "abcdefg{TAB}z", 1, "||", "abcde*|zg*|", 0, 12, 11},
    {"BracesBackTabWrapsAndMovesTheCursor", &kBraces, "{TAB-}zz", 1, "||", "||zz*", 0, 23, 21},
    {"BracesTabsInEveryName", &kBraces, "{LEFTTAB}{RIGHTTAB}{TAB+}q", 1, "||", "|q*|", 0, 12, 11},
    {"BracesEraseFieldThenAid", &kBraces, "{ERASEFIELD}{PF3}", 12, "|hello|", "|*|", akPF3, 12, 12},
    {"BracesBackspaceRewritesUnknownIsIgnored", &kBraces, "{BACKSPACE}{unknown}", 12, "|hello|", "|hello*|", 0, 12, 12},
    {"BracesAidEndsTheString", &kBraces, "{enter}xyz", 1, "||", "||", akEnter, 1, 1},
    {"BracesDoubledAtTypesOne", &kBraces, "a@@b", 1, "||", "a@b*||", 0, 4, 1},
    {"BracesUnclosedIsText", &kBraces, "a{b", 1, "||", "a{b*||", 0, 4, 1},
    {"BracesAidNeedsNoCursorField", &kBraces, "{PF3}abc", 7, "||", "||", akPF3, 7, 7},
    // Mnemonics typed over the field from the cursor's offset.
    {"OverwriteAtTheOffset", &kOverwrite, "xy", 12, "|12345|", "|1xy45*|", 0, 14, 14},
    {"OverwritePadsAndGoesOnFromTheNextStart", &kOverwrite, "abcdef", 3, "||", "  abc*|def  *|", 0, 14, 14},
    {"OverwriteFromTheLastCell", &kOverwrite, "xy", 5, "abcde||", "abcdx*|y    *|", 0, 12, 12},
    {"OverwriteTypedFieldBecomesTheCursorField", &kOverwrite, "abcdefg@Tz", 1, "||",
     "abcde*|fg   *|z         *", 0, 22, 22},
    {"OverwriteTabFromTheLastWraps", &kOverwrite, "@Tq", 21, "||", "q    *||", 0, 2, 2},
    {"OverwriteTabWithoutCursorFieldGoesToTheFirst", &kOverwrite, "@Tq", 7, "||", "q    *||", 0, 2, 2},
    {"OverwriteBackTabOnlyPicksTheField", &kOverwrite, "@B@Bq", 1, "||", "|q    *|", 0, 12, 12},
    {"OverwriteEraseField", &kOverwrite, "@F", 12, "|hello|", "|*|", 0, 12, 12},
    {"OverwriteRewrite", &kOverwrite, "@<", 12, "|hello|", "|hello*|", 0, 12, 12},
    {"OverwriteAidEndsTheString", &kOverwrite, "@3abc", 1, "||", "||", akPF3, 1, 1},
    {"OverwriteDoubledAtAndALoneAtAtTheEnd", &kOverwrite, "a@@b@", 1, "||", "a@b  *||", 0, 4, 4},
    {"OverwriteAltTakesTheNextMnemonic", &kOverwrite, "@Ax@Q", 1, "||", "x    *||", akATTN, 2, 2},
    {"OverwriteAltSysReq", &kOverwrite, "@A@H", 1, "||", "||", akSysReq, 1, 1},
    {"OverwriteAltUsesUpAnyOtherMnemonic", &kOverwrite, "@A@E@3", 1, "||", "||", akPF3, 1, 1},
    // Mnemonics replacing the whole field.
    {"ReplaceTheWholeField", &kReplace, "new", 11, "|hello|", "|new*|", 0, 11, 11},
    {"ReplaceTheCellAfterAFieldIsItsOwn", &kReplace, "x", 16, "|hello|", "|x*|", 0, 16, 16},
    {"ReplaceDoubledAtThenAid", &kReplace, "a@@b@E", 11, "||", "|a@b*|", akEnter, 11, 11},
    {"ReplaceTabMovesBothCursors", &kReplace, "@Tq", 11, "||", "||q*", 0, 21, 21},
    {"ReplaceBackTabFromTheFirstIsTheLast", &kReplace, "@Bq", 1, "||", "||q*", 0, 1, 1},
    {"ReplaceAltOnlyDirectlyBefore", &kReplace, "@Ax@H", 11, "||", "|x*|", akHelp, 11, 11},
    {"ReplaceAltThenAnotherAidActs", &kReplace, "@A@E", 11, "||", "||", akEnter, 11, 11},
    {"ReplaceAltAttn", &kReplace, "@A@Q", 11, "||", "||", akATTN, 11, 11},
};

class KeyTyperTypes : public ::testing::TestWithParam<TypeCase> {};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Cases, KeyTyperTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(KeyTyperTypes, FieldsCursorsAndAid) {
    const TypeCase& c = GetParam();
    Screen screen(kThreeFields, c.before, c.cursor);
    KeyTyper typer(*c.policy, screen.host, screen.edit);
    const auto aid = typer.Type(c.keys);
    EXPECT_EQ(c.aid, aid.value_or(0));
    EXPECT_EQ(c.after, screen.Texts());
    EXPECT_EQ(c.editCursor, screen.edit->CursorPos());
    EXPECT_EQ(c.hostCursor, screen.host->CursorPos());
}

// Position 7 lies in the gap between A and B. The policy's cursorError picks the exception class,
// while the message is the same for both.
TEST(KeyTyperTest, WithoutACursorFieldWhatNeedsOneRaises) {
    struct Case {
        const KeyPolicy* policy;
        const char* keys;
        int cursor;
        bool noFields;
        const char* raised;
    };
    // "X@E" raises at its text, before the aid is reached. The rows without fields are there for
    // the tabs, because under kOverwrite a "@T" with no cursor field otherwise goes to the first
    // field. On such a screen kReplace raises for "@T" but lets "@B" pass.
    const Case cases[] = {
        {&kBraces, "abc", 7, false, "EParameterError: Invalid cursor position"},
        {&kBraces, "{TAB}", 7, false, "EParameterError: Invalid cursor position"},
        {&kBraces, "{LEFTTAB}", 7, false, "EParameterError: Invalid cursor position"},
        {&kBraces, "{ERASEFIELD}", 7, false, "EParameterError: Invalid cursor position"},
        {&kBraces, "{unknown}{ENTER}", 7, false, "none"},
        {&kOverwrite, "abc", 7, false, "EEntryError: Invalid cursor position"},
        {&kOverwrite, "X@E", 16, false, "EEntryError: Invalid cursor position"},  // the cell after B is no field's
        {&kOverwrite, "@F", 7, false, "EEntryError: Invalid cursor position"},
        {&kOverwrite, "@<", 7, false, "EEntryError: Invalid cursor position"},
        {&kOverwrite, "@T", 1, true, "EEntryError: Invalid cursor position"},
        {&kOverwrite, "@B", 1, true, "EEntryError: Invalid cursor position"},
        {&kReplace, "abc", 7, false, "EEntryError: Invalid cursor position"},
        {&kReplace, "@T", 1, true, "EEntryError: Invalid cursor position"},
        {&kReplace, "@B", 1, true, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Screen screen(c.noFields ? std::vector<TypedFieldDef>{} : kThreeFields, "||", c.cursor);
        KeyTyper typer(*c.policy, screen.host, screen.edit);
        EXPECT_EQ(c.raised, Raised([&] { typer.Type(c.keys); }));
        // Whether the string raised or not, the edit cursor must still be where it started.
        EXPECT_EQ(c.cursor, screen.edit->CursorPos());
    }
}

TEST(KeyTyperTest, TypingEndsAfterOneLapOfFieldsWithoutRoom) {
    struct Case {
        const KeyPolicy* policy;
        const char* keys;
        std::vector<TypedFieldDef> fields;
        int cursor;
        const char* after;
        int aid;
    };
    // A field of length 0 never holds the cursor under a half-open range, so the first two strings
    // open with a tab to pick a field. In the third, "x" goes to cell 12, the fields without room
    // are passed over, "yz" fills 11 and 12, and "w" lands on 11 again, leaving "wz". In the
    // fourth, "ab", "cd" and "e" follow each other in the same two cells and leave "ed".
    const Case cases[] = {
        // No field has room: the cursor field takes its empty share, the rest of the text is
        // lost and the string goes on.
        {&kOverwrite, "@Tabc@E", {{1, 1, 0}, {2, 1, 0}}, 1, "*|", akEnter},
        {&kOverwrite, "@Babc@E", {{1, 1, 0}, {2, 1, 0}}, 1, "|*", akEnter},
        // One field with room among fields without: the text wraps round to its start.
        {&kOverwrite, "xyzw", {{1, 1, 0}, {2, 1, 2}, {3, 1, 0}}, 12, "|wz*|", 0},
        {&kBraces, "abcde", {{1, 1, 0}, {2, 1, 2}, {3, 1, 0}}, 11, "|ed*|", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Screen screen(c.fields, "", c.cursor);
        KeyTyper typer(*c.policy, screen.host, screen.edit);
        EXPECT_EQ(c.aid, typer.Type(c.keys).value_or(0));
        EXPECT_EQ(c.after, screen.Texts());
    }
}

// The result is the field's index in the list, or -1 for none. A field at start with length len
// holds start up to start + len - 1 when half-open, and start + len as well when closed: A holds 6
// only when closed, and D holds 28 only then.
TEST(KeyTyperTest, CursorFieldByRange) {
    // D is a field of length 0 at 28.
    const std::vector<TypedFieldDef> fields = {{1, 1, 5}, {2, 1, 5}, {3, 1, 5}, {3, 8, 0}};
    struct Case {
        CursorRange range;
        int cursor;
        int field;
    };
    const Case cases[] = {
        {CursorRange::HalfOpen, 1, 0},  {CursorRange::HalfOpen, 5, 0},  {CursorRange::HalfOpen, 6, -1},
        {CursorRange::HalfOpen, 15, 1}, {CursorRange::HalfOpen, 16, -1}, {CursorRange::HalfOpen, 28, -1},
        {CursorRange::HalfOpen, 0, -1}, {CursorRange::Closed, 6, 0},     {CursorRange::Closed, 16, 1},
        {CursorRange::Closed, 17, -1},  {CursorRange::Closed, 26, 2},    {CursorRange::Closed, 28, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        Screen screen(fields, "", c.cursor);
        // A copy of kReplace with nothing but the range changed, so a different result can come
        // only from the range.
        KeyPolicy policy = kReplace;
        policy.cursorRange = c.range;
        EXPECT_EQ(c.field, KeyTyper(policy, screen.host, screen.edit).CursorField());
    }
}

TEST(KeyTyperTest, ThePassKeepsTheFieldsItStartedWith) {
    Screen screen(kThreeFields, "||", 1);
    // Fetched before the edit list is emptied, since Texts reads that list and could no longer
    // show what was typed.
    const FieldPtr a = screen.edit->Items(0);
    const FieldPtr b = screen.edit->Items(1);
    KeyTyper typer(kOverwrite, screen.host, screen.edit);
    screen.edit->RemoveAll();  // emptied meanwhile, as a disconnect does
    EXPECT_EQ(std::nullopt, typer.Type("ab@Tc"));
    EXPECT_EQ("ab   ", a->GetData());
    EXPECT_EQ("c    ", b->GetData());
}

// Writes each item as "K:" or "T:", its text and a blank, so that item boundaries show: "ab{TAB}c"
// becomes "T:ab K:TAB T:c ".
std::string Shown(const std::vector<KeyItem>& items) {
    std::string text;
    for (const KeyItem& item : items) text += (item.kind == KeyItem::Kind::Key ? "K:" : "T:") + item.text + " ";
    return text;
}

TEST(KeyTyperTest, SplitsAKeyStringIntoTextAndKeys) {
    struct Case {
        KeySyntax syntax;
        const char* keys;
        const char* items;
    };
    // Braces upper-cases key names, while the other two syntaxes keep their case. For "{{enter}"
    // Braces starts the name at the first brace and gets "{ENTER", but EmulatorBraces starts at
    // the last one before the close and leaves the first as text. "{}" is text in both. A doubled
    // "@" is one character of text, and a lone "@" at the end is dropped.
    const Case cases[] = {
        {KeySyntax::Braces, "ab{TAB}c", "T:ab K:TAB T:c "},
        {KeySyntax::Braces, "{enter}{Pf3}", "K:ENTER K:PF3 "},
        {KeySyntax::Braces, "a{}b", "T:a T:{} T:b "},
        {KeySyntax::Braces, "a{b", "T:a{b "},
        {KeySyntax::Braces, "x@@y}", "T:x@y} "},
        {KeySyntax::Mnemonics, "ab@Tc", "T:ab K:T T:c "},
        {KeySyntax::Mnemonics, "a@@b", "T:a@b "},
        {KeySyntax::Mnemonics, "@@@E", "T:@ K:E "},
        {KeySyntax::Mnemonics, "abc@", "T:abc "},
        {KeySyntax::Mnemonics, "@", ""},
        {KeySyntax::Mnemonics, "@a@A{TAB}", "K:a K:A T:{TAB} "},
        {KeySyntax::Braces, "{{enter}", "K:{ENTER "},
        {KeySyntax::EmulatorBraces, "{{enter}", "T:{ K:enter "},
        {KeySyntax::EmulatorBraces, "a{b{Pf3}}{}", "T:a{b K:Pf3 T:} T:{} "},
        {KeySyntax::EmulatorBraces, "a{b", "T:a{b "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.items, Shown(SplitKeys(c.keys, c.syntax))) << c.keys;
}

// Pairs are skipped from the left: in "a@@@b" the signs at 1 and 2 are text, so the answer is 3. A
// lone "@" at the end is found too, although SplitKeys makes no item of it.
TEST(KeyTyperTest, FindsTheFirstMnemonicOutsideDoubledAts) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"abc", std::string_view::npos}, {"a@@b", std::string_view::npos}, {"a@@@b", 3}, {"@", 0}, {"ab@", 2},
        {"@@@@", std::string_view::npos}};
    for (const auto& [keys, at] : cases) EXPECT_EQ(at, FindMnemonic(keys)) << keys;
    // The search begins at 2, past the "@E", but the result still counts from the start of the
    // string.
    EXPECT_EQ(4u, FindMnemonic("@E x@T", 2));
}

TEST(KeysPassFlagTest, APartClearsOrKeepsTheFlagAndTheRoundEndsIt) {
    for (const auto onPart : {KeysPassFlag::OnPart::Clear, KeysPassFlag::OnPart::Keep}) {
        KeysPassFlag flag(onPart);
        EXPECT_FALSE(flag.TakePart()) << "a first call is no part";
        try {
            // The round lives only inside the try block, so the throw below destroys it before the
            // handler is entered. That shows the flag is cleared even when typing fails.
            const KeysPassFlag::Round round(flag);
            EXPECT_TRUE(flag.IsSet());
            EXPECT_TRUE(flag.TakePart());
            // With Clear the first part has used the flag up, so this call gives false; with Keep
            // it gives true until the round ends.
            EXPECT_EQ(onPart == KeysPassFlag::OnPart::Keep, flag.TakePart()) << "the second part";
            throw std::runtime_error("typing failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(flag.IsSet()) << "the round ended";
    }
}

}  // namespace
}  // namespace orv
