#pragma once
// Fixed answers of a 5250 display station: the query reply, the station-state reply and
// the texts of the start-up response codes. Pure functions; safe from any thread.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/codepage/OrvCodePageData.h"

namespace orv {

// The 64 data bytes of the reply to a 5250 query. Characters of the terminal type go out
// through the outbound table; a character the type lacks goes out as 0x00.
std::vector<std::uint8_t> Build5250QueryReply(std::string_view terminalType, bool extendedQuery, int altCols,
                                              int option, const TranslationTable& outbound);

// The data of the reply to a query of the station state.
inline constexpr std::array<std::uint8_t, 12> k5250StationStateReply = {0x00, 0x00, 0x88, 0x00, 0x09, 0xD9,
                                                                        0x72, 0x80, 0x00, 0x03, 0x01, 0x00};

// The text put behind a start-up response code ("I902" gives " - Session successfully
// started."); " - ???." for a code not in the table.
std::string_view StartupResponseText(std::string_view code);

}  // namespace orv
