/*
 * Makes Qt's font database the installed font catalog while the object lives, and remembers the id
 * of each added file so that it can be removed by path.
 */
#include "emulator/qt/QtFontCatalog.h"

#include <QFontDatabase>
#include <QStringList>

namespace orv {

QtFontCatalog::QtFontCatalog() { m_previous = InstallFontCatalog(this); }

QtFontCatalog::~QtFontCatalog() { InstallFontCatalog(m_previous); }

std::vector<std::string> QtFontCatalog::Faces() const {
    std::vector<std::string> faces;
    for (const QString& family : QFontDatabase::families()) faces.push_back(family.toStdString());
    return faces;
}

bool QtFontCatalog::AddFontFile(const std::string& path) {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    if (id < 0) return false;
    // A path added twice has two entries, and each removal takes back one of them.
    m_added.emplace(path, id);
    return true;
}

void QtFontCatalog::RemoveFontFile(const std::string& path) {
    const auto found = m_added.find(path);
    if (found == m_added.end()) return;
    QFontDatabase::removeApplicationFont(found->second);
    m_added.erase(found);
}

}  // namespace orv
