#pragma once
// The engine's fixed English message texts. Every engine message is fetched through
// GetMessageText, so all of them pass one point.
#include <cstdint>
#include <string>

namespace orv {

// Entries in table order; the values are the table positions.
enum class OrvMessage : std::uint8_t {
    ValueOutOfRange = 0,
    ChecksumError,
    HistoryModeInput,
    InvalidRow,
    OrvProfilesEmpty,
    InvalidHexFirstDigit,   // first digit of a hex entry: 4..9, A..F
    InvalidHexSecondDigit,  // second digit: 0..9, A..F
    InvalidCursorPosition,
    InvalidTerminalType,
    InvalidAidKey,
    InvalidCertificate,
    SystemRequest,
    CommandPrompt,
    // TN3270E DEVICE-TYPE REJECT reasons, in reason-code order.
    RejectConnectPartner,
    RejectDeviceInUse,
    RejectInvalidAssociate,
    RejectInvalidDeviceName,
    RejectInvalidDeviceType,
    RejectTypeNameError,
    RejectUnknownError,
    RejectUnsupportedRequest,
    ConnectFailed,
    // The 5250 operator errors 0 to 29, in code order.
    OperatorError0,
    OperatorError29 = OperatorError0 + 29,
};

inline constexpr int kMessageCount = static_cast<int>(OrvMessage::OperatorError29) + 1;
inline constexpr int kOperatorErrorCount = 30;

// Raises std::out_of_range for a value outside the table.
std::string GetMessageText(OrvMessage message);

// The entry of 5250 operator error `code`; raises std::out_of_range outside 0..29.
OrvMessage OperatorErrorMessage(int code);

}  // namespace orv
