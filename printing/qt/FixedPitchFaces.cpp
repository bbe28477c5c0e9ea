/*
 * Builds the font list by asking Qt's font database which families are fixed-pitch and which
 * scripts they cover. FixedPitchFaces filters and sorts the families and calls ScriptsOfFamily for
 * each one it keeps. That function turns the database's writing systems into Windows character
 * sets through one table, then probes the font itself for three Latin sets the database does not
 * report separately.
 */
#include "printing/qt/FixedPitchFaces.h"

#include <QFontDatabase>
#include <QRawFont>

#include <algorithm>
#include <array>

namespace orv {

namespace {

// A script the database names directly.
struct WritingSystemSet {
    QFontDatabase::WritingSystem system;
    FontScript script;
};

// Latin-script sets the database folds into Latin: told apart by a letter only they hold.
struct LatinSet {
    char16_t letter;
    FontScript script;
};

// Western must stay first: ScriptsOfFamily takes the front entry when it finds nothing else.
const std::array<WritingSystemSet, 12> kWritingSystems{{
    {QFontDatabase::Latin, {"Western", 0}},
    {QFontDatabase::Symbol, {"Symbol", 2}},
    {QFontDatabase::Japanese, {"Japanese", 128}},
    {QFontDatabase::Korean, {"Hangul", 129}},
    {QFontDatabase::SimplifiedChinese, {"CHINESE_GB2312", 134}},
    {QFontDatabase::TraditionalChinese, {"CHINESE_BIG5", 136}},
    {QFontDatabase::Greek, {"Greek", 161}},
    {QFontDatabase::Vietnamese, {"Vietnamese", 163}},
    {QFontDatabase::Hebrew, {"Hebrew", 177}},
    {QFontDatabase::Arabic, {"Arabic", 178}},
    {QFontDatabase::Cyrillic, {"Cyrillic", 204}},
    {QFontDatabase::Thai, {"Thai", 222}},
}};

const std::array<LatinSet, 3> kLatinSets{{
    {u'\u011F', {"Turkish", 162}},           // g with breve
    {u'\u0173', {"Baltic", 186}},            // u with ogonek
    {u'\u0151', {"Central European", 238}},  // o with double acute
}};

}  // namespace

std::vector<FontScript> ScriptsOfFamily(const QString& family) {
    std::vector<FontScript> scripts;
    const auto systems = QFontDatabase::writingSystems(family);
    for (const auto& entry : kWritingSystems) {
        if (systems.contains(entry.system)) scripts.push_back(entry.script);
    }
    // The raw font is loaded only for families that report Latin, since the probe letters below
    // matter only there.
    if (systems.contains(QFontDatabase::Latin)) {
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        for (const auto& entry : kLatinSets) {
            // A font that cannot be loaded as a raw font is invalid and simply adds none of these
            // sets.
            if (raw.isValid() && raw.supportsCharacter(QChar(entry.letter))) scripts.push_back(entry.script);
        }
    }
    if (scripts.empty()) scripts.push_back(kWritingSystems.front().script);
    // Puts the probed sets among the others: Greek 161, Turkish 162, Vietnamese 163.
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const FontScript& a, const FontScript& b) { return a.Charset < b.Charset; });
    return scripts;
}

std::vector<FontFace> FixedPitchFaces() {
    std::vector<FontFace> faces;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        // Private families (names starting with a dot) are the platform's own.
        if (family.startsWith('.') || !QFontDatabase::isFixedPitch(family)) continue;
        // Names differing only in case count as one family; the first one met is kept.
        const bool known = std::any_of(faces.begin(), faces.end(), [&](const FontFace& face) {
            return face.Family.compare(family, Qt::CaseInsensitive) == 0;
        });
        if (known) continue;
        faces.push_back({family, QFontDatabase::isSmoothlyScalable(family), ScriptsOfFamily(family)});
    }
    std::sort(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) {
        return a.Family.compare(b.Family, Qt::CaseInsensitive) < 0;
    });
    return faces;
}

}  // namespace orv
