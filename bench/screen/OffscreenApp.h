#pragma once
// The one application of the screen benchmarks, on the offscreen platform.
#include <QApplication>

#include <cstdlib>

namespace orv::bench {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "orv_screen_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit Qt's own statics may be gone before it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace orv::bench
