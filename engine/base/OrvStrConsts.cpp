/*
 * Keeps the message texts in one constant table whose positions are the OrvMessage values.
 * OperatorErrorMessage turns a numeric operator error into such a value, and GetMessageText turns
 * the value into its text; both throw on input outside their range.
 */
#include "engine/base/OrvStrConsts.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace orv {
namespace {

// A text must sit at the position of its enumerator. Entries that hold just a number, such as
// "0004 ", keep the later operator errors in place, so they cannot be dropped.
constexpr std::array<std::string_view, kMessageCount> kMessages = {
    "Value out of range",
    "Checksum error",
    "Input not allowed in history mode.",
    "Invalid row",
    "Property OrvProfiles is empty!",
    "Invalid hexa key. Valid ranges are 4..9 , A..F",
    "Invalid hexa key. Valid ranges are 0..9 , A..F",
    "Invalid cursor position",
    "Invalid terminal type",
    "Invalid aid key",
    "Invalid certificate",
    "System Request",
    "Command:",
    "Connect partner",
    "Device in use",
    "Invalid associate",
    "Invalid device name",
    "Invalid device type",
    "Type name error",
    "Unknown error",
    "Unsupported request",
    "The connection could not be established.",
    "0000 Help key not allowed",
    "0001 Last keystroke not recognized",
    "0002 Last keystroke not recognized",
    "0003 Invalid CMDx of Fx key",
    "0004 ",
    "0005 Cursor in protected area of display",
    "0006 Invalid key followed SYS REQ key",
    "0007 Mandatory enter field, must enter data",
    "0008 This field requires alphabetic characters",
    "0009 This field requires numeric characters",
    "0010 Only characters 0-9 allowed",
    "0011 Invalid key for sign position of field",
    "0012 Insert mode, no room to insert data",
    "0013 Insert mode-only data keys allowed",
    "0014 Mandatory fill field-must fill to exit",
    "0015 Check digit error",
    "0016 FIELD- key invalid with this field",
    "0017 Mandatory fill field key is used invalidly",
    "0018 Invalid key used to exit this field",
    "0019 Dup key no allowed in this field",
    "0020 Function Ctrl key invalid in this field",
    "0021 Mandatory enter field, must enter data",
    "0022 Status of field not known",
    "0023 ",
    "0024 Entry not valid in entry field",
    "0025 ",
    "0026 Character entered invalid for this field",
    "0027 Key not defined-key cannot be used",
    "0028 ",
    "0029 Invalid international character set",
};
// An enumerator added without its text would leave an empty entry at the end of the table; this
// count makes such a change fail to compile until it is looked at.
static_assert(kMessageCount == 52);
// Pins the start of the operator errors: they follow directly, from position 22.
static_assert(static_cast<int>(OrvMessage::ConnectFailed) == 21);

}  // namespace

std::string GetMessageText(OrvMessage message) {
    const auto position = static_cast<std::size_t>(message);
    // The enumeration is one byte wide, so a cast can produce values from 52 to 255 that have no
    // text.
    if (position >= kMessages.size()) throw std::out_of_range("GetMessageText: no such message");
    return std::string(kMessages[position]);
}

OrvMessage OperatorErrorMessage(int code) {
    if (code < 0 || code >= kOperatorErrorCount) {
        throw std::out_of_range("OperatorErrorMessage: code outside 0..29");
    }
    // Code 5 gives 22 + 5 = 27, the position of "0005 Cursor in protected area of display". Codes
    // 1 to 28 have no enumerator of their own, but the fixed underlying type makes their values
    // valid.
    return static_cast<OrvMessage>(static_cast<int>(OrvMessage::OperatorError0) + code);
}

}  // namespace orv
