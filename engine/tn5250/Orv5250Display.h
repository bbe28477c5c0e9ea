#pragma once
// The 5250 screen buffer: the character, flag and attribute-cell planes of the base buffer,
// a field index per cell, and the format table of up to 256 fields the host defined with
// Start of Field.
//
// Planes, per cell (address = row × Cols + column, both 0-based):
//   character plane  0 null; 1 an attribute cell; else a display character (0x1C DUP and
//                    0x1E field mark stand for themselves)
//   flag plane       the attribute byte in effect, with bit 0x08 as the base's "changed" bit
//   attribute plane  (kAttrCellPlane) the attribute byte as the host sent it at attribute
//                    cells, 0 at data cells
//
// Every access an entry makes to the planes is kept inside the current screen, so an entry
// left over from a larger screen can never reach past it.
//
// Threads: see TOrvdisplay.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/stream/OrvDisplay.h"

namespace orv {

// One field as the host defined it with Start of Field.
struct TOrv5250FormatEntry {
    std::array<std::uint8_t, 2> FFW{};  // field format word; both 0 when the definition had none
    std::array<std::uint8_t, 2> FCW{};  // first field control word; 0 when none
    std::uint8_t Attribute = 0;         // the attribute byte of the field
    std::uint8_t Row = 0;               // 1-based row and column of the first data cell
    std::uint8_t Col = 0;
    std::uint8_t EndRow = 0;  // 1-based row and column of the cell after the last data cell
    std::uint8_t EndCol = 0;
    std::uint16_t Length = 0;  // data cells
    std::uint8_t RowCount = 0;
    std::uint8_t Modified = 0;     // the modified data tag: 1 or 0
    std::uint8_t Progression = 0;  // cursor-progression number from an FCW 0x88 nn
    // Length + 2 display characters, null where nothing was typed.
    std::string Data;

    bool Bypass() const { return (FFW[0] & 0x20) != 0; }
    bool SignedNumeric() const { return (FFW[0] & 0x07) == 0x07; }
};

class TOrv5250display final : public TOrvdisplay {
public:
    // The largest 5250 screen; no size beyond it is ever taken.
    static constexpr int kMaxRows = 27;
    static constexpr int kMaxCols = 132;
    static constexpr int kMaxFields = 256;
    static constexpr int kAttrCellPlane = 6;
    static constexpr std::uint8_t kAttrChar = 1;  // character-plane mark of an attribute cell

    // Use TOrvdisplay::Create<TOrv5250display>. A size outside Valid5250Size raises
    // std::invalid_argument.
    TOrv5250display(int rows, int cols);
    ~TOrv5250display() override;

    static bool Valid5250Size(int rows, int cols);

    // Every cell of the screen: character 0, flag 0x08, attribute byte 0, no field; every
    // format entry removed; cursor 0. Formatted stays as it was.
    void Clear() override;

    // Puts the entry into the format table at index (0: the lowest free one) and marks its
    // cells. A 257th field is dropped (answer 0). An entry whose attribute cell lies before
    // the screen, or whose data would run past the screen's last cell, raises
    // EParameterError "Invalid field address". Answers the index used.
    int AddField(TOrv5250FormatEntry entry, int index = 0);
    // Empties the slot and unmarks the entry's cells; the characters stay. Nothing for an
    // index outside 1 .. 256 or an empty slot.
    void RemoveField(int index);
    // Removes the entry that owns the cell (nothing when none does).
    void RemoveFieldAt(int cell);
    // Any bound 0: every entry. Otherwise the entries whose attribute cell lies in the
    // cells from (top, left) to (bottom, right), 0-based, in cell order.
    void RemoveFields(int left = 0, int top = 0, int right = 0, int bottom = 0);
    int FieldCount() const;

