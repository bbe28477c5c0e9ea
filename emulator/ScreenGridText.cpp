// The screen's text as the grid holds it, with the attribute and highlighting characters of
// the terminal type when asked for.
#include <algorithm>
#include <climits>

#include "emulator/ScreenGrid.h"
#include "emulator/ScreenText.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

struct AttrBits {
    A attr;
    std::uint8_t bits;
};

// The 5250 field format bits of the attribute character.
constexpr AttrBits k5250AttrBits[] = {
    {A::attDisplay, 0x40},       {A::attProtected, 0x20},     {A::attHigh, 0x10},
    {A::attAlphabeticOnly, 0x02}, {A::attNumericShift, 0x04}, {A::attNumericOnly, 0x06},
    {A::attDigits, 0x0A},        {A::attMagneticStripe, 0x0C}, {A::attSignedNumeric, 0x0E},
    {A::attModified, 0x01}};

}  // namespace

std::uint8_t ScreenGrid::AttributeChar(TORVFieldAttribute attr) const {
    if (Is5250()) {
        std::uint8_t ch = 0x80;
        for (const AttrBits& bits : k5250AttrBits) {
            // The bits are combined, starting from 0x80: a displayed, high-intensity, modified
            // field gives 0x80 + 0x40 + 0x10 + 0x01 = 0xD1.
            if (attr.Contains(bits.attr)) ch = static_cast<std::uint8_t>(ch | bits.bits);
        }
        return ch;
    }
    // The 3270 form starts from the protection and adds a part for each further property:
    // protected, normal, displayed and modified gives 0xE0 + 0x04 + 0x01 = 0xE5. Intensity adds
    // its part only together with attDisplay.
    int ch = attr.Contains(A::attProtected) ? 0xE0 : 0xC0;
    if (attr.Contains(A::attNumeric)) ch += 0x10;
    if (attr.Contains(A::attInvisible) && attr.Contains(A::attNonDisplay)) ch += 0x0C;
    if (attr.Contains(A::attNormal) && attr.Contains(A::attDisplay)) ch += 0x04;
    if (attr.Contains(A::attHigh) && attr.Contains(A::attDisplay)) ch += 0x08;
    if (attr.Contains(A::attModified)) ch += 0x01;
    return static_cast<std::uint8_t>(ch);
}

std::uint8_t ScreenGrid::HighlightChar(std::uint8_t eab) const {
    if (Is5250()) {
        // The 5250 form moves the flags to other bits and drops the colour: 0xC4, reverse with
        // blink and underline, becomes 0x80 + 0x20 + 0x40 = 0xE0.
        std::uint8_t ch = 0;
        if ((eab & 0x80) != 0) ch |= 0x80;
        if ((eab & 0x40) != 0) ch |= 0x20;
        if ((eab & 0x04) != 0) ch |= 0x40;
        if ((eab & 0x02) != 0) ch |= 0x01;
        return ch;
    }
    // In the 3270 form underline sets both top bits and so hides reverse and blink; otherwise
    // those two pass through. The colour bits are kept: 0x14 gives 0xC0 + 0x10 = 0xD0.
    const int base = (eab & 0x04) != 0 ? 0xC0 : (eab & 0xC0);
    return static_cast<std::uint8_t>(base | (eab & 0x38));
}

// The row is 1-based, the cells it reads are 0-based. Every column adds exactly one character, or
// two with highlighting; GetText relies on that fixed width to cut its range.
std::string ScreenGrid::GetRowText(int row, bool attr, bool showHidden, bool eab) const {
    const int cols = GetCols();
    const bool is5250 = Is5250();
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(cols, 0)) * (eab ? 2 : 1));
    for (int c = 0; c < cols; ++c) {
        const TOrvField* field = GetFieldAt(c, row - 1);
        if (!field) {
            if (eab) text += '\0';
            text += ' ';
            continue;
        }
        const std::uint8_t cell = GetCharAt(c, row - 1);
        char ch = ' ';
        if (cell == kAttributeCell) {
            const std::uint8_t attrChar = attr ? AttributeChar(field->Attr()) : 0;
            // An attribute cell still takes up its column as a blank when attributes are not asked
            // for.
            ch = attrChar == 0 ? ' ' : static_cast<char>(attrChar);
        } else if (cell != kEmptyCell) {
            // Hidden text keeps its place but not its content: NUL on a 5250, a blank on a 3270.
            ch = field->GetVisible() || showHidden ? static_cast<char>(cell) : is5250 ? '\0' : ' ';
        }
        if (!eab) {
            text += ch;
            continue;
        }
        const char highlight = static_cast<char>(HighlightChar(field->Eab()));
        // The highlighting character goes before the cell's character on a 5250 and after it on a
        // 3270.
        text += is5250 ? highlight : ch;
        text += is5250 ? ch : highlight;
    }
    return text;
}

// Positions are 1-based, run on from row to row and include both ends. Zero or less means the
// start or the end of the screen, and a range that is still backwards gives empty text.
std::string ScreenGrid::GetText(int from, int to, bool showHidden, bool eab, bool attr) const {
    const int cols = GetCols();
    if (cols <= 0) return {};
    const int last = cols * m_rows;
    if (from <= 0) from = 1;
    if (to <= 0 || to > last) to = last;
    if (from > to) return {};
    std::string rows;
    // Whole rows are joined first and the range is cut out afterwards. With 80 columns, 85 to 90
    // needs only row 2, skips (85 - 1) % 80 = 4 characters and takes 6; highlighting doubles both
    // numbers.
    for (int row = (from - 1) / cols + 1; row <= (to - 1) / cols + 1; ++row) rows += GetRowText(row, attr, showHidden, eab);
    const std::size_t width = eab ? 2 : 1;
    const std::size_t start = static_cast<std::size_t>((from - 1) % cols) * width;
    const std::size_t count = static_cast<std::size_t>(to - from + 1) * width;
    return start < rows.size() ? rows.substr(start, count) : std::string();
}

std::string ScreenGrid::GetTextAt(int row, int col, bool showHidden, bool eab, bool attr, int count) const {
    const int cols = GetCols() == 0 ? 80 : GetCols();
    // Wide arithmetic: the numbers are the caller's, the clamping is GetText's.
    const auto clampInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    // Turns row and column into GetText's running position: row 2, column 5 of 80 is 85.
    const long long from = (static_cast<long long>(row) - 1) * cols + col;
    return GetText(clampInt(from), clampInt(from + count), showHidden, eab, attr);
}

std::string ScreenGrid::GetFieldViewText(const TOrvField& field) const {
    std::string text;
    const bool is5250 = Is5250();
    for (int j = 0; j < field.Len(); ++j) {
        const std::uint8_t cell = GetCharAt(field.Col() - 1 + j, field.Row() - 1);
        // An empty cell becomes a blank on a 5250 but is left out on a 3270, so there the text can
        // be shorter than the field and later characters move left.
        if (cell != kEmptyCell)
            text += static_cast<char>(cell);
        else if (is5250)
            text += ' ';
    }
    // Only the 5250 text loses its trailing blanks, including those just put in for empty cells.
    return is5250 ? TrimScreenText(text) : text;
}

}  // namespace orv
