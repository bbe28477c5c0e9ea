/*
 * Turns a display into a saved-screen record and reads such a record back into plain data. Encode
 * writes the header, three run-length coded planes, the fields and the lock byte; Decode takes
 * them in the same order, so a change to one side needs the same change to the other. Decode does
 * not touch a display: it returns what it could read with a status, and the caller applies it.
 * Data that ends early stops the reading, but what was read before stays in the result.
 */
#include "engine/tn5250/Orv5250SavedScreen.h"

#include <algorithm>

#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/tn5250/Orv5250Codes.h"

namespace orv {

namespace {

using tn5250::kEscape;
constexpr std::uint8_t kSizeMark = 0xFF;   // rows and columns follow
constexpr std::uint8_t kIndexMark = 0xFF;  // the field's table index follows

// A run ends where the value changes, at the last cell or at kMaxRun, so 300 equal cells become
// (251, value) and (49, value). The count put is at least 1.
template <class CellByte, class Hidden>
void PutRuns(Orv5250OutRecord& out, int first, int last, CellByte cellByte, Hidden hidden) {
    int cell = first;
    while (cell <= last) {
        const std::uint8_t value = cellByte(cell);
        bool secret = false;
        int count = 0;
        while (cell <= last && count < Orv5250SavedScreen::kMaxRun && cellByte(cell) == value) {
            // One hidden cell makes the value byte of the whole run hidden, since that byte stands
            // for all its cells. The count stays visible.
            secret = secret || hidden(cell);
            ++cell;
            ++count;
        }
        out.Put(static_cast<std::uint8_t>(count));
        out.Put(value, secret);
    }
}

void PutField(Orv5250OutRecord& out, const TOrv5250FormatEntry& entry, int index) {
    for (const std::uint8_t b : {entry.FFW[0], entry.FFW[1], entry.FCW[0], entry.FCW[1], entry.Attribute, entry.Row,
                                 entry.Col, entry.EndRow, entry.EndCol}) {
        out.Put(b);
    }
    out.Put16(entry.Length);
    out.Put(entry.RowCount);
    out.Put(entry.Modified);
    out.Put(kIndexMark);
    // Index 256 does not fit the byte; 0 lets the restore choose a free one.
    out.Put(static_cast<std::uint8_t>(index <= 0xFF ? index : 0));
    const bool secret = Is5250NonDisplay(entry.Attribute);
    // Data shorter than Length is filled up with nulls, because the reader takes exactly Length
    // bytes; the two spare characters at the end of Data are not written.
    for (std::size_t i = 0; i < entry.Length; ++i) {
        out.Put(static_cast<std::uint8_t>(i < entry.Data.size() ? entry.Data[i] : '\0'), secret);
    }
}

}  // namespace

void Orv5250SavedScreen::Encode(const TOrv5250display& display, std::uint8_t command, Orv5250Window window,
                              std::uint8_t errorRow, bool locked, Orv5250OutRecord& out) {
    const int cols = display.Cols();
    // The window goes out as left, top, bottom, right, the member order of Orv5250Window, which
    // DecodeHeader relies on.
    for (const int b : {int{kEscape}, int{command}, int{kSizeMark}, display.Rows(), cols, display.CursorRow() - 1,
                        display.CursorCol() - 1, int{window.left}, int{window.top}, int{window.bottom},
                        int{window.right}, int{errorRow}}) {
        out.Put(static_cast<std::uint8_t>(b));
    }
    const int first = window.FirstCell(cols);
    const int last = window.LastCell(cols);
    const auto at = [](auto plane) { return [plane](int cell) { return plane[static_cast<std::size_t>(cell)]; }; };
    const auto hidden = [&display](int cell) { return display.IsHiddenCell(cell); };
    const auto never = [](int) { return false; };
    PutRuns(out, first, last, at(display.Chars()), hidden);
    PutRuns(out, first, last, at(display.Flags()), never);
    PutRuns(out, first, last, at(display.AttrCells()), never);

    // The count is one byte: 256 fields would be written as 0, and the reader would then take the
    // first field's first byte for the lock byte.
    out.Put(static_cast<std::uint8_t>(display.FieldCount()));
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        if (const auto* entry = display.Field(k)) PutField(out, *entry, k);
    }
    out.Put(locked ? 1 : 0);
}

