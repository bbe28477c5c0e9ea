#pragma once
// The library's Qt half as Qt-free code reaches it on demand. Headless programs link
// liborvcore.so, the Qt-free floors with the object runtime; the Qt halves live in
// liborvlib.so, which links liborvcore.so. A program that asks for a window or prints through
// Qt loads liborvlib.so from beside liborvcore.so (or finds it loaded already), so the process
// still has one runtime. Code linked statically, outside liborvcore.so, loads nothing: a
// second runtime would come with it.
//
// Threads: any; the first call loads the library, and it stays loaded.
#include <string>

namespace orv {

// The address of the Qt half's exported function name, or null with the reason in error.
void* QtHalfEntry(const char* name, std::string& error);

// The Qt half's entry behind StartQtWindows.
inline constexpr const char* kQtWindowsEntry = "OrvQtStartWindows";
using QtWindowsEntry = bool (*)();
// Makes the process's QApplication when it has none and plugs the library's Qt pieces (the
// forms, the print devices, the printer editor; activex/qt/QtPlug.h), for a program that
// links no Qt and is about to show a window. Call it on the main thread; false with the
// reason in error when Qt could not be loaded or the running application has no widgets.
bool StartQtWindows(std::string& error);

}  // namespace orv
