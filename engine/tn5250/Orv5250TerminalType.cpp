// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/tn5250/Orv5250TerminalType.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/base/TextCase.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {
namespace {

// In the order of TOrv5250TerminalType.
constexpr std::array<TerminalType5250Info, 9> kTerminalTypes = {{
    {"IBM-5211-2", "2", 24, 80, true},
    {"IBM-3179-2", "2", 24, 80, false},
    {"IBM-3477-FC", "FC", 27, 132, false},
    {"IBM-3180-2", "2", 27, 132, true},
    {"IBM-3477-FG", "FG", 27, 132, true},
    {"IBM-3196-A1", "A1", 24, 80, true},
    {"IBM-5292-2", "2", 24, 80, false},
    {"IBM-5291-1", "1", 24, 80, true},
    {"IBM-5251-11", "11", 24, 80, true},
}};

}  // namespace

// The enum value is used directly as the row index, so both lists must change together: tt3477mFC
// is 2 and gives the third row, 27 by 132. A value cast from outside the enum makes at() throw
// std::out_of_range.
const TerminalType5250Info& TerminalTypeInfo(TOrv5250TerminalType type) {
    return kTerminalTypes.at(static_cast<std::size_t>(type));
}

TOrv5250TerminalType TerminalType5250FromName(std::string_view name) {
    // Only the input is folded, so names in the table must stay upper case: "ibm-3477-fc" matches
    // row 2 and returns tt3477mFC, while a trailing blank matches nothing.
    const std::string wanted = UpperAscii(name);
    for (std::size_t i = 0; i < kTerminalTypes.size(); ++i) {
        if (kTerminalTypes[i].Name == wanted) return static_cast<TOrv5250TerminalType>(i);
    }
    throw EParameterError(GetMessageText(OrvMessage::InvalidTerminalType));
}

}  // namespace orv
