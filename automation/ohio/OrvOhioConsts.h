#pragma once
// The numbers of the host-access object model (its planes, owners and input-inhibited values)
// and the conversions between its codes and the session's: linear positions and row/column
// pairs, its attention-key codes and the session's AID names, colour values and its colour
// codes. Pure functions, any thread. Their own namespace: the session has a RowColToPos of
// its own (ScreenText.h).
#include <cstdint>
#include <string>

namespace orv::ohio {

// OHIO_PLANE: what GetData reads.
enum class OhioPlane : std::int32_t { Text = 1, Color = 2, FieldAttribute = 4, ExtendedAttribute = 8 };

// OHIO_OWNER: who owns the screen, as the OIA reports it.
enum class OhioOwner : std::int32_t { Application = 1, Nvt = 2, Unowned = 3, Sscp = 4 };

// OHIO_INPUTINHIBITED values the OIA gives.
inline constexpr std::int32_t kOhioNotInhibited = 0;
inline constexpr std::int32_t kOhioSystemWait = 1;

// OHIO_DIRECTION of the searches.
inline constexpr std::int32_t kOhioForward = 0;
inline constexpr std::int32_t kOhioBackward = 1;

// Position from (row, col): (row - 1) * columns + col; a column count of 0 means 80.
std::int32_t RowColToPos(std::int32_t row, std::int32_t col, std::int32_t columns);

struct OhioRowCol {
    std::int32_t Row = 0;
    std::int32_t Col = 0;
};
// The 1-based row and column of a 1-based position; the position is taken as 16 bits, as the
// model's positions are.
OhioRowCol PosToRowCol(std::int16_t pos, std::int32_t columns);

// The session's AID name of an OHIO attention-key code; empty for the model's editing and
// cursor keys and every code it does not name.
std::string OhioAidToAidName(std::int32_t code);

// OHIO_COLOR of a colour value $00BBGGRR; 0 (black) for any colour outside the table.
std::int32_t ColorToOhioForeground(std::uint32_t color);
// The colour bits of an OHIO extended-attribute byte; 0 (default) outside the table.
std::int32_t ColorToOhioExtendedColor(std::uint32_t color);

}  // namespace orv::ohio
