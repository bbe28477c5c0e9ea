#pragma once
// Which font faces the system has, and adding a font file to it for the life of a style.
// The GUI layer installs its catalog once at start; without one no face counts as present
// and styles fall back to "Courier New". Main thread only.
#include <string>
#include <vector>

namespace orv {

class IFontCatalog {
public:
    // The installed faces; callers compare the names without regard to case.
    virtual std::vector<std::string> Faces() const = 0;
    // Makes the faces of the file available; false when it cannot (no such file, not a font).
    virtual bool AddFontFile(const std::string& path) = 0;
    // Undoes one AddFontFile that answered true.
    virtual void RemoveFontFile(const std::string& path) = 0;

protected:
    ~IFontCatalog() = default;
};

// The catalog in use, or null. The catalog must outlive every style made while it was
// installed: a style that added a font file removes it through the same catalog.
IFontCatalog* InstalledFontCatalog();
// Installs catalog (null removes it) and answers the one it replaces.
IFontCatalog* InstallFontCatalog(IFontCatalog* catalog);

}  // namespace orv
