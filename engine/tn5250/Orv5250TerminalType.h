#pragma once
// The 5250 terminal types: the name each is sent and accepted as, its model text, its
// alternate size and whether it is monochrome. The same shape as the 3270 table; constant
// data, safe from any thread.
#include <cstdint>
#include <string_view>

namespace orv {

enum class TOrv5250TerminalType : std::uint8_t {
    tt5211m2,
    tt3179m2,
    tt3477mFC,
    tt3180m2,
    tt3477mFG,
    tt3196mA1,
    tt5292m2,
    tt5291m1,
    tt5251m11,
};

struct TerminalType5250Info {
    std::string_view Name;   // sent for TERMINAL-TYPE
    std::string_view Model;  // GetModel
    int Rows;                // the alternate (Clear Unit Alternate) size
    int Cols;
    bool Monochrome;
};

const TerminalType5250Info& TerminalTypeInfo(TOrv5250TerminalType type);
// Upper-cased (not trimmed), then matched; EParameterError "Invalid terminal type" otherwise.
TOrv5250TerminalType TerminalType5250FromName(std::string_view name);

}  // namespace orv
