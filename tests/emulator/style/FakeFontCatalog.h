#pragma once
// A font catalog that lists the faces it is given and adds the font files whose names it
// is told are fonts, recording what it added and removed; installed for one scope.
#include <algorithm>
#include <string>
#include <vector>

#include "emulator/style/FontCatalog.h"

namespace orv {

class FakeFontCatalog final : public IFontCatalog {
public:
    FakeFontCatalog(std::vector<std::string> faces, std::vector<std::string> fontFiles)
        : m_faces(std::move(faces)), m_fontFiles(std::move(fontFiles)) {
        m_previous = InstallFontCatalog(this);
    }
    ~FakeFontCatalog() { InstallFontCatalog(m_previous); }
    FakeFontCatalog(const FakeFontCatalog&) = delete;
    FakeFontCatalog& operator=(const FakeFontCatalog&) = delete;

    std::vector<std::string> Faces() const override { return m_faces; }
    bool AddFontFile(const std::string& path) override {
        m_tried.push_back(path);
        const std::string file = path.substr(path.find_last_of('/') + 1);
        if (std::ranges::find(m_fontFiles, file) == m_fontFiles.end()) return false;
        m_added.push_back(path);
        return true;
    }
    void RemoveFontFile(const std::string& path) override { m_removed.push_back(path); }

    const std::vector<std::string>& Tried() const { return m_tried; }
    const std::vector<std::string>& Added() const { return m_added; }
    const std::vector<std::string>& Removed() const { return m_removed; }

private:
    std::vector<std::string> m_faces;
    std::vector<std::string> m_fontFiles;  // file names without folder
    std::vector<std::string> m_tried;
    std::vector<std::string> m_added;
    std::vector<std::string> m_removed;
    IFontCatalog* m_previous = nullptr;
};

}  // namespace orv
