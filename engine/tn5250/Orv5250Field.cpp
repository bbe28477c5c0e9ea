// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/tn5250/Orv5250Field.h"

#include <array>
#include <string>

#include "engine/tn5250/Orv5250Attributes.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

}  // namespace

// A source of another field class makes the cast null, so the copy gets both words as 0 and its
// GetAttrByte answers 0.
void TOrv5250Field::Assign(const TOrvField& source) {
    TOrvField::Assign(source);
    const auto* field = dynamic_cast<const TOrv5250Field*>(&source);
    m_ffw = field ? field->m_ffw : 0;
    m_fcw = field ? field->m_fcw : 0;
}

void TOrv5250Field::SetData(std::string_view text) {
    SetModified(true);
    // Text put into a protected field keeps its case, even when the field has the monocase
    // attribute.
    if (MonoCase() && Attr().Contains(A::attUnProtected)) {
        TOrvField::SetData(UpperAscii(text));
        return;
    }
    TOrvField::SetData(text);
}

std::uint8_t TOrv5250Field::GetAttrByte() const {
    if (m_ffw == 0 && m_fcw == 0) return 0;
    return Pack5250AttrByte(Attr(), true);
}

std::uint8_t TOrv5250Field::GetEabByte() const { return Pack5250EabByte(Eab()); }

// One assignment per member through SetAttr, so that its group rules act after each, as
// they would when a user sets the members one by one.
void TOrv5250Field::SetAttrByte(std::uint8_t value) {
    struct Step {
        A member;
        bool on;
    };
    // The type members overlap, so one value can switch on several: 0x46 turns on attDisplay,
    // attAlphabeticOnly, attNumericShift and attNumericOnly, while the 0x0A, 0x0C and 0x0E tests
    // fail because bit 0x08 is clear. No step reads bit 0x80.
    const std::array<Step, 10> steps = {{{A::attDisplay, (value & 0x40) != 0},
                                         {A::attProtected, (value & 0x20) != 0},
                                         {A::attHigh, (value & 0x10) != 0},
                                         {A::attAlphabeticOnly, (value & 0x02) != 0},
                                         {A::attNumericShift, (value & 0x04) != 0},
                                         {A::attNumericOnly, (value & 0x06) == 0x06},
                                         {A::attDigits, (value & 0x0A) == 0x0A},
                                         {A::attMagneticStripe, (value & 0x0C) == 0x0C},
                                         {A::attSignedNumeric, (value & 0x0E) == 0x0E},
                                         {A::attModified, (value & 0x01) != 0}}};
    // Starting from an empty set keeps attributes that have no step here, such as monocase, from
    // carrying over.
    SetAttr(TORVFieldAttribute{});
    for (const Step& step : steps) {
        // Attr is read again in each round because SetAttr may have changed more than the one
        // member; a copy kept from an earlier round would undo that.
        TORVFieldAttribute attr = Attr();
        if (step.on) attr.Include(step.member);
        else attr.Exclude(step.member);
        SetAttr(attr);
    }
}

void TOrv5250Field::SetEabByte(std::uint8_t value) {
    // Four bits move to other places and the rest are dropped: 0xA1 becomes 0x40 | 0x80 | 0x02 =
    // 0xC2.
    std::uint8_t eab = 0;
    if (value & 0x20) eab |= 0x40;
    if (value & 0x80) eab |= 0x80;
    if (value & 0x40) eab |= 0x04;
    if (value & 0x01) eab |= 0x02;
    SetEab(eab);
}

}  // namespace orv
