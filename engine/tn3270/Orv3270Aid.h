#pragma once
// The 3270 session's attention keys: the numbers of SetAidKey (those of ORVXAID, plus 40 for
// the selector-pen attention), the AID name recorded and the AID byte sent for each, the
// names SendAid takes and the one-character key-string mnemonics.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/base/OrvConsts.h"

namespace orv {

// The numbers the session treats apart, by their names in ORVXAID.
namespace aid3270 {
inline constexpr int kNoop = akNoOp;
inline constexpr int kEnter = akEnter;
inline constexpr int kClear = akClear;
inline constexpr int kAttn = akATTN;      // IAC IP instead of a record
inline constexpr int kSysReq = akSysReq;  // IAC AO instead of a record
inline constexpr int kPf1 = akPF1;
inline constexpr int kPf24 = akPF24;
inline constexpr int kPa1 = akPA1;
inline constexpr int kPa3 = akPA3;
inline constexpr int kReset = akReset;  // local keyboard reset
inline constexpr int kSelectorPenAttn = 40;
}  // namespace aid3270

struct Orv3270AidInfo {
    std::string_view Name;          // the AID name recorded
    std::optional<std::uint8_t> Aid;  // the AID byte of the inbound record; none for ATTN, SYSREQ, RESET
};

// None for 0 and for every number without an AID name (33 ... 39 included).
std::optional<Orv3270AidInfo> AidOfNumber(int number);

// The SetAidKey number of a SendAid name, in any case; EParameterError "Invalid aid key"
// for a name it does not know.
int AidNumberFromName(std::string_view name);

// The number of an "@" c mnemonic that sends an attention key (E, C, 1 ... 9, a ... o,
// x ... z); none for every other character.
std::optional<int> MnemonicAidNumber(char mnemonic);

}  // namespace orv
