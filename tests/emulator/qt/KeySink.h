#pragma once
// A focusable widget that records the key events that reach it, and a window holding it
// focused, for tests of the keyboard hook.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "platform/ScanCodes.h"

namespace orv::test {

class KeySink final : public QWidget {
public:
    explicit KeySink(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int received = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++received;
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        ++received;
        event->accept();
    }
};

// A key event as a platform delivers it: with the native key code (evdev + 8) of the scan
// code when native is set, else with none, as the offscreen platform sends them.
inline bool SendKey(QWidget& target, const int& received, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
                    int scanCode, const QString& text, bool native) {
    const quint32 nativeKey = native ? static_cast<quint32>(LinuxKeyFromScanCode(scanCode) + 8) : 0;
    QKeyEvent event(type, qtKey, modifiers, nativeKey, 0, 0, text);
    const int before = received;
    QApplication::sendEvent(&target, &event);
    return received != before;
}

}  // namespace orv::test
