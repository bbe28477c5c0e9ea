#pragma once
// The editor tests' one QApplication on the offscreen platform, made on first use.
#include <QApplication>

#include <cstdlib>

namespace orv::test {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test_printing_editor";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit Qt's own clean-up would run after statics it uses are gone.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

}  // namespace orv::test
