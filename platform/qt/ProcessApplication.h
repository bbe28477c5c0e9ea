#pragma once
// The Qt application of a program that made none: a program that links no Qt and then prints
// through Qt or opens a window gets one from the library's Qt half, kept until the process
// ends. A program that made its own keeps it.
//
// Threads: the thread that makes the application becomes Qt's main thread, so the program
// calls from its main thread.
class QGuiApplication;

namespace orv {

// The running application, else a new one: a QApplication when widgets are asked for, else a
// QGuiApplication that draws offscreen unless QT_QPA_PLATFORM names a platform. Null when the
// running application cannot serve (no GUI, or no widgets when they are asked for).
QGuiApplication* EnsureApplication(bool widgets);

}  // namespace orv
