#include "platform/ScanCodes.h"

#include <array>

namespace orv {
namespace {

struct KeyRow {
    int scanCode;
    int linuxKey;
    std::string_view name;  // empty for character keys
};

// Below 0x59 the evdev code equals the set-1 scan code; the table still spells every key
// out, so the names and both directions come from one place.
constexpr std::array<KeyRow, 105> kKeys{{
    {0x01, 1, "Esc"},          {0x02, 2, ""},             {0x03, 3, ""},
    {0x04, 4, ""},             {0x05, 5, ""},             {0x06, 6, ""},
    {0x07, 7, ""},             {0x08, 8, ""},             {0x09, 9, ""},
    {0x0A, 10, ""},            {0x0B, 11, ""},            {0x0C, 12, ""},
    {0x0D, 13, ""},            {0x0E, 14, "Backspace"},   {0x0F, 15, "Tab"},
    {0x10, 16, ""},            {0x11, 17, ""},            {0x12, 18, ""},
    {0x13, 19, ""},            {0x14, 20, ""},            {0x15, 21, ""},
    {0x16, 22, ""},            {0x17, 23, ""},            {0x18, 24, ""},
    {0x19, 25, ""},            {0x1A, 26, ""},            {0x1B, 27, ""},
    {0x1C, 28, "Enter"},       {0x1D, 29, "Ctrl"},        {0x1E, 30, ""},
    {0x1F, 31, ""},            {0x20, 32, ""},            {0x21, 33, ""},
    {0x22, 34, ""},            {0x23, 35, ""},            {0x24, 36, ""},
    {0x25, 37, ""},            {0x26, 38, ""},            {0x27, 39, ""},
    {0x28, 40, ""},            {0x29, 41, ""},            {0x2A, 42, "Shift"},
    {0x2B, 43, ""},            {0x2C, 44, ""},            {0x2D, 45, ""},
    {0x2E, 46, ""},            {0x2F, 47, ""},            {0x30, 48, ""},
    {0x31, 49, ""},            {0x32, 50, ""},            {0x33, 51, ""},
    {0x34, 52, ""},            {0x35, 53, ""},            {0x36, 54, "Right Shift"},
    {0x37, 55, "Num *"},       {0x38, 56, "Alt"},         {0x39, 57, "Space"},
    {0x3A, 58, "Caps Lock"},   {0x3B, 59, "F1"},          {0x3C, 60, "F2"},
    {0x3D, 61, "F3"},          {0x3E, 62, "F4"},          {0x3F, 63, "F5"},
    {0x40, 64, "F6"},          {0x41, 65, "F7"},          {0x42, 66, "F8"},
    {0x43, 67, "F9"},          {0x44, 68, "F10"},         {0x45, 119, "Pause"},
    {0x46, 70, "Scroll Lock"}, {0x47, 71, "Num 7"},       {0x48, 72, "Num 8"},
    {0x49, 73, "Num 9"},       {0x4A, 74, "Num -"},       {0x4B, 75, "Num 4"},
    {0x4C, 76, "Num 5"},       {0x4D, 77, "Num 6"},       {0x4E, 78, "Num +"},
    {0x4F, 79, "Num 1"},       {0x50, 80, "Num 2"},       {0x51, 81, "Num 3"},
    {0x52, 82, "Num 0"},       {0x53, 83, "Num Del"},     {0x56, 86, ""},
    {0x57, 87, "F11"},         {0x58, 88, "F12"},         {0x11C, 96, "Num Enter"},
    {0x11D, 97, "Right Ctrl"}, {0x135, 98, "Num /"},      {0x137, 99, "Prnt Scrn"},
    {0x138, 100, "Right Alt"}, {0x145, 69, "Num Lock"},   {0x147, 102, "Home"},
    {0x148, 103, "Up"},        {0x149, 104, "Page Up"},   {0x14B, 105, "Left"},
    {0x14D, 106, "Right"},     {0x14F, 107, "End"},       {0x150, 108, "Down"},
    {0x151, 109, "Page Down"}, {0x152, 110, "Insert"},    {0x153, 111, "Delete"},
    {0x15B, 125, "Left Windows"}, {0x15C, 126, "Right Windows"}, {0x15D, 127, "Application"},
}};

const KeyRow* ByScanCode(int scanCode) {
    for (const auto& row : kKeys) {
        if (row.scanCode == scanCode) return &row;
    }
    return nullptr;
}

}  // namespace

int ScanCodeFromLinuxKey(int linuxKey) {
    for (const auto& row : kKeys) {
        if (row.linuxKey == linuxKey) return row.scanCode;
    }
    return 0;
}

int ScanCodeFromNativeKey(int nativeKey) {
    constexpr int kEvdevOffset = 8;  // X keycodes start at 8 so that 0 to 7 stay free
    return nativeKey > kEvdevOffset ? ScanCodeFromLinuxKey(nativeKey - kEvdevOffset) : 0;
}

int LinuxKeyFromScanCode(int scanCode) {
    const KeyRow* row = ByScanCode(scanCode);
    return row ? row->linuxKey : 0;
}

std::string_view FixedKeyName(int scanCode) {
    const KeyRow* row = ByScanCode(scanCode);
    return row ? row->name : std::string_view{};
}

bool IsNumLockKey(int scanCode) {
    return (scanCode >= 0x47 && scanCode <= 0x49) || (scanCode >= 0x4B && scanCode <= 0x4D) ||
           (scanCode >= 0x4F && scanCode <= 0x53);
}

}  // namespace orv
