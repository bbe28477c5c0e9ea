#pragma once
// The saved-screen record: what the terminal sends in answer to Save Screen and Save
// Partial Screen, and what the host hands back unchanged in Restore Screen. Its layout is
// the terminal's own; the host never looks inside.
//
//   04, command (12 whole / 13 partial), FF, rows, cols, cursor row, cursor col (0-based),
//   window left, top, bottom, right (0-based, inclusive), error row,
//   character plane, flag plane, attribute plane (each as (count, byte) runs over the
//   window's cells in cell order, a run at most 251 cells),
//   n, n field records, lock byte (1 when the keyboard was locked)
//
// A field record: FFW (2), FCW (2), attribute, row, col, end row, end col, length (2,
// big-endian), row count, modified, FF, table index, then `length` bytes of field data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/tn5250/Orv5250Display.h"
#include "engine/tn5250/Orv5250Record.h"

namespace orv {

// A run of cells from (top, left) to (bottom, right) in cell order, all 0-based.
struct Orv5250Window {
    std::uint8_t left = 0;
    std::uint8_t top = 0;
    std::uint8_t bottom = 0;
    std::uint8_t right = 0;

    int FirstCell(int cols) const { return top * cols + left; }
    int LastCell(int cols) const { return bottom * cols + right; }
    // Both corners on a screen of rows × cols and the first not after the last.
    bool Fits(int rows, int cols) const {
        return top < rows && bottom < rows && left < cols && right < cols && FirstCell(cols) <= LastCell(cols);
    }
};

class Orv5250SavedScreen {
public:
    static constexpr int kMaxRun = 251;          // cells one (count, byte) pair may hold
    static constexpr int kMaxSavedFields = 255;  // n is one byte

    enum class Status : std::uint8_t {
        Complete,    // everything up to and including the lock byte was there
        Truncated,   // the header was there; planes, fields or the lock byte were cut short
        NoHeader,    // the record ended inside the header: nothing may be applied
        Invalid,     // the size or the window lies beyond the screen: nothing may be applied
    };

    struct Field {
        TOrv5250FormatEntry entry;
        int index = 0;               // 0: choose
        std::size_t dataOffset = 0;  // where its data starts in the decoded bytes
    };
    // A run of the character plane, for hiding in dumps.
    struct Run {
        std::size_t offset;  // of the byte value in the decoded bytes
        int firstCell;       // from the window's first cell
        int count;
    };

    // Appends the record of `window` (which must fit the display) to out. The character runs
    // of cells IsHiddenCell names, and the data of fields the screen does not show, are put
    // as hidden bytes. The display must hold at most kMaxSavedFields fields.
    static void Encode(const TOrv5250display& display, std::uint8_t command, Orv5250Window window,
                       std::uint8_t errorRow, bool locked, Orv5250OutRecord& out);

    // Reads a record from the byte after the command as far as the data goes. Without a
    // size in the record, rows and cols are the screen's current ones. Offsets are those of
    // the reader. A size that is no 5250 size, or a window beyond it, stops the reading
    // after the header (Invalid).
    static Orv5250SavedScreen Decode(Orv5250Reader& in, int rows, int cols);

    Status status = Status::NoHeader;
    bool hasSize = false;
    std::uint8_t rows = 0;
    std::uint8_t cols = 0;
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorCol = 0;
    Orv5250Window window;
    std::uint8_t errorRow = 0;
    // Cells of the three planes as far as their runs went, from the window's first cell.
    std::vector<std::uint8_t> chars;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint8_t> attrs;
    std::vector<Run> charRuns;
    std::vector<Field> fields;
    std::optional<std::uint8_t> lockByte;

private:
    bool DecodeHeader(Orv5250Reader& in, int rows, int cols);
    bool DecodePlane(Orv5250Reader& in, int cells, std::vector<std::uint8_t>& plane, bool noteRuns);
    bool DecodeField(Orv5250Reader& in);
};

}  // namespace orv
