// The font part of "Screen Properties": faces by script from Qt's font database, the sizes of
// a face, and the names of the Windows character sets the styles store.
#include <QComboBox>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <cmath>

#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/ScrSettings.h"

namespace orv {
namespace {

struct CharsetEntry {
    int number;
    const char* name;
};
constexpr std::array<CharsetEntry, 19> kCharsetNames{{
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},          {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},       {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},       {162, "TURKISH_CHARSET"},    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},      {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},     {222, "THAI_CHARSET"},       {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

struct ScriptCharset {
    QFontDatabase::WritingSystem system;
    int charset;
};
// Qt's writing systems as the character sets the stored styles carry; others are not listed.
constexpr std::array<ScriptCharset, 12> kScriptCharsets{{
    {QFontDatabase::Latin, 0},
    {QFontDatabase::Greek, 161},
    {QFontDatabase::Cyrillic, 204},
    {QFontDatabase::Hebrew, 177},
    {QFontDatabase::Arabic, 178},
    {QFontDatabase::Thai, 222},
    {QFontDatabase::Vietnamese, 163},
    {QFontDatabase::Japanese, 128},
    {QFontDatabase::Korean, 129},
    {QFontDatabase::SimplifiedChinese, 134},
    {QFontDatabase::TraditionalChinese, 136},
    {QFontDatabase::Symbol, 2},
}};

// The sizes offered for a scalable face.
constexpr std::array<int, 16> kScalableSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The mark of a scalable face in the list.
QIcon TrueTypeMark() {
    QPixmap mark(14, 12);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(0, 0, 9, 11), Qt::AlignCenter, QStringLiteral("T"));
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, 1, 9, 11), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(mark);
}

}  // namespace

std::string CharsetName(int charset) {
    for (const CharsetEntry& entry : kCharsetNames) {
        if (entry.number == charset) return entry.name;
    }
    return "DEFAULT_CHARSET";
}

void TScrSettings::FillFontList() {
    const QSignalBlocker quiet(m_cbFont);
    m_cbFont->clear();
    m_faces.clear();
    const QIcon mark = TrueTypeMark();
    for (const QString& family : QFontDatabase::families()) {
        if (m_monoOnly && !QFontDatabase::isFixedPitch(family)) continue;
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        // Symbol faces hold no letters to show a host's screen with.
        if (systems.contains(QFontDatabase::Symbol)) continue;
        // "Family [Foundry]" names one face made by several foundries: it is listed once.
        const QString name = family.section(QStringLiteral(" ["), 0, 0);
        for (const ScriptCharset& script : kScriptCharsets) {
            if (!systems.contains(script.system)) continue;
            auto [face, added] = m_faces.try_emplace(name.toStdString());
            if (!added && std::ranges::any_of(face->second.scripts, [&](const auto& s) { return s.second == script.charset; })) continue;
            if (added) face->second.trueType = QFontDatabase::isScalable(family);
            face->second.scripts.emplace_back(QFontDatabase::writingSystemName(script.system).toStdString(),
                                              script.charset);
        }
    }
    // The map keeps the faces sorted, as the list shows them.
    for (const auto& [name, face] : m_faces) {
        if (face.trueType) {
            m_cbFont->addItem(mark, QString::fromStdString(name));
        } else {
            m_cbFont->addItem(QString::fromStdString(name));
        }
    }
    if (m_cbFont->count() > 0) m_cbFont->setCurrentIndex(0);
}

void TScrSettings::SelectFontFace(const std::string& face) {
    const QString name = QString::fromStdString(face);
    int index = m_cbFont->findText(name, Qt::MatchFixedString);
    m_standIn.clear();
    if (index < 0 && !name.isEmpty()) {
        // A face this system lacks shows the fixed-pitch face drawn in its place; choosing
        // nothing else, OK keeps the style's face.
        QFont wanted(name);
        wanted.setStyleHint(QFont::TypeWriter);
        wanted.setFixedPitch(true);
        const QString used = QFontInfo(wanted).family();
        index = m_cbFont->findText(used, Qt::MatchFixedString);
        if (index >= 0) m_standIn = m_cbFont->itemText(index);
    }
    m_cbFont->setCurrentIndex(index);
}

void TScrSettings::SelectCharset(int charset) {
    for (int i = 0; i < m_cbCharSet->count(); ++i) {
        if (m_cbCharSet->itemData(i).toInt() == charset) {
            m_cbCharSet->setCurrentIndex(i);
            return;
        }
    }
    const int named = m_cbCharSet->findText(QString::fromStdString(CharsetName(charset)));
    m_cbCharSet->setCurrentIndex(named >= 0 ? named : (m_cbCharSet->count() > 0 ? 0 : -1));
}

void TScrSettings::cbFontChange() {
    if (m_cbFont->currentIndex() < 0) return;
    const std::string face = m_cbFont->currentText().toStdString();
    const QString standIn = m_standIn;
    FillFontList();
    SelectFontFace(face);
    if (m_cbFont->currentText() == standIn) m_standIn = standIn;
    m_cbCharSet->clear();
    const auto entry = m_faces.find(face);
    if (entry != m_faces.end()) {
        for (const auto& [script, charset] : entry->second.scripts) {
            m_cbCharSet->addItem(QString::fromStdString(script), charset);
        }
    }
    if (m_cbCharSet->count() > 0) m_cbCharSet->setCurrentIndex(0);
    FillFontSizes();
}

void TScrSettings::FillFontSizes() {
    m_cbFontSize->clear();
    const QString family = m_cbFont->currentText();
    std::vector<int> sizes;
    const auto entry = m_faces.find(family.toStdString());
    if (entry != m_faces.end() && entry->second.trueType) {
        sizes.assign(kScalableSizes.begin(), kScalableSizes.end());
    } else {
        for (const int size : QFontDatabase::pointSizes(family)) sizes.push_back(size);
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    }
    for (const int size : sizes) m_cbFontSize->addItem(QString::number(size));
    const int current = m_cbFontSize->findText(QString::number(m_screen.ScreenProps().Font().Size));
    m_cbFontSize->setCurrentIndex(current >= 0 ? current : (m_cbFontSize->count() > 0 ? 0 : -1));
}

void TScrSettings::chMonoSpacedClick() {
    try {
        m_monoOnly = m_chMonoSpaced->isChecked();
        FillFontList();
        SelectFontFace(m_editProps->Font().Name);
        cbFontChange();
        SelectCharset(m_editProps->Font().Charset);
    } catch (...) {
        // A font database that fails leaves the lists as far as they were filled.
    }
}

void TScrSettings::chkAutoSizeClick() { m_cbFontSize->setEnabled(!m_chkAutoSize->isChecked()); }

}  // namespace orv
