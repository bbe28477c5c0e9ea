#include "engine/base/OrvConsts.h"

#include <algorithm>
#include <array>
#include <string>

namespace orv {
namespace {

constexpr const char* kUnknown = "[Unknown]";

struct AidName {
    std::string_view name;
    std::uint8_t code;
};

// Only these exact forms count: "PF005" and "PAGE DOWN" are no key.
constexpr AidName kAidNames[] = {
    {"ENTER", akEnter}, {"CLEAR", akClear}, {"ATTN", akATTN}, {"SYSREQ", akSysReq},
    {"PF1", akPF1}, {"PF2", akPF2}, {"PF3", akPF3}, {"PF4", akPF4}, {"PF5", akPF5},
    {"PF6", akPF6}, {"PF7", akPF7}, {"PF8", akPF8}, {"PF9", akPF9},
    {"PF01", akPF1}, {"PF02", akPF2}, {"PF03", akPF3}, {"PF04", akPF4}, {"PF05", akPF5},
    {"PF06", akPF6}, {"PF07", akPF7}, {"PF08", akPF8}, {"PF09", akPF9},
    {"PF10", akPF10}, {"PF11", akPF11}, {"PF12", akPF12}, {"PF13", akPF13}, {"PF14", akPF14},
    {"PF15", akPF15}, {"PF16", akPF16}, {"PF17", akPF17}, {"PF18", akPF18}, {"PF19", akPF19},
    {"PF20", akPF20}, {"PF21", akPF21}, {"PF22", akPF22}, {"PF23", akPF23}, {"PF24", akPF24},
    {"PA1", akPA1}, {"PA2", akPA2}, {"PA3", akPA3},
    {"RESET", akReset},
    {"PGUP", akPgUp}, {"PG-UP", akPgUp}, {"PAGE-UP", akPgUp}, {"PAGEUP", akPgUp},
    {"PGDOWN", akPgDown}, {"PG-DOWN", akPgDown}, {"PAGE-DOWN", akPgDown}, {"PAGEDOWN", akPgDown},
    {"PGLEFT", akPgLeft}, {"PG-LEFT", akPgLeft}, {"PAGE-LEFT", akPgLeft}, {"PAGELEFT", akPgLeft},
    {"PGRIGHT", akPgRight}, {"PG-RIGHT", akPgRight}, {"PAGE-RIGHT", akPgRight},
    {"PAGERIGHT", akPgRight},
    {"PRINT", akPrint}, {"HELP", akHelp}, {"RECBACKSPACE", akRecordBackSpace},
};

struct OptionName {
    std::uint8_t option;
    const char* name;
};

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

std::uint8_t AidNameToCode(std::string_view name) {
    std::string upper(name);
    // Every table name is ASCII, so ASCII upper-casing decides a match exactly.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    const auto* it = std::find_if(std::begin(kAidNames), std::end(kAidNames),
                                  [&](const AidName& entry) { return entry.name == upper; });
    return it == std::end(kAidNames) ? std::uint8_t{akNoOp} : it->code;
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
    const auto named = static_cast<std::uint8_t>(code & kNotificationNameMask);
    return named < kNotificationNames.size() ? kNotificationNames[named] : kUnknown;
}

}  // namespace orv
