#include "engine/tn3270/Orv3270Field.h"

#include <array>
#include <cstddef>

namespace orv {
namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;

bool Has(Set set, A member) { return set.Contains(member); }

}  // namespace

void TOrv3270Field::SetData(std::string_view text) {
    SetModified(true);
    TOrvField::SetData(text);
}

std::uint8_t TOrv3270Field::GetAttrByte() const {
    const Set attr = Attr();
    std::uint8_t b = 0xC0;
    if (Has(attr, A::attProtected)) b |= 0x20;
    if (Has(attr, A::attNumeric)) b |= 0x10;
    if (Has(attr, A::attInvisible) && Has(attr, A::attNonDisplay)) b = static_cast<std::uint8_t>(b + 0x0C);
    if (Has(attr, A::attNormal) && Has(attr, A::attDisplay)) b = static_cast<std::uint8_t>(b + 0x04);
    if (Has(attr, A::attHigh) && Has(attr, A::attDisplay)) b = static_cast<std::uint8_t>(b + 0x08);
    if (Has(attr, A::attModified)) b |= 0x01;
    return b;
}

std::uint8_t TOrv3270Field::GetEabByte() const { return EabByteOf(Eab()); }

std::uint8_t EabByteOf(std::uint8_t cellAttr) {
    return static_cast<std::uint8_t>((cellAttr & 0xC0) | ((cellAttr & 0x04) ? 0xC0 : 0) | (cellAttr & 0x38));
}

// One whole set through the writer. Assigning the groups one by one, each through the
// writer, would let its "a group with neither member takes the other one" rule turn a
// normal field into a hidden one.
void TOrv3270Field::SetAttrByte(std::uint8_t attr) {
    Set set;
    set.Include((attr & 0x20) ? A::attProtected : A::attUnProtected);
    set.Include((attr & 0x10) ? A::attNumeric : A::attAlphanumeric);
    switch ((attr >> 2) & 3) {
        case 3: set = set + Set{A::attInvisible, A::attNonDisplay}; break;
        case 2: set = set + Set{A::attHigh, A::attDisplay}; break;
        default: set = set + Set{A::attNormal, A::attDisplay}; break;
    }
    set.Include((attr & 0x01) ? A::attModified : A::attNonModified);
    SetAttr(set);
}

void TOrv3270Field::SetEabByte(std::uint8_t eab) {
    std::uint8_t value = 0;
    if (eab & 0x40) value |= 0x40;
    if (eab & 0x80) value |= 0x80;
    if ((eab & 0xC0) == 0xC0) value |= 0x04;
    SetEab(value);
}

namespace {

constexpr Set AttrSetOfBits(std::uint8_t bits) {
    Set set;
    set.Include((bits & 0x20) ? A::attProtected : A::attUnProtected);
    set.Include((bits & 0x10) ? A::attNumeric : A::attAlphanumeric);
    switch ((bits >> 2) & 3) {
        case 0: set = set + Set{A::attNormal, A::attDisplay}; break;
        case 1: set = set + Set{A::attNormal, A::attDisplay, A::attSelectable}; break;
        case 2: set = set + Set{A::attHigh, A::attDisplay, A::attSelectable}; break;
        default: set = set + Set{A::attInvisible, A::attNonDisplay}; break;
    }
    set.Include((bits & 0x01) ? A::attModified : A::attNonModified);
    return set;
}

// Every field of every rebuild asks; only the low six bits count.
constexpr auto kAttrSets = [] {
    std::array<Set, 64> sets{};
    for (std::size_t bits = 0; bits < sets.size(); ++bits) sets[bits] = AttrSetOfBits(static_cast<std::uint8_t>(bits));
    return sets;
}();

}  // namespace

TORVFieldAttribute AttrSetFrom3270(std::uint8_t bits) { return kAttrSets[bits & 0x3F]; }

}  // namespace orv