    // The entry at a table index, or null. A writable entry counts as a write of the buffer
    // (UnwrittenSince), whatever is stored in it.
    const TOrv5250FormatEntry* Field(int index) const {
        if (index < 1 || index > kMaxFields || !m_used[static_cast<std::size_t>(index)]) return nullptr;
        return &m_entries[static_cast<std::size_t>(index)];
    }
    TOrv5250FormatEntry* Field(int index) {
        NoteWrite();
        return const_cast<TOrv5250FormatEntry*>(std::as_const(*this).Field(index));
    }
    // 0, or the table index of the entry whose attribute or data cell this is.
    int FieldIndexAt(int cell) const {
        if (cell < 0 || cell >= GetSize()) return 0;
        return m_fieldIndex[static_cast<std::size_t>(cell)];
    }
    // Calls visit(entry) for every entry in table order: one walk of the table, where Field
    // would look each index up again. A write, as the writable Field is.
    template <class Visit>
    void ForEachField(Visit visit) {
        NoteWrite();
        std::size_t k = 0;
        for (auto& entry : m_entries) {
            if (m_used[k++]) visit(entry);
        }
    }
    // Calls visit(index, entry) for every entry in table order.
    template <class Visit>
    void ForEachFieldAt(Visit visit) const {
        int index = 0;
        for (const auto& entry : m_entries) {
            if (m_used[static_cast<std::size_t>(index)]) visit(index, entry);
            ++index;
        }
    }
    // FieldIndexAt of every cell of the screen.
    std::span<const std::uint16_t> FieldIndexes() const { return {m_fieldIndex.data(), static_cast<std::size_t>(GetSize())}; }
    // The Attribute of the cell's entry, else the cell's flag byte; 0 outside the screen.
    std::uint8_t FieldAttrAt(int cell) const;

    // Cell of an entry's attribute and first data cell (may lie outside the screen).
    int AttributeCell(const TOrv5250FormatEntry& entry) const { return (entry.Row - 1) * Cols() + entry.Col - 2; }
    int FirstDataCell(const TOrv5250FormatEntry& entry) const { return AttributeCell(entry) + 1; }
    // How many of the entry's data cells lie inside the screen from FirstDataCell on.
    int DataCellsOnScreen(const TOrv5250FormatEntry& entry) const {
        const int first = FirstDataCell(entry);
        if (first < 0 || first >= GetSize()) return 0;
        return entry.Length < GetSize() - first ? entry.Length : GetSize() - first;
    }
    // The attribute cell and every data cell lie inside the screen.
    bool FieldFits(const TOrv5250FormatEntry& entry) const;
    // A data cell of a field the screen does not show (a password): dumps hide it.
    bool IsHiddenCell(int cell) const;

    // Typed text into the field that owns the data cell: Data from the cell's offset on is
    // nulled, then takes at most maxLength characters of the text; the field becomes
    // modified and its Data is copied to its cells (marked changed). Nothing when no field
    // owns the cell.
    void PutFieldText(int cell, int maxLength, std::string_view text);

    PlaneSpan AttrCells() { return Plane(kAttrCellPlane); }
    ConstPlaneSpan AttrCells() const { return Plane(kAttrCellPlane); }
    bool IsAttributeCell(int cell) const { return Chars()[static_cast<std::size_t>(cell)] == kAttrChar; }

protected:
    // The format table names cells of the old size; it goes with it.
    void BeforeResize() override;
    void AfterGrow() override;

private:
    int LowestFreeIndex() const;
    void MarkCells(int from, int count, std::uint16_t index);

    // The table: slots keep their data buffers when emptied, so the next screen's fields
    // reuse them. Slot 0 is never used. Slots are added up to the highest index a host
    // used, in a deque so that an entry handed out stays where it is when later slots come.
    std::deque<TOrv5250FormatEntry> m_entries;
    std::array<bool, kMaxFields + 1> m_used{};
    int m_firstMaybeFree = 1;  // every slot below it is used, so the search for a free one starts there
    int m_fieldCount = 0;
    // Holds 0 .. 256, so a byte per cell would not do; sized as the planes are.
    std::vector<std::uint16_t> m_fieldIndex;
};

}  // namespace orv
