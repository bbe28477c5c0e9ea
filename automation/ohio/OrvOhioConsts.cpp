/*
 * Converts between two numberings with pure functions over constant tables: linear screen
 * positions and row/column pairs, attention-key codes to AID names, colour values to two kinds of
 * colour code. A value that no table holds gives an empty name or 0 and no error, so callers can
 * pass any code or colour. Both colour functions share one lookup, so the two codes of a colour
 * stay together in one table row.
 */
#include "automation/ohio/OrvOhioConsts.h"

#include <algorithm>
#include <iterator>

namespace orv::ohio {
namespace {

constexpr std::int32_t kDefaultColumns = 80;  // a column count of 0 stands for the model 2 width

std::int32_t Width(std::int32_t columns) { return columns == 0 ? kDefaultColumns : columns; }

struct AidCode {
    std::int32_t code;
    const char* name;
};
constexpr AidCode kAidCodes[] = {
    {386, "ATTN"}, {390, "CLEAR"}, {397, "ENTER"}, {406, "PA1"}, {407, "PA2"}, {408, "PA3"},
    {412, "SYSREQ"}, {448, "PRINT"}, {449, "PGUP"}, {450, "PGDOWN"}, {494, "HELP"},
};
constexpr std::int32_t kPf1 = 416;   // PF1 .. PF24 follow one another
constexpr std::int32_t kPfCount = 24;

struct ColorCode {
    std::uint32_t color;
    std::int32_t foreground;
    std::int32_t extended;
};
constexpr ColorCode kColors[] = {
    {0xFF0000, 1, 8},   // blue
    {0x008000, 2, 32},  // green
    {0xFFFF00, 3, 40},  // aqua: turquoise
    {0x0000FF, 4, 16},  // red
    {0xFF00FF, 5, 24},  // fuchsia: pink
    {0x00FFFF, 6, 48},  // yellow
    {0xFFFFFF, 7, 56},  // white
};

const ColorCode* FindColor(std::uint32_t color) {
    const auto* it = std::find_if(std::begin(kColors), std::end(kColors), [&](const ColorCode& c) { return c.color == color; });
    return it == std::end(kColors) ? nullptr : it;
}

}  // namespace

std::int32_t RowColToPos(std::int32_t row, std::int32_t col, std::int32_t columns) {
    return (row - 1) * Width(columns) + col;
}

OhioRowCol PosToRowCol(std::int16_t pos, std::int32_t columns) {
    const std::int32_t width = Width(columns);
    // Counting from 0 keeps the last column on its own row: with 80 columns, position 80 becomes
    // 79, so row 1, column 80, and position 81 becomes 80, so row 2, column 1.
    const std::int32_t zeroBased = static_cast<std::int32_t>(pos) - 1;
    return {zeroBased / width + 1, zeroBased % width + 1};
}

std::string OhioAidToAidName(std::int32_t code) {
    // The PF codes are computed, not listed in kAidCodes: 416 gives PF1 and 439 gives PF24.
    if (code >= kPf1 && code < kPf1 + kPfCount) return "PF" + std::to_string(code - kPf1 + 1);
    const auto* it = std::find_if(std::begin(kAidCodes), std::end(kAidCodes), [&](const AidCode& a) { return a.code == code; });
    return it == std::end(kAidCodes) ? std::string() : std::string(it->name);
}

std::int32_t ColorToOhioForeground(std::uint32_t color) {
    const ColorCode* found = FindColor(color);
    return found ? found->foreground : 0;
}

std::int32_t ColorToOhioExtendedColor(std::uint32_t color) {
    const ColorCode* found = FindColor(color);
    return found ? found->extended : 0;
}

}  // namespace orv::ohio
