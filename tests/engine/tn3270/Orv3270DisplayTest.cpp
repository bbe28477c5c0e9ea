/*
 * Tests the 3270 screen buffer and the field objects that go with it. An attribute cell holds
 * character 1 and governs the cells after it, round the end of the screen, up to the next
 * attribute. A plain model that spreads flags at once is first run beside the real buffer through
 * random steps. Fixed cases then cover searches, cell attributes, modified tags, text writes,
 * commits and clearing, and the last tests convert attribute bytes to and from field properties.
 */
#include "engine/tn3270/Orv3270Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/tn3270/Orv3270Field.h"

namespace orv {
namespace {

using D = TOrv3270display;

std::unique_ptr<D> Make(int rows = 24, int cols = 80) { return TOrvdisplay::Create<D>(rows, cols); }

// The flags of every cell spread at once, as the buffer must behave from outside.
class EagerFlags {
public:
    // Starts like an unformatted screen: no attributes, and each cell flagged as changed (0x08).
    explicit EagerFlags(int size) : chars(static_cast<std::size_t>(size), 0), flags(chars.size(), 0x08) {}

    // The spread stops at the next attribute or on coming back to addr, so a lone attribute covers
    // the whole screen.
    void Set(int addr, std::uint8_t attr) {
        const std::uint8_t f = FlagsFromAttribute(attr);
        chars[Idx(addr)] = 1;
        flags[Idx(addr)] = f;
        for (int c = Next(addr); c != addr && chars[Idx(c)] != 1; c = Next(c)) flags[Idx(c)] = f;
    }
    void Remove(int addr) {
        if (chars[Idx(addr)] != 1) return;
        // The mark goes first, or the search from the end could find this same cell again as the
        // governing attribute.
        chars[Idx(addr)] = 0;
        int g = -1;
        for (int c = addr - 1; c >= 0 && g < 0; --c) g = chars[Idx(c)] == 1 ? c : -1;
        // Runs only if nothing was found before addr, and wraps from the last cell down. With
        // attributes at 5 and 20 of 30 cells, removing 5 finds nothing in 4 to 0 and then finds
        // 20.
        for (int c = Size() - 1; c >= 0 && g < 0; --c) g = chars[Idx(c)] == 1 ? c : -1;
        if (g < 0) {
            std::fill(flags.begin(), flags.end(), std::uint8_t{0x08});
            return;
        }
        // The cells inherit the governing field's present flags, its modified bit included, and
        // count as changed.
        const auto f = static_cast<std::uint8_t>(flags[Idx(g)] | 0x08);
        int c = addr;
        // The loop needs no check for a full circle: at least one attribute, the one at g, is left
        // to stop it.
        do {
            flags[Idx(c)] = f;
            c = Next(c);
        } while (chars[Idx(c)] != 1);
    }
    void Mdt(int addr, bool on) {
        int c = addr;
        // The body runs before the test because addr is itself an attribute and would end the loop
        // at once. Coming back to addr ends it when there is no other attribute. Only the modified
        // bit 0x04 moves; the changed bit stays as it was.
        do {
            flags[Idx(c)] = static_cast<std::uint8_t>(on ? flags[Idx(c)] | 0x04 : flags[Idx(c)] & ~0x04);
            c = Next(c);
        } while (c != addr && chars[Idx(c)] != 1);
    }
    void Commit() {
        for (auto& f : flags) f = static_cast<std::uint8_t>(f & ~0x08);
    }

