#pragma once
// What a 5250 attribute byte and a field format word mean for a field's attribute set and
// its extended attribute (Eab). Pure functions shared by the 5250 field, the screen buffer
// and the field rebuild; safe from any thread.
#include <cstdint>

#include "engine/fields/ORVFieldAttribute.h"

namespace orv {

// The set every 5250 field starts from.
inline constexpr TORVFieldAttribute k5250StartSet{TORVAttrTypes::attProtected, TORVAttrTypes::attAlphanumeric,
                                                  TORVAttrTypes::attNormal, TORVAttrTypes::attDisplay,
                                                  TORVAttrTypes::attNonModified};

// True for a byte the screen does not show: 0x27, 0x2F, 0x37, 0x3F and every byte outside
// 0x20..0x3F except 0x00, which reads as 0x20.
bool Is5250NonDisplay(std::uint8_t attrByte);

// Applies an attribute byte to a field's set and Eab, then the consistency rules. A
// non-display byte hides the field and leaves eab as it was.
void Apply5250AttrByte(std::uint8_t attrByte, TORVFieldAttribute& attr, std::uint8_t& eab);

// The Eab of one cell: the table value for a listed byte, 0x01 for a non-display byte, and
// previous for anything else (0 at data cells among them).
std::uint8_t Cell5250Eab(std::uint8_t attrByte, std::uint8_t previous);

// The set of a format-table field, from the start set, its FFW and its modified flag.
TORVFieldAttribute FormatFieldAttrs(std::uint8_t ffw1, std::uint8_t ffw2, bool modified);

// The packed attribute byte of a set: high bit when asked, then display, protection,
// intensity, data type and modified bits.
std::uint8_t Pack5250AttrByte(TORVFieldAttribute attr, bool highBit);

// The packed extended byte of an Eab: reverse, blink, underscore and column separator.
std::uint8_t Pack5250EabByte(std::uint8_t eab);

}  // namespace orv
