#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/tn5250/Orv5250Field.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;

const Set kShown{A::attNormal, A::attDisplay};
const Set k5250Hidden{A::attInvisible, A::attNonDisplay};

enum class Kind { Kept, Normal, Hidden };

struct AttrByteCase {
    std::uint8_t byte;
    std::uint8_t eab;  // field Eab after the byte (from 0x77 when the byte gives none)
    Kind kind;
};

// Every byte 0x20..0x3F, plus 0x00 (read as 0x20) and bytes outside the range.
const AttrByteCase kAttrBytes[] = {
    {0x00, 0x20, Kind::Kept},   {0x20, 0x20, Kind::Kept},   {0x21, 0xA0, Kind::Normal}, {0x22, 0x38, Kind::Kept},
    {0x23, 0xB8, Kind::Normal}, {0x24, 0x24, Kind::Normal}, {0x25, 0xA4, Kind::Normal}, {0x26, 0x3C, Kind::Normal},
    {0x27, 0x77, Kind::Hidden}, {0x28, 0x10, Kind::Kept},   {0x29, 0x90, Kind::Normal}, {0x2A, 0x50, Kind::Normal},
    {0x2B, 0xD0, Kind::Normal}, {0x2C, 0x14, Kind::Normal}, {0x2D, 0x94, Kind::Normal}, {0x2E, 0x54, Kind::Normal},
    {0x2F, 0x77, Kind::Hidden}, {0x30, 0x2A, Kind::Kept},   {0x31, 0xAA, Kind::Normal}, {0x32, 0x32, Kind::Kept},
    {0x33, 0xB2, Kind::Normal}, {0x34, 0x2C, Kind::Normal}, {0x35, 0xAC, Kind::Normal}, {0x36, 0x34, Kind::Normal},
    {0x37, 0x77, Kind::Hidden}, {0x38, 0x18, Kind::Kept},   {0x39, 0x98, Kind::Normal}, {0x3A, 0x08, Kind::Kept},
    {0x3B, 0x88, Kind::Normal}, {0x3C, 0x1C, Kind::Normal}, {0x3D, 0x9C, Kind::Normal}, {0x3E, 0x0C, Kind::Normal},
    {0x3F, 0x77, Kind::Hidden}, {0x1F, 0x77, Kind::Hidden}, {0x40, 0x77, Kind::Hidden}, {0xFF, 0x77, Kind::Hidden},
};

TEST(Orv5250Attributes, EveryAttributeByteGivesItsEabAndDisplayEffect) {
    // A high-intensity start set shows what "kept" keeps and what "normal" replaces.
    const Set start{A::attUnProtected, A::attAlphanumeric, A::attHigh, A::attDisplay, A::attNonModified};
    for (const auto& c : kAttrBytes) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{c.byte});
        Set attr = start;
        std::uint8_t eab = 0x77;
        Apply5250AttrByte(c.byte, attr, eab);
        EXPECT_EQ(c.eab, eab);
        EXPECT_EQ(c.kind == Kind::Hidden, Is5250NonDisplay(c.byte));
        switch (c.kind) {
            case Kind::Kept: EXPECT_EQ(start, attr); break;
            case Kind::Normal: EXPECT_EQ(start - A::attHigh + kShown, attr); break;
            case Kind::Hidden: EXPECT_EQ(start - A::attDisplay + k5250Hidden, attr); break;
        }
    }
}

TEST(Orv5250Attributes, CellEabRepeatsThePreviousForDataAndMarksHiddenBytes) {
    for (const auto& c : kAttrBytes) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{c.byte});
        const bool listed = c.byte >= 0x20 && c.byte <= 0x3F;
        const std::uint8_t expected = !listed ? 0x55 : c.kind == Kind::Hidden ? 0x01 : c.eab;
        EXPECT_EQ(expected, Cell5250Eab(c.byte, 0x55));
    }
}

