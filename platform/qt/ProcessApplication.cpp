#include "platform/qt/ProcessApplication.h"

#include <QApplication>
#include <QGuiApplication>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace orv {

namespace {

// Qt keeps both for the application's lifetime.
int g_argc = 1;
char* g_argv[] = {program_invocation_name, nullptr};

std::unique_ptr<QGuiApplication> Make(bool widgets) {
    if (widgets) return std::make_unique<QApplication>(g_argc, g_argv);
    // Printing draws pages and shows nothing.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QGuiApplication>(g_argc, g_argv);
}

}  // namespace

QGuiApplication* EnsureApplication(bool widgets) {
    static std::mutex lock;
    std::scoped_lock hold(lock);
    if (QCoreApplication* running = QCoreApplication::instance()) {
        auto* gui = qobject_cast<QGuiApplication*>(running);
        if (widgets && qobject_cast<QApplication*>(running) == nullptr) return nullptr;
        return gui;
    }
    // Made in the initialiser, so that it goes at exit before the Qt state it made.
    static const std::unique_ptr<QGuiApplication> made = Make(widgets);
    if (widgets && qobject_cast<QApplication*>(made.get()) == nullptr) return nullptr;
    return made.get();
}

}  // namespace orv
