/*
 * Translates both ways between a terminal type and its row of names and screen size, using the
 * enum value as the row index.
 */
#include "engine/tn3270/Orv3270TerminalType.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/base/TextCase.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {
namespace {

// In the order of TOrv3270TerminalType.
constexpr std::array<TerminalType3270Info, 8> kTerminalTypes = {{
    {"IBM-3278-2", "2", 24, 80},
    {"IBM-3278-2-E", "2E", 24, 80},
    {"IBM-3278-3", "3", 32, 80},
    {"IBM-3278-3-E", "3E", 32, 80},
    {"IBM-3278-4", "4", 43, 80},
    {"IBM-3278-4-E", "4E", 43, 80},
    {"IBM-3278-5", "5", 27, 132},
    {"IBM-3278-5-E", "5E", 27, 132},
}};

}  // namespace

const TerminalType3270Info& TerminalTypeInfo(TOrv3270TerminalType type) {
    // The checked at() throws std::out_of_range for a value outside the eight rows; the returned
    // reference stays valid because the table is static.
    return kTerminalTypes.at(static_cast<std::size_t>(type));
}

TOrv3270TerminalType TerminalType3270FromName(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    // Only outer spaces are trimmed, and a blank name becomes empty, which matches no row and ends
    // in the throw.
    const std::string wanted =
        first == std::string_view::npos ? std::string() : UpperAscii(name.substr(first, last - first + 1));
    for (std::size_t i = 0; i < kTerminalTypes.size(); ++i) {
        // Whole names are compared, so "IBM-3278-2-E" passes row 0 and returns index 1.
        if (kTerminalTypes[i].Name == wanted) return static_cast<TOrv3270TerminalType>(i);
    }
    throw EParameterError(GetMessageText(OrvMessage::InvalidTerminalType));
}

}  // namespace orv
