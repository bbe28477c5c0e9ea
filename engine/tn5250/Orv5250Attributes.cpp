#include "engine/tn5250/Orv5250Attributes.h"

#include <array>

namespace orv {

namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;

enum class Effect : std::uint8_t {
    NonDisplay,  // hides the field; the byte gives no Eab
    Kept,        // the set stays as it is
    Normal,      // normal intensity, displayed
};

struct ByteMeaning {
    std::uint8_t eab;
    Effect effect;
};

constexpr ByteMeaning kHidden{0, Effect::NonDisplay};

// Indexed by attribute byte - 0x20.
constexpr std::array<ByteMeaning, 32> kAttrBytes = {{
    {0x20, Effect::Kept},   {0xA0, Effect::Normal}, {0x38, Effect::Kept},   {0xB8, Effect::Normal},  // 20..23
    {0x24, Effect::Normal}, {0xA4, Effect::Normal}, {0x3C, Effect::Normal}, kHidden,                 // 24..27
    {0x10, Effect::Kept},   {0x90, Effect::Normal}, {0x50, Effect::Normal}, {0xD0, Effect::Normal},  // 28..2B
    {0x14, Effect::Normal}, {0x94, Effect::Normal}, {0x54, Effect::Normal}, kHidden,                 // 2C..2F
    {0x2A, Effect::Kept},   {0xAA, Effect::Normal}, {0x32, Effect::Kept},   {0xB2, Effect::Normal},  // 30..33
    {0x2C, Effect::Normal}, {0xAC, Effect::Normal}, {0x34, Effect::Normal}, kHidden,                 // 34..37
    {0x18, Effect::Kept},   {0x98, Effect::Normal}, {0x08, Effect::Kept},   {0x88, Effect::Normal},  // 38..3B
    {0x1C, Effect::Normal}, {0x9C, Effect::Normal}, {0x0C, Effect::Normal}, kHidden,                 // 3C..3F
}};

ByteMeaning MeaningOf(std::uint8_t attrByte) {
    if (attrByte == 0x00) attrByte = 0x20;
    if (attrByte < 0x20 || attrByte > 0x3F) return kHidden;
    return kAttrBytes[attrByte - 0x20];
}

void ApplyConsistencyRules(Set& attr) {
    if (attr.Contains(A::attUnProtected)) attr.Exclude(A::attProtected);
    if (attr.Contains(A::attInvisible)) attr.Exclude(A::attDisplay);
    if (attr.Contains(A::attNonDisplay)) attr.Exclude(A::attDisplay);
    if (attr.Contains(A::attHigh)) attr.Exclude(A::attNormal);
    if (attr.Contains(A::attByPass)) attr.Exclude(A::attUnProtected).Include(A::attProtected);
    if (attr.Contains(A::attNumeric)) attr.Exclude(A::attAlphanumeric);
}

// Input-capable: unprotected, the data type named, no longer plain alphanumeric.
void MakeInput(Set& attr, A type) {
    attr = attr - Set{A::attProtected, A::attAlphanumeric} + Set{A::attUnProtected, type};
}

void ApplyShift(Set& attr, std::uint8_t shift) {
    switch (shift) {
        case 0: return MakeInput(attr, A::attAlphanumericShift);
        case 1: return MakeInput(attr, A::attAlphabeticOnly);
        case 2:  // numeric shift keeps the field alphanumeric
            attr = attr - Set{A::attProtected, A::attNumeric} + Set{A::attUnProtected, A::attAlphanumeric};
            return;
        case 3: return MakeInput(attr, A::attNumericOnly);
        case 4: return MakeInput(attr, A::attKataShift);
        case 5: return MakeInput(attr, A::attDigits);
        case 6: return MakeInput(attr, A::attMagneticStripe);
        default: return MakeInput(attr, A::attSignedNumeric);
    }
}

void ApplyFfw2(Set& attr, std::uint8_t ffw2) {
    const auto unprotect = [&](A member) { attr = attr - A::attProtected + Set{A::attUnProtected, member}; };
    if (ffw2 & 0x40) unprotect(A::attFieldExitRequired);
    if (ffw2 & 0x80) unprotect(A::attAutoEnter);
    if (ffw2 & 0x20) unprotect(A::attMonoCase);
    if (ffw2 & 0x08) unprotect(A::attMandatory);
    if ((ffw2 & 7) == 7) {
        unprotect(A::attMandatoryFill);
    } else if ((ffw2 & 6) == 6) {
        attr.Include(A::attRightBlank);
    } else if ((ffw2 & 5) == 5) {
        attr.Include(A::attRightZero);
    } else if ((ffw2 & 7) == 0) {
        attr.Include(A::attNoAdjust);
    }
}

}  // namespace

