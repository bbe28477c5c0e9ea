#pragma once
// The font catalog of a Qt program: the faces of Qt's font database, and font files added
// to it for the life of a style. Installed once at start, on the main thread, after the
// application object; it removes itself when it goes.
#include <map>
#include <string>
#include <vector>

#include "emulator/style/FontCatalog.h"

namespace orv {

class QtFontCatalog final : public IFontCatalog {
public:
    QtFontCatalog();
    ~QtFontCatalog();
    QtFontCatalog(const QtFontCatalog&) = delete;
    QtFontCatalog& operator=(const QtFontCatalog&) = delete;

    std::vector<std::string> Faces() const override;
    bool AddFontFile(const std::string& path) override;
    void RemoveFontFile(const std::string& path) override;

private:
    IFontCatalog* m_previous = nullptr;
    std::multimap<std::string, int> m_added;  // path to Qt's id of the added file
};

}  // namespace orv
