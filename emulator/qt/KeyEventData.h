#pragma once
// What a Qt key event tells of the key itself: its scan code (platform/ScanCodes.h). The
// native key code gives it where the platform reports one (X11, Wayland); otherwise (the
// offscreen platform, synthetic events) the Qt key and the keypad flag stand in, read as a
// US keyboard would give them.
class QKeyEvent;

namespace orv {

int ScanCodeOfKeyEvent(const QKeyEvent& event);
// The scan code the Qt key has on a US keyboard; 0 when none.
int ScanCodeFromQtKey(int qtKey, bool keypad);

}  // namespace orv