bool Is5250NonDisplay(std::uint8_t attrByte) { return MeaningOf(attrByte).effect == Effect::NonDisplay; }

void Apply5250AttrByte(std::uint8_t attrByte, TORVFieldAttribute& attr, std::uint8_t& eab) {
    const ByteMeaning meaning = MeaningOf(attrByte);
    switch (meaning.effect) {
        case Effect::NonDisplay:
            attr = attr - Set{A::attInvisible, A::attDisplay, A::attNonDisplay} + Set{A::attInvisible, A::attNonDisplay};
            break;
        case Effect::Normal:
            attr = attr - Set{A::attHigh, A::attNormal, A::attInvisible, A::attDisplay, A::attNonDisplay} +
                   Set{A::attNormal, A::attDisplay};
            eab = meaning.eab;
            break;
        case Effect::Kept:
            eab = meaning.eab;
            break;
    }
    ApplyConsistencyRules(attr);
}

std::uint8_t Cell5250Eab(std::uint8_t attrByte, std::uint8_t previous) {
    if (attrByte < 0x20 || attrByte > 0x3F) return previous;
    const ByteMeaning meaning = kAttrBytes[attrByte - 0x20];
    return meaning.effect == Effect::NonDisplay ? 0x01 : meaning.eab;
}

TORVFieldAttribute FormatFieldAttrs(std::uint8_t ffw1, std::uint8_t ffw2, bool modified) {
    Set attr = k5250StartSet;
    if (ffw1 & 0x20) attr = attr + Set{A::attByPass, A::attProtected} - A::attUnProtected;
    if (ffw1 & 0x10) attr = attr + Set{A::attUnProtected, A::attDupEnable};
    if (modified) attr = attr + Set{A::attUnProtected, A::attModified} - Set{A::attProtected, A::attNonModified};
    if (ffw1 & 0x40) attr = attr + A::attUnProtected - A::attProtected;
    ApplyShift(attr, ffw1 & 7);
    ApplyFfw2(attr, ffw2);
    return attr;
}

std::uint8_t Pack5250AttrByte(TORVFieldAttribute attr, bool highBit) {
    struct Bit {
        A member;
        std::uint8_t value;
    };
    static constexpr std::array<Bit, 10> kBits = {{{A::attDisplay, 0x40},
                                                   {A::attProtected, 0x20},
                                                   {A::attHigh, 0x10},
                                                   {A::attAlphabeticOnly, 0x02},
                                                   {A::attNumericShift, 0x04},
                                                   {A::attNumericOnly, 0x06},
                                                   {A::attDigits, 0x0A},
                                                   {A::attMagneticStripe, 0x0C},
                                                   {A::attSignedNumeric, 0x0E},
                                                   {A::attModified, 0x01}}};
    std::uint8_t packed = highBit ? 0x80 : 0x00;
    for (const Bit& bit : kBits) {
        if (attr.Contains(bit.member)) packed |= bit.value;
    }
    return packed;
}

std::uint8_t Pack5250EabByte(std::uint8_t eab) {
    std::uint8_t packed = 0;
    if (eab & 0x80) packed |= 0x80;
    if (eab & 0x40) packed |= 0x20;
    if (eab & 0x04) packed |= 0x40;
    if (eab & 0x02) packed |= 0x01;
    return packed;
}

}  // namespace orv
