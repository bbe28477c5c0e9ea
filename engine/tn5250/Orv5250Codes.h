#pragma once
// The codes of the 5250 data stream, named once for the stream, its Write to Display orders
// and its saved screens. Each code is a constant whose comment gives the mnemonic a trace
// shows (where the code has one) and what the code means.
#include <cstdint>
#include <span>

namespace orv::tn5250 {

// The record header: its length, the record type, a 4-byte variable part, then the two
// flag bytes and the operation code.
inline constexpr std::uint8_t kRecordType1 = 0x12;  // GDS record type 12A0: 5250 display data
inline constexpr std::uint8_t kRecordType2 = 0xA0;
inline constexpr std::uint8_t kVariableHeaderLength = 0x04;

// Whether bytes start as a 5250 record: the record type stands after the length.
inline bool LooksLike5250Record(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[2] == kRecordType1 && bytes[3] == kRecordType2;
}
inline constexpr std::uint8_t kStartupFlag = 0x10;  // header byte 4: a start-up response

// Flag byte 1 of an outbound header.
inline constexpr std::uint8_t kAtnFlag = 0x40;  // ATN: attention key
inline constexpr std::uint8_t kSrqFlag = 0x04;  // SRQ: system request
inline constexpr std::uint8_t kTrqFlag = 0x02;  // TRQ: test request
inline constexpr std::uint8_t kHlpFlag = 0x01;  // HLP: help in error state

// Operation codes of the record header.
inline constexpr std::uint8_t kOpNone = 0x00;             // no operation
inline constexpr std::uint8_t kOpInvite = 0x01;           // invite: the host waits for input
inline constexpr std::uint8_t kOpOutputOnly = 0x02;       // output only: no input is invited
inline constexpr std::uint8_t kOpPutGet = 0x03;           // put/get: output, then input invited
inline constexpr std::uint8_t kOpSaveScreen = 0x04;       // save screen: a saved-screen reply
inline constexpr std::uint8_t kOpReadScreen = 0x08;       // read screen: a read reply
inline constexpr std::uint8_t kOpCancelInvite = 0x0A;     // cancel invite: input no longer wanted
inline constexpr std::uint8_t kOpMessageLightOn = 0x0B;   // message light on
inline constexpr std::uint8_t kOpMessageLightOff = 0x0C;  // message light off

// Every command comes after an escape byte.
inline constexpr std::uint8_t kEscape = 0x04;  // ESC: escape, the byte before a command

// Commands.
inline constexpr std::uint8_t kSaveScreen = 0x02;               // save screen: the whole screen goes back
inline constexpr std::uint8_t kSavePartialScreen = 0x03;        // save partial screen: a window of it
inline constexpr std::uint8_t kWriteToDisplay = 0x11;           // WTD: write to display; orders follow
inline constexpr std::uint8_t kRestoreScreen = 0x12;            // restore screen: a saved screen comes back
inline constexpr std::uint8_t kRestorePartialScreen = 0x13;     // restore partial screen: a saved window
inline constexpr std::uint8_t kCopyToPrinter = 0x16;            // copy to printer; not implemented
inline constexpr std::uint8_t kClearUnitAlternate = 0x20;       // clear unit alternate: alternate size
inline constexpr std::uint8_t kWriteErrorCode = 0x21;           // WEC: write error code, the error line
inline constexpr std::uint8_t kWriteErrorCodeToWindow = 0x22;   // write error code to window; not implemented
inline constexpr std::uint8_t kRoll = 0x23;                     // roll: rows of an area move up or down
inline constexpr std::uint8_t kClearUnit = 0x40;                // clear unit: default size, all cleared
inline constexpr std::uint8_t kReadInputFields = 0x42;          // read input fields: all go with the AID
inline constexpr std::uint8_t kClearFormatTable = 0x50;         // clear format table: fields go, text stays
inline constexpr std::uint8_t kReadMdtFields = 0x52;            // read MDT fields: modified ones go
inline constexpr std::uint8_t kReadScreenImmediate = 0x62;      // read screen immediate: every cell, now
inline constexpr std::uint8_t kReadScreenExtended = 0x64;       // read screen, extended attributes; not implemented
inline constexpr std::uint8_t kReadImmediate = 0x72;            // read immediate: input fields, now
inline constexpr std::uint8_t kReadMdtFieldsAlternate = 0x82;   // read MDT fields alternate: nulls kept
inline constexpr std::uint8_t kReadImmediateAlternate = 0x83;   // read immediate alternate: modified, now
inline constexpr std::uint8_t kWriteStructuredField = 0xF3;     // WSF: write structured field (queries)
inline constexpr std::uint8_t kWriteSingleStructuredField = 0xF4;  // WSSF: write single structured field; skipped

// Orders of Write to Display. Bytes 0x00 and 0x1F to 0xFE are data, not orders.
inline constexpr std::uint8_t kSoh = 0x01;   // SOH: start of header
inline constexpr std::uint8_t kRa = 0x02;    // RA: repeat to address
inline constexpr std::uint8_t kEa = 0x03;    // EA: erase to address
inline constexpr std::uint8_t kSo = 0x0E;    // SO: shift out
inline constexpr std::uint8_t kSi = 0x0F;    // SI: shift in
inline constexpr std::uint8_t kTd = 0x10;    // TD: transparent data (not implemented)
inline constexpr std::uint8_t kSba = 0x11;   // SBA: set buffer address
inline constexpr std::uint8_t kWea = 0x12;   // WEA: write extended attribute (not implemented)
inline constexpr std::uint8_t kIc = 0x13;    // IC: insert cursor
inline constexpr std::uint8_t kMc = 0x14;    // MC: move cursor
inline constexpr std::uint8_t kWdsf = 0x15;  // WDSF: write to display structured field (not implemented)
inline constexpr std::uint8_t kDup = 0x1C;   // DUP: duplicate; also the DUP character a read sends as it is
inline constexpr std::uint8_t kSf = 0x1D;    // SF: start of field
inline constexpr std::uint8_t kFm = 0x1E;    // FM: field mark, a character a read sends as it is

// Control character 2 of Write to Display and the read commands.
inline constexpr std::uint8_t kCc2MessageLight = 0x03;     // the two message-light bits
inline constexpr std::uint8_t kCc2MessageLightOn = 0x01;   // on (also with both bits set)
inline constexpr std::uint8_t kCc2MessageLightOff = 0x02;  // off
inline constexpr std::uint8_t kCc2Alarm = 0x04;            // sound the alarm
inline constexpr std::uint8_t kCc2Unlock = 0x08;           // unlock the keyboard
inline constexpr std::uint8_t kCc2BlinkCursor = 0x10;      // blink the cursor
inline constexpr std::uint8_t kCc2CursorStays = 0x40;      // unlocking leaves the cursor where it is

// The field control word that sets a field's place in the cursor progression.
inline constexpr std::uint8_t kFcwCursorProgression = 0x88;

// Structured fields of Write Structured Field: class D9, then the type.
inline constexpr std::uint8_t kWsfClass = 0xD9;
inline constexpr std::uint8_t kWsfQuery = 0x70;              // query: the station's query reply
inline constexpr std::uint8_t kWsfQueryStationState = 0x72;  // query station state

}  // namespace orv::tn5250
