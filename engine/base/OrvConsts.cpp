/*
 * Turns small protocol numbers into fixed text for display, and key names into numbers. The option
 * and notification functions read constant tables, verbs go through a switch, and key names are
 * passed to AttentionKeyNumber. An unlisted number gives a printable placeholder, so callers never
 * receive null.
 */
#include "engine/base/OrvConsts.h"

#include <algorithm>
#include <array>

#include "engine/base/AttentionKeys.h"

namespace orv {
namespace {

constexpr const char* kUnknown = "[Unknown]";

struct OptionName {
    std::uint8_t option;
    const char* name;
};

// Option numbers have gaps, such as 6 to 20 and 47 to 128, so each entry carries its own number
// and is found by search, not by position.
constexpr OptionName kOptionNames[] = {
    {0, "TN_TRANSMIT_BINARY"}, {1, "TN_ECHO"}, {2, "TN_RECONNECTION"}, {3, "TN_SUPPRESS_GA"},
    {4, "TN_MSG_SZ_NEGOC"}, {5, "TN_STATUS"}, {6, "TN_TIMING_MARK"}, {20, "TN_DET"},
    {23, "TN_SEND_LOC"}, {24, "TN_TERMTYPE"}, {25, "TN_EOR"}, {29, "TN_3270_REGIME"},
    {31, "TN_NAWS"}, {32, "TN_TERMSPEED"}, {33, "TN_TFC"}, {34, "TN_LINEMODE"},
    {35, "TN_XDISPLOC"}, {36, "TN_ENVIRONMENT"}, {37, "TN_AUTH"}, {38, "TN_ENCRYPT"},
    {39, "TN_NEW_ENVIRONMENT"}, {40, "TN_TNEXTENDED"}, {42, "TN_CHARSET"}, {47, "TN_KERMIT"},
    {128, "TN_ORV_HOSTNAME"},  // the private gateway option
    {255, "TN_EXOPL"},
};

// Indexed by notification code, so the order must follow the enumeration. A new last code must
// also replace ceReadFields in the array size.
constexpr std::array<const char*, ceReadFields + 1> kNotificationNames = {
    "ceSessionConnected", "ceSessionConnectFail", "ceSessionDisconnected", "ceSessionState",
    "ceScreenChanged", "ceKbdLocked", "ceKbdUnLocked", "ceIsAlive", "ceSendAid", "ceNoevent",
    "ceConnecting", "ceDisconnecting", "ceStartDocument", "ceEndDocument",
    "ceMessageWaitingTurnOn", "ceMessageWaitingTurnOff", "ceActiveChannelChange", "ceRefresh",
    "ceEndRecord", "ceNegociateOption", "ceNegociateSubOption", "ceKbdTypeChanged",
    "ceReadFields",
};

constexpr std::uint8_t kNotificationNameMask = 0x7F;

}  // namespace

// The empty result becomes akNoOp, so a caller cannot tell an unknown name from one that stands
// for 0.
std::uint8_t AidNameToCode(std::string_view name) {
    return AttentionKeyNumber(name, KeyReader::Names).value_or(std::uint8_t{akNoOp});
}

const char* TelnetOptionName(std::uint8_t option) {
    const auto* it = std::find_if(std::begin(kOptionNames), std::end(kOptionNames),
                                  [&](const OptionName& entry) { return entry.option == option; });
    return it == std::end(kOptionNames) ? kUnknown : it->name;
}

const char* TelnetVerbName(std::uint8_t verb) {
    switch (verb) {
        case 251: return "WILL";
        case 252: return "WONT";
        case 253: return "DO";
        case 254: return "DONT";
        default: return kUnknown;
    }
}

const char* NotificationName(std::uint8_t code) {
    // Code 0x83 becomes 3 here and is named "ceSessionState".
    const auto named = static_cast<std::uint8_t>(code & kNotificationNameMask);
    // The mask still lets 23 to 127 through, past the last name, hence the bound check.
    return named < kNotificationNames.size() ? kNotificationNames[named] : kUnknown;
}

}  // namespace orv
