#pragma once
// The 3270 session's copy of its presentation space, taken at each field rebuild: the
// characters, the derived flags and the cell attribute byte of every cell. The field list
// of the screen is built from it, and the session's row texts are read from it, so a reader
// never mixes two screens.
//
// How the session uses it, under its screen lock: start a new screen (NewScreen, header
// flags, size, screen number), Take the presentation space into that screen's copy (KeptCopy),
// set the list's header (FillHeader), then complete the screen with the base rebuild,
// passing FirstCellIsAttribute and the copy, which fills the fields on their first read.
//
// Threads: no lock of its own. The session's screen lock guards Take; once a screen's lists
// hold it for their fill, nothing changes the copy until they are renewed, so the fill and
// the row readers only read it.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/fields/FieldPool.h"
#include "engine/fields/HostFields.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/tn3270/Orv3270Display.h"
#include "engine/tn3270/Orv3270Field.h"

namespace orv {

class Orv3270ScreenCopy final : public IHostFieldsSource {
public:
    // Copies rows × columns cells of the presentation space, with its size and cursor.
    void Take(TOrv3270display& display);
    // Whether Take would copy what the copy holds now (cells, derived flags, cell attribute
    // bytes, size and cursor): a record that changed none of them leaves the fields as the
    // copy's last fill made them.
    bool Matches(TOrv3270display& display);

    // Appends the fields of the copied screen to an empty field list and sets the list's
    // cursor (1-based), columns and rows. A field starts after each field attribute, at the
    // first cell of every row a field continues into, and at cell 0 when that holds no
    // attribute; a rebuilt field is never modified. Answers true when no field holds text
    // other than blanks and control characters (the session's screen-empty flag).
    bool FillFields(THostFields& fields) const;
    // FillFields without the list header, for a fill on the first read.
    void AppendFields(THostFields& fields) const override;
    // FillFields without making the fields: the same answer and list header, for a list
    // that is emptied at once (a session not connected shows no fields) or filled later.
    bool FillHeader(THostFields& fields) const;

    // One row (1-based) of the copy, one character per column: nulls and attribute cells
    // as blanks, or with attributes an attribute cell as 0xC0 OR its derived flags; with
    // cell attributes each character is followed by its extended-highlighting byte.
    // A row outside 1 .. Rows raises EParameterError "Invalid row".
    std::string GetRowText(int row, bool withAttributes, bool withCellAttributes) const;

    // 1 when cell 0 holds a field attribute, else 0 (for the edit-field rebuild).
    int FirstCellIsAttribute() const { return m_size > 0 && m_chars[0] == TOrv3270display::kAttrChar ? 1 : 0; }

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int CursorPos() const { return m_cursorPos; }
    std::span<const std::uint8_t> Chars() const { return {m_chars.data(), Cells()}; }
    std::span<const std::uint8_t> Flags() const { return {m_flags.data(), Cells()}; }
    // Made from the planes taken on the first call after a Take; any thread.
    std::span<const std::uint8_t> CellAttrs() const;

private:
    // The walk's fields appended; answers FillFields' answer.
    bool Append(THostFields& fields) const;
    std::size_t Cells() const { return static_cast<std::size_t>(m_size); }

    int m_rows = 0;
    int m_cols = 0;
    int m_size = 0;
    int m_cursorPos = 0;
    // As large as the largest screen taken so far.
    std::vector<std::uint8_t> m_chars;
    std::vector<std::uint8_t> m_flags;
    // Under m_cellAttrsLock: the fill and the row readers may ask at once.
    mutable std::vector<std::uint8_t> m_cellAttrs;
    mutable bool m_cellAttrsMade = false;
    mutable std::mutex m_cellAttrsLock;
    // The planes GetCellAttrs reads besides the characters, as taken, for Matches and CellAttrs.
    static constexpr std::array<int, 4> kCellPlanes = {TOrv3270display::kHighlightPlane, TOrv3270display::kColorPlane,
                                                       TOrv3270display::kValidationPlane, TOrv3270display::kGePlane};
    std::vector<std::uint8_t> m_cellPlanes;
    bool m_formatted = false;
    // The buffer of the last Take: only its unwritten mark speaks for the copy.
    const TOrv3270display* m_takenFrom = nullptr;
    // The fields of earlier fills, made new again once no list holds them; filling does
    // not change the copy, so the pool is not part of its state.
    mutable FieldPool<TOrv3270Field> m_pool;
};

}  // namespace orv
