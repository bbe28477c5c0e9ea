#pragma once
// The one QGuiApplication of a Qt printing test process, on the offscreen platform, made
// on first use. Header-only.
#include <QGuiApplication>

#include <cstdlib>

namespace orv::test {

inline void EnsureQtApplication() {
    static int argc = 1;
    static char name[] = "test_printing_qt";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() != nullptr) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
}

}  // namespace orv::test