Orv5250SavedScreen Orv5250SavedScreen::Decode(Orv5250Reader& in, int rows, int cols) {
    Orv5250SavedScreen saved;
    if (!saved.DecodeHeader(in, rows, cols)) return saved;
    const int size = saved.hasSize ? saved.cols : cols;
    // The window is a stretch of cells, not a rectangle: from row 2, column 10 to row 3, column 20
    // on 80 columns it is 260 - 170 + 1 = 91 cells.
    const int cells = saved.window.LastCell(size) - saved.window.FirstCell(size) + 1;
    // From here each early return means Truncated; only a lock byte that is present turns it into
    // Complete.
    saved.status = Status::Truncated;
    if (!saved.DecodePlane(in, cells, saved.chars, true)) return saved;
    if (!saved.DecodePlane(in, cells, saved.flags, false)) return saved;
    if (!saved.DecodePlane(in, cells, saved.attrs, false)) return saved;
    const auto count = in.Take();
    if (!count) return saved;
    for (int i = 0; i < *count; ++i) {
        if (!saved.DecodeField(in)) return saved;
    }
    saved.lockByte = in.Take();
    if (saved.lockByte) saved.status = Status::Complete;
    return saved;
}

bool Orv5250SavedScreen::DecodeHeader(Orv5250Reader& in, int currentRows, int currentCols) {
    // A record without a size starts with the cursor row, which is at most 26 on the largest
    // screen, so 0xFF can only be the mark. At the end of the data Peek is empty and does not
    // match.
    if (in.Peek() == kSizeMark) {
        const auto size = in.Take(3);
        if (!size) return false;
        hasSize = true;
        rows = (*size)[1];
        cols = (*size)[2];
    }
    const auto head = in.Take(7);
    if (!head) return false;
    cursorRow = (*head)[0];
    cursorCol = (*head)[1];
    window = Orv5250Window{(*head)[2], (*head)[3], (*head)[4], (*head)[5]};
    errorRow = (*head)[6];
    const int r = hasSize ? rows : currentRows;
    const int c = hasSize ? cols : currentCols;
    // This check must come before the planes: it keeps the cell count Decode works out between 1
    // and the size of the screen.
    if (!TOrv5250display::Valid5250Size(r, c) || !window.Fits(r, c)) {
        status = Status::Invalid;
        return false;
    }
    return true;
}

bool Orv5250SavedScreen::DecodePlane(Orv5250Reader& in, int cells, std::vector<std::uint8_t>& plane, bool noteRuns) {
    // Each round takes two bytes, so runs with a count of 0 add nothing but cannot keep the loop
    // going past the end of the data.
    while (static_cast<int>(plane.size()) < cells) {
        const auto run = in.Take(2);
        if (!run) return false;
        const int filled = static_cast<int>(plane.size());
        // A run that goes beyond the plane is cut: with 1900 of 1920 cells filled, a count of 251
        // adds 20.
        const int count = std::min<int>((*run)[0], cells - filled);
        // The reader already stands behind the pair, so the value byte is one back.
        if (noteRuns && count > 0) charRuns.push_back(Run{in.Pos() - 1, filled, count});
        plane.insert(plane.end(), static_cast<std::size_t>(count), (*run)[1]);
    }
    return true;
}

bool Orv5250SavedScreen::DecodeField(Orv5250Reader& in) {
    // The 13 bytes are what PutField writes before the mark: nine single bytes, the length in two,
    // the row count and the modified tag.
    const auto fixed = in.Take(13);
    if (!fixed) return false;
    const auto b = *fixed;
    Field field;
    TOrv5250FormatEntry& entry = field.entry;
    entry.FFW = {b[0], b[1]};
    entry.FCW = {b[2], b[3]};
    entry.Attribute = b[4];
    entry.Row = b[5];
    entry.Col = b[6];
    entry.EndRow = b[7];
    entry.EndCol = b[8];
    entry.Length = static_cast<std::uint16_t>((b[9] << 8) | b[10]);
    entry.RowCount = b[11];
    entry.Modified = b[12];
    // Without the mark the index stays 0, which leaves the choice of a slot to the restore.
    if (in.Peek() == kIndexMark) {
        const auto mark = in.Take(2);
        if (!mark) return false;
        field.index = (*mark)[1];
    }
    field.dataOffset = in.Pos();
    const auto data = in.Take(entry.Length);
    if (!data) return false;
    entry.Data.assign(data->begin(), data->end());
    // Restores the Length + 2 characters that a format entry holds.
    entry.Data.append(2, '\0');
    // Progression is not in the record and is worked out from the FCW: a second byte of 5 gives 4.
    // Testing for 0 first keeps the subtraction from wrapping to 255.
    const bool progression = entry.FCW[0] == tn5250::kFcwCursorProgression && entry.FCW[1] != 0;
    entry.Progression = progression ? static_cast<std::uint8_t>(entry.FCW[1] - 1) : 0;
    fields.push_back(std::move(field));
    return true;
}

}  // namespace orv
