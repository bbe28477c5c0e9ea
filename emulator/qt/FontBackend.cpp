#include "emulator/qt/FontBackend.h"

#include "emulator/qt/QtFontBackend.h"

namespace orv {
namespace {

FontBackend* g_backend = nullptr;  // process-wide, as the font database it stands for

}  // namespace

FontBackend& CurrentFontBackend() {
    static QtFontBackend qtBackend;
    return g_backend != nullptr ? *g_backend : qtBackend;
}

FontBackend* InstallFontBackend(FontBackend* backend) {
    FontBackend* previous = g_backend;
    g_backend = backend;
    return previous;
}

}  // namespace orv
