#include "engine/base/OrvStrConsts.h"

#include "platform/Format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orv {
namespace {

TEST(GetMessageText, NamedEntries) {
    const struct {
        OrvMessage message;
        int position;
        const char* text;
    } cases[] = {
        {OrvMessage::ValueOutOfRange, 0, "Value out of range"},
        {OrvMessage::ChecksumError, 1, "Checksum error"},
        {OrvMessage::HistoryModeInput, 2, "Input not allowed in history mode."},
        {OrvMessage::InvalidRow, 3, "Invalid row"},
        {OrvMessage::OrvProfilesEmpty, 4, "Property OrvProfiles is empty!"},
        {OrvMessage::InvalidHexFirstDigit, 5, "Invalid hexa key. Valid ranges are 4..9 , A..F"},
        {OrvMessage::InvalidHexSecondDigit, 6, "Invalid hexa key. Valid ranges are 0..9 , A..F"},
        {OrvMessage::InvalidCursorPosition, 7, "Invalid cursor position"},
        {OrvMessage::InvalidTerminalType, 8, "Invalid terminal type"},
        {OrvMessage::InvalidAidKey, 9, "Invalid aid key"},
        {OrvMessage::InvalidCertificate, 10, "Invalid certificate"},
        {OrvMessage::SystemRequest, 11, "System Request"},
        {OrvMessage::CommandPrompt, 12, "Command:"},
        {OrvMessage::RejectConnectPartner, 13, "Connect partner"},
        {OrvMessage::RejectDeviceInUse, 14, "Device in use"},
        {OrvMessage::RejectInvalidAssociate, 15, "Invalid associate"},
        {OrvMessage::RejectInvalidDeviceName, 16, "Invalid device name"},
        {OrvMessage::RejectInvalidDeviceType, 17, "Invalid device type"},
        {OrvMessage::RejectTypeNameError, 18, "Type name error"},
        {OrvMessage::RejectUnknownError, 19, "Unknown error"},
        {OrvMessage::RejectUnsupportedRequest, 20, "Unsupported request"},
        {OrvMessage::ConnectFailed, 21, "The connection could not be established."},
        {OrvMessage::OperatorError0, 22, "0000 Help key not allowed"},
        {OrvMessage::OperatorError29, 51, "0029 Invalid international character set"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.position, static_cast<int>(c.message)) << c.text;
        EXPECT_EQ(c.text, GetMessageText(c.message));
    }
}

TEST(GetMessageText, OperatorErrorsInCodeOrder) {
    const char* const texts[] = {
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
    ASSERT_EQ(static_cast<std::size_t>(kOperatorErrorCount), std::size(texts));
    for (int code = 0; code < kOperatorErrorCount; ++code) {
        const OrvMessage message = OperatorErrorMessage(code);
        EXPECT_EQ(22 + code, static_cast<int>(message));
        const std::string text = GetMessageText(message);
        EXPECT_EQ(texts[code], text);
        EXPECT_EQ(Format("%04d ", code), text.substr(0, 5)) << code;
    }
}

TEST(GetMessageText, CodeOnlyOperatorErrors) {
    for (int code : {4, 23, 25, 28}) {
        EXPECT_EQ(Format("%04d ", code), GetMessageText(OperatorErrorMessage(code)));
    }
}

TEST(GetMessageText, TableHoldsFiftyTwoEntries) {
    EXPECT_EQ(52, kMessageCount);
    EXPECT_EQ("0029 Invalid international character set",
              GetMessageText(static_cast<OrvMessage>(kMessageCount - 1)));
    EXPECT_THROW(GetMessageText(static_cast<OrvMessage>(kMessageCount)), std::out_of_range);
    EXPECT_THROW(GetMessageText(static_cast<OrvMessage>(255)), std::out_of_range);
}

TEST(OperatorErrorMessage, RefusesCodesOutsideTheTable) {
    EXPECT_THROW(OperatorErrorMessage(-1), std::out_of_range);
    EXPECT_THROW(OperatorErrorMessage(30), std::out_of_range);
    EXPECT_NO_THROW(OperatorErrorMessage(29));
}

}  // namespace
}  // namespace orv