    std::vector<std::uint8_t> chars;
    std::vector<std::uint8_t> flags;

private:
    int Size() const { return static_cast<int>(chars.size()); }
    int Next(int c) const { return c + 1 == Size() ? 0 : c + 1; }
    static std::size_t Idx(int c) { return static_cast<std::size_t>(c); }
};

TEST(Orv3270Display, LazyFlagsMatchFlagsSpreadAtOnce) {
    // A fixed seed repeats the same steps on each run, so a reported round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Thirty cells for twelve steps make fields often meet, overwrite each other and wrap.
        const auto display = Make(3, 10);
        EagerFlags eager(30);
        for (int step = 0; step < 12; ++step) {
            const int addr = static_cast<int>(random() % 30);
            switch (random() % 5) {
                case 0:
                case 1: {
                    const auto attr = static_cast<std::uint8_t>(random() & 0x3F);
                    display->SetFieldAttribute(addr, attr);
                    eager.Set(addr, attr);
                    break;
                }
                case 2:
                    display->RemoveFieldAttribute(addr);
                    eager.Remove(addr);
                    break;
                case 3:
                    // The model's walk expects an attribute at addr, so other cells are skipped
                    // for both sides.
                    if (!display->IsAttribute(addr)) break;
                    display->SetFieldMDT(addr, (random() & 1) != 0);
                    // The random bit was used up in the call above, so the model takes the new
                    // state from the display.
                    eager.Mdt(addr, display->IsModified(addr));
                    break;
                default:
                    display->CommitChanges();
                    eager.Commit();
                    break;
            }
        }
        // The arrays are compared only after all twelve steps, so work deferred in one step has to
        // survive the ones that follow.
        display->ResolveFlags();
        const std::vector<std::uint8_t> flags(display->Flags().begin(), display->Flags().begin() + 30);
        ASSERT_EQ(flags, eager.flags) << "round " << round;
    }
}

TEST(Orv3270Display, SetFieldAttributeDerivesFlagsAndSpreadsThem) {
    const auto d = Make();
    d->SetFieldAttribute(10, 0x2D);  // protected, display code 3, MDT
    EXPECT_TRUE(d->Formatted());
    EXPECT_EQ(d->Chars()[10], 1);
    EXPECT_EQ(d->Plane(D::kAttrPlane)[10], 0x2D);
    EXPECT_EQ(d->GetFieldAttrByte(11), 0x2D);
    EXPECT_EQ(d->GetFieldAttrByte(9), 0x2D);  // wraps round to the cells before it
    d->SetFieldAttribute(20, 0x10);
    EXPECT_EQ(d->GetFieldAttrByte(19), 0x2D);
    EXPECT_EQ(d->GetFieldAttrByte(21), 0x10);
    // Flag bits sit elsewhere than attribute bits: numeric is 0x10 in the attribute but 0x20 in
    // the flags, and protected is the reverse. With the changed bit 0x08 this gives 0x28.
    EXPECT_EQ(d->Flags()[21], 0x28);  // numeric, changed
    // A 24 by 80 screen ends at cell 1919, so 1920 is the first address outside.
    d->SetFieldAttribute(1920, 0x20);  // outside: ignored
    EXPECT_EQ(d->FindNextAttribute(21), -1);
}

TEST(Orv3270Display, RemovingTheLastAttributeUnformats) {
    const auto d = Make();
    d->SetFieldAttribute(5, 0x20);
    // Clears the changed bits, so that the 0x08 seen below can only come from the removal.
    d->CommitChanges();
    d->RemoveFieldAttribute(5);
    EXPECT_FALSE(d->Formatted());
    EXPECT_EQ(d->Chars()[5], 0);
    EXPECT_EQ(d->Flags()[100], 0x08);
    d->RemoveFieldAttribute(6);  // no attribute there: nothing
    EXPECT_EQ(d->Flags()[6], 0x08);
}

TEST(Orv3270Display, RemovedAttributeHandsItsCellsToThePreviousField) {
    const auto d = Make();
    d->SetFieldAttribute(0, 0x20);
    d->SetFieldAttribute(10, 0x00);
    d->SetFieldAttribute(20, 0x30);
    d->CommitChanges();
    d->RemoveFieldAttribute(10);
    EXPECT_EQ(d->GetFieldAttrByte(15), 0x20);
    // Cell 15 now follows the attribute at 0: 0x10 for protected plus 0x08 for changed.
    EXPECT_EQ(d->Flags()[15], 0x18);  // protected, changed
    EXPECT_EQ(d->Flags()[25], 0x30);  // the next field untouched
}

TEST(Orv3270Display, AttributeSearchesDoNotWrap) {
    const auto d = Make();
    EXPECT_EQ(d->FindPrevAttribute(100), -1);  // unformatted
    EXPECT_EQ(d->NextUnprotectedField(0), 0);
    d->SetFieldAttribute(10, 0x20);
    d->SetFieldAttribute(50, 0x00);
    d->SetFieldAttribute(1919, 0x00);
    EXPECT_EQ(d->FindPrevAttribute(9), -1);
    // The start cell itself counts, so 10 finds 10 while 9 finds nothing.
    EXPECT_EQ(d->FindPrevAttribute(10), 10);
    EXPECT_EQ(d->FindPrevAttribute(49), 10);
    EXPECT_EQ(d->FindNextAttribute(11), 50);
    EXPECT_EQ(d->FindNextAttribute(1920), -1);
    // The result is the cell behind the attribute. The field at 10 is protected, so the one at 50
    // is taken and gives 51.
    EXPECT_EQ(d->NextUnprotectedField(0), 51);
    EXPECT_EQ(d->NextUnprotectedField(51), 0);  // the last cell's attribute gives 0
    EXPECT_EQ(d->FindPrevAttribute(-1), -1);
}

TEST(Orv3270Display, CellAttrFallsBackToTheFieldWithoutWrapping) {
    const auto d = Make();
    d->SetFieldAttribute(10, 0x00);
    d->Plane(D::kColorPlane)[10] = 0xF2;        // red
    d->Plane(D::kHighlightPlane)[10] = 0xF1;    // blink
    d->Plane(D::kHighlightPlane)[12] = 0xF4;    // own underscore
    d->Plane(D::kValidationPlane)[13] = 0x20;
    d->Plane(D::kGePlane)[14] = 1;
    d->Plane(D::kColorPlane)[5] = 0xF7;         // before the first attribute: own colour only
    // The colour's low three bits move up by three, so 0xF2 gives 2 << 3, and the highlighting
    // adds its own bit, 0x40 for 0xF1. Cell 12 has a highlighting of its own, which replaces the
    // field's: it gets 0x04 without 0x40 but keeps the field's colour.
    EXPECT_EQ(d->GetCellAttr(11), 0x40 | (2 << 3));
    EXPECT_EQ(d->GetCellAttr(12), 0x04 | (2 << 3));
    EXPECT_EQ(d->GetCellAttr(13), 0x40 | (2 << 3) | 0x02);
    EXPECT_EQ(d->GetCellAttr(14), 0x40 | (2 << 3) | 0x01);
    EXPECT_EQ(d->GetCellAttr(5), 7 << 3);
    EXPECT_EQ(d->GetCellAttr(4), 0);
    d->Plane(D::kHighlightPlane)[20] = 0xF2;
    EXPECT_EQ(d->GetCellAttr(20), 0x80 | (2 << 3));

    std::vector<std::uint8_t> bulk(1920);
    d->GetCellAttrs(bulk);
    // The bulk call must give the same byte as the single call for each cell, those before the
    // first attribute included.
    for (int i = 0; i < 1920; ++i) ASSERT_EQ(bulk[static_cast<std::size_t>(i)], d->GetCellAttr(i)) << i;
}

TEST(Orv3270Display, ReadAttrByteAddsTheModifiedFlag) {
    const auto d = Make();
    d->SetFieldAttribute(0, 0x60);
    EXPECT_EQ(d->GetReadAttrByte(0), 0x60);
    d->SetFieldMDT(0, true);
    // The modified tag is 0x01 in the byte read out, though it is 0x04 in the flags.
    EXPECT_EQ(d->GetReadAttrByte(0), 0x61);
    EXPECT_TRUE(d->IsModified(5));
    d->SetFieldMDT(0, false);
    EXPECT_FALSE(d->IsModified(5));
}

TEST(Orv3270Display, MarkFieldModifiedFindsTheAttributeWrapping) {
    const auto d = Make();
    d->MarkFieldModified(3);  // unformatted: nothing
    EXPECT_FALSE(d->IsModified(3));
    d->SetFieldAttribute(100, 0x00);
    d->SetFieldAttribute(200, 0x00);
    d->MarkFieldModified(50);  // before the first attribute: the last one governs
    EXPECT_TRUE(d->IsModified(200));
    // The field at 200 runs round the end of the screen up to cell 99, so cell 50 shows its tag.
    EXPECT_TRUE(d->IsModified(50));
    EXPECT_FALSE(d->IsModified(100));
}

TEST(Orv3270Display, WriteFieldTextFillsNullsAndSetsTheMdt) {
    const auto d = Make();
    d->SetFieldAttribute(9, 0x00);
    d->CommitChanges();
    d->WriteFieldText(10, 5, "AB");
    // Five cells are written, "AB" and three nulls; the sixth compared lies past the length and is
    // still empty. The explicit 6 keeps the nulls in the expected string, which would otherwise
    // end after "AB".
    EXPECT_EQ(std::string(d->Chars().begin() + 10, d->Chars().begin() + 16), std::string("AB\0\0\0\0", 6));
    EXPECT_TRUE(d->Flags()[12] & 0x08);
    EXPECT_TRUE(d->IsModified(9));

    d->SetFieldAttribute(1900, 0x00);
    d->WriteFieldText(1915, 10, "0123456789");  // cut at the end of the screen
    // Cells 1915 to 1919 take five digits, '0' to '4', and nothing wraps to cell 0.
    EXPECT_EQ(d->Chars()[1919], '4');
    EXPECT_EQ(d->Chars()[0], 0);
    d->WriteFieldText(-1, 3, "X");  // outside: nothing
    d->WriteFieldText(1920, 3, "X");
}

// A commit right after a commit leaves the flags alone; one after a write, or one that clears
// more bits than the last, clears them again.
TEST(Orv3270Display, ACommitAfterACommitClearsWhatWasWrittenSince) {
    const auto d = Make(24, 80);
    d->SetFieldAttribute(10, 0x00);
    d->CommitChanges();
    d->CommitChanges();
    const auto changedCells = [&] {
        return std::count_if(d->Flags().begin(), d->Flags().begin() + d->GetSize(),
                             [](std::uint8_t f) { return (f & D::kChangedFlag) != 0; });
    };
    ASSERT_EQ(0, changedCells());
    d->WriteFieldText(11, 3, "ABC");
    EXPECT_TRUE(d->IsModified(11));
    d->CommitChanges();
    EXPECT_EQ(0, changedCells());
    EXPECT_TRUE(d->IsModified(11)) << "a commit keeps the modified tags";
    // Nothing was written since the last commit, but this one also clears the modified tags, so it
    // must not be skipped.
    d->ResetAllMDTAndCommit();
    EXPECT_FALSE(d->IsModified(11));
    // The bit is set in the array itself, not by a write method, and a second reset straight after
    // the first must still clear it.
    d->Flags()[500] |= D::kChangedFlag;
    d->ResetAllMDTAndCommit();
    EXPECT_EQ(0, changedCells());
}

TEST(Orv3270Display, ClearEmptiesEveryPlaneOfTheScreen) {
    const auto d = Make();
    d->SetFieldAttribute(3, 0x20);
    d->Plane(D::kColorPlane)[4] = 0xF1;
    d->Plane(D::kValidationPlane)[3] = 5;
    d->SetCursor(7);
    d->Clear();
    EXPECT_FALSE(d->Formatted());
    EXPECT_EQ(d->CursorPos(), 0);
    // Cell 3 had the attribute and the validation, cell 4 the colour.
    for (int plane : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(d->Plane(plane)[3] + d->Plane(plane)[4], 0) << plane;
    EXPECT_EQ(d->Flags()[3], 0x08);
}

TEST(Orv3270Field, AttrByteRoundTrips) {
    struct Case {
        std::uint8_t in, out;
    };
    // Display code 0 and 1 are both a normal displayed field, which reads back as code 1.
    const Case cases[] = {{0xC4, 0xC4}, {0xC0, 0xC4}, {0xE4, 0xE4}, {0xD4, 0xD4}, {0xC8, 0xC8},
                          {0xCC, 0xCC}, {0xC5, 0xC5}, {0xF9, 0xF9}, {0xED, 0xED}, {0xE0, 0xE4}};
    for (const auto& c : cases) {
        const auto field = CreateField<TOrv3270Field>(80, 24);
        field->SetAttrByte(c.in);
        EXPECT_EQ(field->GetAttrByte(), c.out) << std::hex << int{c.in};
        // Only both display bits together hide a field: 0xCC and 0xED do, 0xC8 does not.
        EXPECT_EQ(field->GetVisible(), (c.in & 0x0C) != 0x0C) << std::hex << int{c.in};
    }
}

TEST(Orv3270Field, SetDataMarksModifiedAndPutDataDoesNot) {
    const auto field = CreateField<TOrv3270Field>(80, 24);
    field->SetLen(5);
    field->SetModified(false);
    field->PutData("AB");
    EXPECT_FALSE(field->GetModified());
    field->SetData("CD");
    EXPECT_TRUE(field->GetModified());
    EXPECT_EQ(field->GetData(), "CD");
}

TEST(Orv3270Field, EabRoundTripKeepsHighlightingButNotColour) {
    const auto field = CreateField<TOrv3270Field>(80, 24);
    field->SetEab(0x80 | 0x40 | 0x04 | (3 << 3));
    // All three highlighting bits, 0x80, 0x40 and 0x04, are packed into the top two, so 0xDC is
    // read out as 0xD8. Setting 0xD8 again unpacks them to 0xC4 and drops the colour.
    EXPECT_EQ(field->GetEabByte(), 0xC0 | (3 << 3));
    field->SetEabByte(field->GetEabByte());
    EXPECT_EQ(field->Eab(), 0xC4);
    field->SetEabByte(0x80);
    EXPECT_EQ(field->Eab(), 0x80);
}

TEST(Orv3270Field, AttributeBitsToSet) {
    using A = TORVAttrTypes;
    struct Case {
        std::uint8_t bits;
        TORVFieldAttribute set;
    };
    // The bits 0x0C choose the display: 0 is normal, 1 normal and selectable, 2 high and
    // selectable, 3 hidden. In 0x0D the low bit adds the modified state to a hidden field.
    const Case cases[] = {
        {0x00, {A::attUnProtected, A::attAlphanumeric, A::attNormal, A::attDisplay, A::attNonModified}},
        {0x24, {A::attProtected, A::attAlphanumeric, A::attNormal, A::attDisplay, A::attSelectable, A::attNonModified}},
        {0x18, {A::attUnProtected, A::attNumeric, A::attHigh, A::attDisplay, A::attSelectable, A::attNonModified}},
        {0x0D, {A::attUnProtected, A::attAlphanumeric, A::attInvisible, A::attNonDisplay, A::attModified}},
    };
    for (const auto& c : cases) EXPECT_EQ(AttrSetFrom3270(c.bits), c.set) << int{c.bits};
}

}  // namespace
}  // namespace orv
