#include "emulator/qt/KeyEventData.h"

#include <QKeyEvent>

#include <array>

#include "platform/ScanCodes.h"

namespace orv {
namespace {

struct QtKeyRow {
    int qtKey;
    int scanCode;
};

// The keys outside the keypad; letters and digits follow below.
constexpr std::array<QtKeyRow, 73> kMainKeys{{
    {Qt::Key_Escape, 0x01},       {Qt::Key_Minus, 0x0C},        {Qt::Key_Underscore, 0x0C},
    {Qt::Key_Equal, 0x0D},        {Qt::Key_Plus, 0x0D},         {Qt::Key_Backspace, 0x0E},
    {Qt::Key_Tab, 0x0F},          {Qt::Key_Backtab, 0x0F},      {Qt::Key_BracketLeft, 0x1A},
    {Qt::Key_BraceLeft, 0x1A},    {Qt::Key_BracketRight, 0x1B}, {Qt::Key_BraceRight, 0x1B},
    {Qt::Key_Return, 0x1C},       {Qt::Key_Control, 0x1D},      {Qt::Key_Semicolon, 0x27},
    {Qt::Key_Colon, 0x27},        {Qt::Key_Apostrophe, 0x28},   {Qt::Key_QuoteDbl, 0x28},
    {Qt::Key_QuoteLeft, 0x29},    {Qt::Key_AsciiTilde, 0x29},   {Qt::Key_Shift, 0x2A},
    {Qt::Key_Backslash, 0x2B},    {Qt::Key_Bar, 0x2B},          {Qt::Key_Comma, 0x33},
    {Qt::Key_Less, 0x33},         {Qt::Key_Period, 0x34},       {Qt::Key_Greater, 0x34},
    {Qt::Key_Slash, 0x35},        {Qt::Key_Question, 0x35},     {Qt::Key_Alt, 0x38},
    {Qt::Key_Space, 0x39},        {Qt::Key_CapsLock, 0x3A},     {Qt::Key_F1, 0x3B},
    {Qt::Key_F2, 0x3C},           {Qt::Key_F3, 0x3D},           {Qt::Key_F4, 0x3E},
    {Qt::Key_F5, 0x3F},           {Qt::Key_F6, 0x40},           {Qt::Key_F7, 0x41},
    {Qt::Key_F8, 0x42},           {Qt::Key_F9, 0x43},           {Qt::Key_F10, 0x44},
    {Qt::Key_Pause, 0x45},        {Qt::Key_ScrollLock, 0x46},   {Qt::Key_F11, 0x57},
    {Qt::Key_F12, 0x58},          {Qt::Key_Enter, 0x11C},       {Qt::Key_Print, 0x137},
    {Qt::Key_AltGr, 0x138},       {Qt::Key_NumLock, 0x145},     {Qt::Key_Home, 0x147},
    {Qt::Key_Up, 0x148},          {Qt::Key_PageUp, 0x149},      {Qt::Key_Left, 0x14B},
    {Qt::Key_Right, 0x14D},       {Qt::Key_End, 0x14F},         {Qt::Key_Down, 0x150},
    {Qt::Key_PageDown, 0x151},    {Qt::Key_Insert, 0x152},      {Qt::Key_Delete, 0x153},
    {Qt::Key_Meta, 0x15B},        {Qt::Key_Menu, 0x15D},        {Qt::Key_Exclam, 0x02},
    {Qt::Key_At, 0x03},           {Qt::Key_NumberSign, 0x04},   {Qt::Key_Dollar, 0x05},
    {Qt::Key_Percent, 0x06},      {Qt::Key_AsciiCircum, 0x07},  {Qt::Key_Ampersand, 0x08},
    {Qt::Key_Asterisk, 0x09},     {Qt::Key_ParenLeft, 0x0A},    {Qt::Key_ParenRight, 0x0B},
    {Qt::Key_SysReq, 0x137},
}};

// The keypad: with Num Lock the digits, without it the cursor keys (not extended there).
constexpr std::array<QtKeyRow, 27> kKeypadKeys{{
    {Qt::Key_7, 0x47},        {Qt::Key_Home, 0x47},  {Qt::Key_8, 0x48},     {Qt::Key_Up, 0x48},
    {Qt::Key_9, 0x49},        {Qt::Key_PageUp, 0x49}, {Qt::Key_Minus, 0x4A}, {Qt::Key_4, 0x4B},
    {Qt::Key_Left, 0x4B},     {Qt::Key_5, 0x4C},     {Qt::Key_Clear, 0x4C}, {Qt::Key_6, 0x4D},
    {Qt::Key_Right, 0x4D},    {Qt::Key_Plus, 0x4E},  {Qt::Key_1, 0x4F},     {Qt::Key_End, 0x4F},
    {Qt::Key_2, 0x50},        {Qt::Key_Down, 0x50},  {Qt::Key_3, 0x51},     {Qt::Key_PageDown, 0x51},
    {Qt::Key_0, 0x52},        {Qt::Key_Insert, 0x52}, {Qt::Key_Period, 0x53}, {Qt::Key_Delete, 0x53},
    {Qt::Key_Asterisk, 0x37}, {Qt::Key_Slash, 0x135}, {Qt::Key_Enter, 0x11C},
}};

// Letters by their place on the keyboard rows.
constexpr std::array<int, 26> kLetters{{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C}};

}  // namespace

int ScanCodeFromQtKey(int qtKey, bool keypad) {
    if (keypad) {
        for (const QtKeyRow& row : kKeypadKeys) {
            if (row.qtKey == qtKey) return row.scanCode;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kLetters[static_cast<std::size_t>(qtKey - Qt::Key_A)];
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9) return 0x02 + qtKey - Qt::Key_1;
    if (qtKey == Qt::Key_0) return 0x0B;
    for (const QtKeyRow& row : kMainKeys) {
        if (row.qtKey == qtKey) return row.scanCode;
    }
    return 0;
}

int ScanCodeOfKeyEvent(const QKeyEvent& event) {
    if (const int native = ScanCodeFromNativeKey(static_cast<int>(event.nativeScanCode()))) return native;
    return ScanCodeFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace orv