TEST(Orv5250Attributes, ConsistencyRulesFollowTheByte) {
    struct Case {
        const char* name;
        Set before;
        Set after;
    };
    const Case cases[] = {
        {"unprotected drops protected", {A::attProtected, A::attUnProtected}, {A::attUnProtected}},
        {"bypass protects", {A::attUnProtected, A::attByPass}, {A::attProtected, A::attByPass}},
        {"numeric drops alphanumeric", {A::attNumeric, A::attAlphanumeric}, {A::attNumeric}},
        {"high drops normal", {A::attHigh, A::attNormal, A::attDisplay}, {A::attHigh, A::attDisplay}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set attr = c.before;
        std::uint8_t eab = 0;
        Apply5250AttrByte(0x20, attr, eab);  // kept: only the rules act
        EXPECT_EQ(c.after, attr);
    }
}

TEST(Orv5250Attributes, FormatWordsGiveTheFieldSet) {
    const Set input = k5250StartSet - A::attProtected + A::attUnProtected;
    const Set shifted = input - A::attAlphanumeric;
    struct Case {
        const char* name;
        std::uint8_t ffw1;
        std::uint8_t ffw2;
        bool modified;
        Set expected;
    };
    const Case cases[] = {
        {"no FFW: alphanumeric shift", 0x00, 0x01, false, shifted + A::attAlphanumericShift},
        {"0x40 0x00: alpha shift, no adjust", 0x40, 0x00, false, shifted + Set{A::attAlphanumericShift, A::attNoAdjust}},
        {"alphabetic only", 0x41, 0x01, false, shifted + A::attAlphabeticOnly},
        {"numeric shift stays alphanumeric", 0x42, 0x01, false, input},
        {"numeric only", 0x43, 0x01, false, shifted + A::attNumericOnly},
        {"katakana", 0x44, 0x01, false, shifted + A::attKataShift},
        {"digits only", 0x45, 0x01, false, shifted + A::attDigits},
        {"magnetic stripe", 0x46, 0x01, false, shifted + A::attMagneticStripe},
        {"signed numeric", 0x47, 0x01, false, shifted + A::attSignedNumeric},
        {"bypass with input shift", 0x63, 0x01, false, shifted + Set{A::attByPass, A::attNumericOnly}},
        {"dup enable", 0x50, 0x01, false, shifted + Set{A::attAlphanumericShift, A::attDupEnable}},
        {"modified", 0x48, 0x01, true,
         shifted - A::attNonModified + Set{A::attAlphanumericShift, A::attModified}},
        {"field exit required", 0x40, 0x41, false, shifted + Set{A::attAlphanumericShift, A::attFieldExitRequired}},
        {"auto enter", 0x40, 0x81, false, shifted + Set{A::attAlphanumericShift, A::attAutoEnter}},
        {"monocase", 0x40, 0x21, false, shifted + Set{A::attAlphanumericShift, A::attMonoCase}},
        {"mandatory enter", 0x40, 0x09, false, shifted + Set{A::attAlphanumericShift, A::attMandatory}},
        {"mandatory fill only", 0x40, 0x07, false, shifted + Set{A::attAlphanumericShift, A::attMandatoryFill}},
        {"right adjust blank", 0x40, 0x06, false, shifted + Set{A::attAlphanumericShift, A::attRightBlank}},
        {"right adjust zero", 0x40, 0x05, false, shifted + Set{A::attAlphanumericShift, A::attRightZero}},
        {"adjust 2: none of the four", 0x40, 0x02, false, shifted + A::attAlphanumericShift},
        {"adjust 3: none of the four", 0x40, 0x03, false, shifted + A::attAlphanumericShift},
        {"adjust 4: none of the four", 0x40, 0x04, false, shifted + A::attAlphanumericShift},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, FormatFieldAttrs(c.ffw1, c.ffw2, c.modified));
    }
}

TEST(Orv5250Attributes, BypassFieldEndsUpProtectedWhateverItsShift) {
    for (std::uint8_t shift = 0; shift < 8; ++shift) {
        SCOPED_TRACE(int{shift});
        Set attr = FormatFieldAttrs(static_cast<std::uint8_t>(0x60 | shift), 0x00, false);
        std::uint8_t eab = 0;
        Apply5250AttrByte(0x24, attr, eab);
        EXPECT_TRUE(attr.Contains(A::attProtected));
        EXPECT_TRUE(attr.Contains(A::attByPass));
        EXPECT_FALSE(attr.Contains(A::attUnProtected));
    }
}

TEST(Orv5250Attributes, PackedBytes) {
    EXPECT_EQ(0x80 | 0x40 | 0x20 | 0x01, Pack5250AttrByte({A::attDisplay, A::attProtected, A::attModified}, true));
    EXPECT_EQ(0x10 | 0x0E, Pack5250AttrByte({A::attHigh, A::attSignedNumeric}, false));
    EXPECT_EQ(0x0A, Pack5250AttrByte({A::attDigits}, false));
    EXPECT_EQ(0x0C, Pack5250AttrByte({A::attMagneticStripe}, false));
    EXPECT_EQ(0x06, Pack5250AttrByte({A::attNumericOnly}, false));
    EXPECT_EQ(0x80 | 0x20 | 0x40 | 0x01, Pack5250EabByte(0x80 | 0x40 | 0x04 | 0x02 | 0x38));
    EXPECT_EQ(0x00, Pack5250EabByte(0x38));
}

