#pragma once
// The engine's fixed vocabularies: attention-key numbers and names, Telnet option and verb
// names for the log, notification code names, and the session and host enumerations.
// Pure functions and types only; safe from any thread.
#include <cstdint>
#include <string_view>

namespace orv {

// SNA session state a session reports.
enum TSessionState : std::uint8_t {
    ssNoSession = 0,
    ssSscpLu = 1,
    ssLuLu = 2,
};

enum TOrvHostType : std::uint8_t {
    ht3270 = 0,
    ht5250 = 1,
    htVt = 2,
};

// Attention-key numbers, the same numbers COM clients pass. The 3270 session adds 40 for
// the selector-pen attention, so 40 is deliberately not a member.
enum ORVXAID : std::uint8_t {
    akNoOp = 0,
    akEnter = 1,
    akClear = 2,
    akATTN = 3,
    akSysReq = 4,
    akPF1 = 5, akPF2, akPF3, akPF4, akPF5, akPF6, akPF7, akPF8, akPF9, akPF10, akPF11, akPF12,
    akPF13, akPF14, akPF15, akPF16, akPF17, akPF18, akPF19, akPF20, akPF21, akPF22, akPF23, akPF24,
    akPA1 = 29, akPA2, akPA3,
    akReset = 32,
    akPgUp = 33,
    akPgDown = 34,
    akPgLeft = 35,
    akPgRight = 36,
    akPrint = 37,
    akHelp = 38,
    akRecordBackSpace = 39,
};
static_assert(akPF24 == 28 && akPA3 == 31);

// Session notification codes. A code travels as one byte and only its low seven bits name
// it, so the bytes 0x80 and up name the same notifications as 0 to 0x7F.
enum NotificationCode : std::uint8_t {
    ceSessionConnected = 0,       // TCP (and TLS) connection established
    ceSessionConnectFail = 1,     // connect failed or was cancelled; text in LastErrMsg
    ceSessionDisconnected = 2,
    ceSessionState = 3,           // SNA session state changed
    ceScreenChanged = 4,          // a new screen is available, field lists rebuilt
    ceKbdLocked = 5,
    ceKbdUnLocked = 6,
    ceIsAlive = 7,                // keep-alive tick; drives the inactivity time-out
    ceSendAid = 8,
    ceNoevent = 9,                // initial value of the current-event code
    ceConnecting = 10,
    ceDisconnecting = 11,
    ceStartDocument = 12,
    ceEndDocument = 13,
    ceMessageWaitingTurnOn = 14,
    ceMessageWaitingTurnOff = 15,
    ceActiveChannelChange = 16,
    ceRefresh = 17,
    ceEndRecord = 18,             // IAC EOR received
    ceNegociateOption = 19,       // a DO/DONT/WILL/WONT request was handled
    ceNegociateSubOption = 20,    // an SB ... SE subnegotiation was handled
    ceKbdTypeChanged = 21,
    ceReadFields = 22,            // modified fields are about to be copied into the screen buffer
};

// The AID number of a key name, matched whole and ignoring case ("pf05" and "PF5" are 5);
// 0 (akNoOp) for any name that is not in the table.
std::uint8_t AidNameToCode(std::string_view name);

// The returned texts are static and null-terminated, for direct use in log formats.
// Unlisted values give "[Unknown]".
const char* TelnetOptionName(std::uint8_t option);
const char* TelnetVerbName(std::uint8_t verb);     // 251..254: WILL, WONT, DO, DONT
const char* NotificationName(std::uint8_t code);   // named by the low seven bits

}  // namespace orv
