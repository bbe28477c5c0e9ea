#include "emulator/style/FontCatalog.h"

namespace orv {
namespace {

IFontCatalog* g_catalog = nullptr;  // process-wide: the GUI installs one for the process

}  // namespace

IFontCatalog* InstalledFontCatalog() {
    return g_catalog;
}

IFontCatalog* InstallFontCatalog(IFontCatalog* catalog) {
    IFontCatalog* previous = g_catalog;
    g_catalog = catalog;
    return previous;
}

}  // namespace orv
