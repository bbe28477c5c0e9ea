#pragma once
// The Qt application the JScript engine needs, made once for the test program, as a program
// makes its own; nothing shows a window.
#include <QCoreApplication>

namespace orv::script::test {

inline void EnsureQtApplication() {
    static int argc = 1;
    static char name[] = "test_workbench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

}  // namespace orv::script::test
