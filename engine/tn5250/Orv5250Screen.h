#pragma once
// The TN5250 session's copy of its screen and the field list made from it: the rebuild
// after each host record, the text of one row, and the list made from plain NVT text.
//
// The rebuild turns the screen into fields row by row: every attribute cell closes the field
// before it and opens one after it (attributes inside a format-table field's data do not),
// and a field that runs over a row end goes on as a new field at the start of the next row.
//
// Each screen of a session has its own copy, kept with its lists: the session takes the
// stream's screen into it (Take) and leaves the fields to the first read of the lists
// (AppendFields, through TOrvFieldsInfo::Defer).
//
// Threads: the session calls Take in its reader thread under its screen lock, and takes the
// same lock around GetRowText. Once a screen's lists hold the copy for their fill, nothing
// changes it but the fill's own field pool, so the fill runs on whichever thread reads first.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/fields/FieldPool.h"
#include "engine/fields/HostFields.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/tn5250/Orv5250Display.h"
#include "engine/tn5250/Orv5250Field.h"

namespace orv {

class TOrv5250stream;

class Orv5250Screen final : public IHostFieldsSource {
public:
    // Steps of the session's field rebuild that read the screen: copies the character, flag
    // and attribute planes of the stream's buffer with what Matches compares, and sets the
    // header field of `fields` (the fresh list NewScreen made) to the message line (column
    // 2, row below the screen or the error row, the stream's message text), its cursor
    // (1-based) and its size. Answers true when no field the copy makes holds text (the
    // session's IsScreenEmpty).
    bool Take(const TOrv5250stream& stream, THostFields& fields);
    // Appends the fields of the copy taken last to `fields`.
    void AppendFields(THostFields& fields) const override;
    // Take and AppendFields at once; the answer is the one the fields give.
    bool Rebuild(const TOrv5250stream& stream, THostFields& fields);
    // Whether the stream's screen is what the last Take read (planes, the cells' fields,
    // the format table without typed data, cursor, size and message line): a record that
    // changed none of them leaves the fields as that rebuild made them.
    bool Matches(const TOrv5250stream& stream) const;

    // One row (1-based) of the copy, Cols characters: a null or an attribute cell reads as a
    // blank. With attributes, an attribute cell shows the packed attribute byte of the host
    // field that spans it (0x80 when editFields holds that field). With cell attributes,
    // each character is followed by the packed extended byte of the highlight in effect at
    // the cell of the buffer. A row outside the screen raises EParameterError "Invalid row".
    std::string GetRowText(int row, bool withAttributes, bool withCellAttributes, const THostFields& hostFields,
                           const THostFields& editFields, const TOrv5250display& display) const;

    // NVT text (Telnet data outside binary mode): the list is cleared and each line ("\r\n"
    // ends one; the last needs none) becomes an input field in column 1 of its own row, on
    // the session's screen of cols × rows; the cursor goes below the last line. With
    // extended, the first five bytes are not text; the last two bytes never are. Input too
    // short to hold text leaves the list as it is. The session raises ceScreenChanged after
    // any input that is not empty.
    static void WriteNvt(std::span<const std::uint8_t> bytes, bool extended, int cols, int rows,
                         THostFields& fields);

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    // The copy's planes, Rows × Cols cells each.
    std::span<const std::uint8_t> Chars() const { return {m_chars.data(), Cells()}; }
    std::span<const std::uint8_t> Flags() const { return {m_flags.data(), Cells()}; }
    std::span<const std::uint8_t> AttrCells() const { return {m_attrs.data(), Cells()}; }
    bool FirstCellIsAttribute() const { return m_cols > 0 && m_chars[0] == TOrv5250display::kAttrChar; }

private:
    class Builder;

    std::size_t Cells() const { return static_cast<std::size_t>(m_rows * m_cols); }
    bool ShowsNoText() const;
    // The fields of the copy appended; answers whether none holds text.
    bool Build(THostFields& fields) const;
    bool IsAttributeCell(int cell) const { return m_chars[static_cast<std::size_t>(cell)] == TOrv5250display::kAttrChar; }

    int m_rows = 0;
    int m_cols = 0;
    // Sized by the rebuild to the largest screen copied so far.
    std::vector<std::uint8_t> m_chars;
    std::vector<std::uint8_t> m_flags;
    std::vector<std::uint8_t> m_attrs;
    // The fields of earlier fills, made new again once no list holds them; filling does
    // not change the copy, so the pool is not part of its state.
    mutable FieldPool<TOrv5250Field> m_pool;

    // What the last Take read beyond the planes above, for Matches and the fill.
    struct LayoutEntry {
        int index = 0;
        std::array<std::uint8_t, 2> ffw{};
        std::array<std::uint8_t, 2> fcw{};
        std::uint8_t attribute = 0, row = 0, col = 0, endRow = 0, endCol = 0;
        std::uint16_t length = 0;
        std::uint8_t rowCount = 0, modified = 0, progression = 0;
        bool operator==(const LayoutEntry&) const = default;
    };
    static LayoutEntry LayoutOf(int index, const TOrv5250FormatEntry& entry);
    void Remember(const TOrv5250stream& stream);
    // The format-table entry of the field a cell belongs to, as taken, or null; and the
    // display's FieldAttrAt as taken.
    const LayoutEntry* EntryAt(int cell) const {
        if (cell < 0 || static_cast<std::size_t>(cell) >= m_fieldIndex.size()) return nullptr;
        const int index = m_fieldIndex[static_cast<std::size_t>(cell)];
        if (index < 1 || index > TOrv5250display::kMaxFields) return nullptr;
        const int slot = m_layoutSlot[static_cast<std::size_t>(index)];
        return slot < 0 ? nullptr : &m_layout[static_cast<std::size_t>(slot)];
    }
    std::uint8_t FieldAttrAt(int cell) const;
    std::vector<std::uint16_t> m_fieldIndex;
    std::vector<LayoutEntry> m_layout;  // in table order
    std::array<std::int16_t, TOrv5250display::kMaxFields + 1> m_layoutSlot{};  // index → m_layout, or −1
    int m_cursor = 0;
    // The buffer the last Take read and its Writes then: the same count means the same
    // screen, with no need to compare. Matches moves it on when it finds the screen equal.
    mutable const TOrv5250display* m_takenFrom = nullptr;
    mutable std::uint64_t m_takenAt = 0;
    bool m_messageBelow = false;
    std::uint8_t m_errorRow = 0;
    std::string m_message;
};

}  // namespace orv