TEST(TOrv5250Field, SetDataMarksModifiedAndUpperCasesUnprotectedMonocase) {
    struct Case {
        const char* name;
        Set attr;
        const char* stored;
    };
    const Case cases[] = {
        {"unprotected monocase", {A::attUnProtected, A::attMonoCase, A::attNonModified}, "ABC1\xE4"},
        {"protected monocase", {A::attProtected, A::attMonoCase, A::attNonModified}, "abc1\xE4"},
        {"unprotected plain", {A::attUnProtected, A::attNonModified}, "abc1\xE4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto field = CreateField<TOrv5250Field>(80, 24);
        field->SetLen(10);
        field->StoreAttr(c.attr);
        field->SetData("abc1\xE4");
        EXPECT_EQ(c.stored, field->GetData());
        EXPECT_TRUE(field->GetModified());
    }
}

TEST(TOrv5250Field, PutDataNeitherMarksNorUpperCases) {
    const auto field = CreateField<TOrv5250Field>(80, 24);
    field->SetLen(5);
    field->StoreAttr({A::attUnProtected, A::attMonoCase, A::attNonModified});
    field->PutData("abc");
    EXPECT_EQ("abc", field->GetData());
    EXPECT_FALSE(field->GetModified());
}

TEST(TOrv5250Field, AttrByteIsZeroUntilFormatWordsAreSet) {
    const auto field = CreateField<TOrv5250Field>(80, 24);
    field->StoreAttr({A::attProtected, A::attDisplay});
    EXPECT_EQ(0, field->GetAttrByte());
    field->SetFfw(0x4000);
    EXPECT_EQ(0x80 | 0x40 | 0x20, field->GetAttrByte());
}

TEST(TOrv5250Field, SetAttrByteAssignsMemberByMember) {
    struct Case {
        std::uint8_t byte;
        Set has;
        Set hasNot;
    };
    const Case cases[] = {
        {0x40, {A::attDisplay, A::attUnProtected, A::attNormal}, {A::attProtected, A::attHigh}},
        {0x20, {A::attProtected}, {A::attDisplay}},
        {0x10, {A::attHigh}, {A::attNormal}},
        {0x01, {A::attModified}, {A::attNonModified}},
        {0x0E, {A::attSignedNumeric}, {A::attNumericOnly, A::attDigits}},
        {0x0A, {A::attDigits}, {A::attSignedNumeric}},
        {0x06, {A::attNumericOnly}, {A::attAlphabeticOnly}},
        {0x02, {A::attAlphabeticOnly}, {A::attNumericOnly}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{c.byte});
        const auto field = CreateField<TOrv5250Field>(80, 24);
        field->SetAttrByte(c.byte);
        EXPECT_EQ(c.has, field->Attr() * c.has);
        EXPECT_TRUE((field->Attr() * c.hasNot).Empty());
    }
}

TEST(TOrv5250Field, EabByteRoundTripKeepsHighlightAndLosesColour) {
    const auto field = CreateField<TOrv5250Field>(80, 24);
    field->SetEab(0x80 | 0x40 | 0x04 | 0x02 | 0x38);
    const std::uint8_t packed = field->GetEabByte();
    field->SetEabByte(packed);
    EXPECT_EQ(0x80 | 0x40 | 0x04 | 0x02, field->Eab());
}

TEST(TOrv5250Field, AssignCopiesFormatWordsOnlyFromA5250Field) {
    const auto source = CreateField<TOrv5250Field>(80, 24);
    source->SetFfw(0x4123);
    source->SetFcw(0x8802);
    source->SetLen(4);
    source->PutData("DATA");
    const auto copy = CreateField<TOrv5250Field>(80, 24);
    copy->Assign(*source);
    EXPECT_EQ(0x4123, copy->Ffw());
    EXPECT_EQ(0x8802, copy->Fcw());
    EXPECT_EQ("DATA", copy->GetData());
    const auto plain = CreateField<TOrvField>(80, 24);
    copy->Assign(*plain);
    EXPECT_EQ(0, copy->Ffw());
    EXPECT_EQ(0, copy->Fcw());
}

TEST(TOrv5250Field, ViewsOfTheAttributeSet) {
    const auto field = CreateField<TOrv5250Field>(80, 24);
    field->StoreAttr({A::attByPass, A::attMonoCase, A::attAutoEnter});
    EXPECT_TRUE(field->Bypass());
    EXPECT_TRUE(field->MonoCase());
    EXPECT_TRUE(field->AutoEnter());
    field->StoreAttr({});
    EXPECT_FALSE(field->Bypass() || field->MonoCase() || field->AutoEnter());
}

}  // namespace
}  // namespace orv
