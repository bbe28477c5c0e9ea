#pragma once
// The 3270 terminal types: the name each is sent and accepted as, its model text and its
// alternate (EWA) size. The same shape as the 5250 table; constant data, safe from any
// thread.
#include <cstdint>
#include <string_view>

namespace orv {

enum class TOrv3270TerminalType : std::uint8_t {
    tt3278m2,
    tt3278m2E,
    tt3278m3,
    tt3278m3E,
    tt3278m4,
    tt3278m4E,
    tt3278m5,
    tt3278m5E,
};

struct TerminalType3270Info {
    std::string_view Name;   // sent in TERMINAL-TYPE and DEVICE-TYPE REQUEST
    std::string_view Model;  // GetModel
    int Rows;                // the alternate (EWA) size
    int Cols;
};

const TerminalType3270Info& TerminalTypeInfo(TOrv3270TerminalType type);
// Trimmed and upper-cased, then matched; EParameterError "Invalid terminal type" otherwise.
TOrv3270TerminalType TerminalType3270FromName(std::string_view name);

}  // namespace orv
