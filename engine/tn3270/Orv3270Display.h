#pragma once
// The 3270 presentation space: characters, the field attribute bytes as the host sent them,
// the flags derived from them, and per cell colour, highlighting, field validation and the
// graphic-escape mark. The 3270 stream is its only writer, apart from the session writing
// typed field text back before an attention key.
//
// Derived flags: every cell carries the flags of the field it belongs to. Setting a field
// attribute gives its flags to the cells up to the next attribute; that spread is settled
// lazily (ResolveFlags), because a screen written field by field would otherwise walk the
// whole buffer once per field. Every operation here that reads or rewrites flags settles
// them first; code that reads Flags() directly calls ResolveFlags before it does.
//
// Addresses are cell indexes 0 .. GetSize() − 1; an address outside them is ignored (or
// answers "none"), never used to index a plane.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "engine/stream/OrvDisplay.h"

namespace orv {

class TOrv3270display final : public TOrvdisplay {
public:
    static constexpr int kColorPlane = 3;
    static constexpr int kHighlightPlane = 4;
    static constexpr int kValidationPlane = 5;
    static constexpr int kGePlane = 6;

    static constexpr std::uint8_t kAttrChar = 1;  // character-plane value of an attribute cell
    static constexpr std::uint8_t kDup = 0x1C;    // DUP and FM stand for themselves
    static constexpr std::uint8_t kFm = 0x1E;

    // Derived flag bits (besides kChangedFlag).
    static constexpr std::uint8_t kDisplayCode = 0x03;  // 0 normal, 1 detectable, 2 intensified, 3 nondisplay
    static constexpr std::uint8_t kMdtFlag = 0x04;
    static constexpr std::uint8_t kProtectedFlag = 0x10;
    static constexpr std::uint8_t kNumericFlag = 0x20;

    // Bits of a 3270 field attribute byte.
    static constexpr std::uint8_t kAttrProtected = 0x20;
    static constexpr std::uint8_t kAttrNumeric = 0x10;
    static constexpr std::uint8_t kAttrMdt = 0x01;

    // Use TOrvdisplay::Create<TOrv3270display>.
    TOrv3270display(int rows, int cols) : TOrvdisplay(rows, cols), m_pending(PlaneLength()) {}

    // Reverse 0x80, blink 0x40, colour − 0xF0 in bits 3 to 5, underscore 0x04, a field
    // validation 0x02, graphic escape 0x01; colour and highlighting fall back to those of
    // the field's attribute cell (not wrapping round from the buffer's end).
    std::uint8_t GetCellAttr(int index) const override;
    // Also clears the attribute, colour, highlighting, validation and graphic-escape planes.
    void Clear() override;
    void CommitChanges() override;

    // GetCellAttr of cells 0 .. out.size() − 1 (at most GetSize()) in one pass.
    void GetCellAttrs(std::span<std::uint8_t> out) const;
    // The planes a cell attribute byte is made of besides the characters and the formatted flag.
    struct CellPlanes {
        const std::uint8_t* highlights;
        const std::uint8_t* colours;
        const std::uint8_t* validations;
        const std::uint8_t* ges;
    };
    // GetCellAttrs of `chars` and those planes as they were taken (out.size() ≤ chars.size()).
    static void ComposeCellAttrs(std::span<const std::uint8_t> chars, const CellPlanes& planes, bool formatted,
                                 std::span<std::uint8_t> out);

    bool IsAttribute(int addr) const {
        return addr >= 0 && addr < GetSize() && Chars()[static_cast<std::size_t>(addr)] == kAttrChar;
    }
    void SetFieldAttribute(int addr, std::uint8_t attr);
    // For a character written over an attribute cell: the cell and the cells after it
    // take the flags of the attribute that governs them now.
    void RemoveFieldAttribute(int addr);
    // At or before addr, down to 0, not wrapping; −1 when unformatted or none.
    int FindPrevAttribute(int addr) const;
    // At or after addr, up to the last cell, not wrapping; −1 when unformatted or none.
    int FindNextAttribute(int addr) const;
    // The cell after the first unprotected attribute at or after addr (no wrap); 0 when
    // unformatted, when there is none, or when it is the last cell.
    int NextUnprotectedField(int addr) const;
    // The 3270 attribute bits rebuilt from the cell's derived flags.
    std::uint8_t GetFieldAttrByte(int addr);
    // The stored attribute byte, with 0x01 when the cell's MDT flag is set.
    std::uint8_t GetReadAttrByte(int addr);
    bool IsModified(int addr);
    // The MDT flag of the cell and of the cells after it up to the next attribute (wrapping).
    void SetFieldMDT(int attrAddr, bool on);
    // SetFieldMDT (off) for every attribute: on a formatted screen every cell belongs to a
    // field, so every MDT flag goes.
    void ResetAllMDT();
    // ResetAllMDT and then CommitChanges, in one pass over the flags.
    void ResetAllMDTAndCommit();
    // Sets the MDT of the field holding addr (its attribute searched backwards, wrapping).
    void MarkFieldModified(int addr);
    // Writes length cells from start (the text, then nulls), marks them changed and then
    // the field modified. Cells past the end of the screen are not written.
    void WriteFieldText(int start, int length, std::string_view text);

    // Spreads the flags of attributes set since the last call over their fields.
    void ResolveFlags();

protected:
    void BeforeResize() override { ResolveFlags(); }
    void AfterGrow() override { m_pending.resize(PlaneLength()); }

private:
    static std::uint8_t ComposeCellAttr(std::uint8_t highlight, std::uint8_t colour, std::uint8_t validation,
                                        std::uint8_t ge);

    // Attribute cells whose flags still have to reach their field.
    std::vector<std::uint8_t> m_pending;
    bool m_anyPending = false;
};

// The index of the first attribute cell at or after `from`, or cells.size() when none.
inline std::size_t FindAttrCell(std::span<const std::uint8_t> cells, std::size_t from) {
    if (from >= cells.size()) return cells.size();
    const void* found = std::memchr(cells.data() + from, TOrv3270display::kAttrChar, cells.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - cells.data()) : cells.size();
}

// The derived flags of a field attribute byte, with the changed bit.
std::uint8_t FlagsFromAttribute(std::uint8_t attr);
// The 3270 attribute bits of derived flags: 0x20 protected, 0x10 numeric, display code << 2,
// 0x01 MDT.
std::uint8_t FieldAttrByteFromFlags(std::uint8_t flags);

}  // namespace orv
