#pragma once
// A field of a 3270 screen: the host-independent field with the 3270 attribute and
// extended-highlighting byte conversions, and a data writer that marks the field modified.
#include <cstdint>
#include <string_view>

#include "engine/fields/OrvField.h"

namespace orv {

class TOrv3270Field final : public TOrvField {
public:
    // Use CreateField<TOrv3270Field>; note that the first SetData of Init already marks a
    // new field modified.
    using TOrvField::TOrvField;

    // Marks the field modified, then stores the text.
    void SetData(std::string_view text) override;
    // 0xC0 with 0x20 protected, 0x10 numeric, the display code in bits 2 and 3, 0x01 MDT.
    std::uint8_t GetAttrByte() const override;
    // Reverse and blink as they are, underscore as both, and the colour bits.
    std::uint8_t GetEabByte() const override;
    // The attribute set of the byte: protection, numeric, display (code 0 and 1 normal,
    // 2 intensified, 3 nondisplay) and modified, through the attribute writer.
    void SetAttrByte(std::uint8_t attr) override;
    // Reverse, blink, and underscore when both are set; the colour is not taken over.
    void SetEabByte(std::uint8_t eab) override;
};

// The attribute set of bits laid out like a 3270 field attribute (0x20 protected, 0x10
// numeric, display code in bits 2 and 3, 0x01 modified).
TORVFieldAttribute AttrSetFrom3270(std::uint8_t bits);

// The extended-highlighting byte of a cell attribute byte (see GetEabByte).
std::uint8_t EabByteOf(std::uint8_t cellAttr);

}  // namespace orv
