#pragma once
// The faces the printer dialog offers: the fixed-pitch families of the font database
// (fontconfig), each once, with the Windows character sets they can print and whether they
// scale (outline faces). The sets are those the settings record and layouts store.
//
// Threads: the GUI thread, with a QGuiApplication.
#include <QString>

#include <vector>

namespace orv {

struct FontScript {
    QString Name;     // as the dialog lists it: "Western", "Cyrillic", ...
    int Charset = 0;  // the Windows character-set number
};

struct FontFace {
    QString Family;
    bool Scalable = false;
    std::vector<FontScript> Scripts;
};

// Sorted by family without regard to case.
std::vector<FontFace> FixedPitchFaces();

// The scripts of one family of the database, in the order of the Windows set numbers;
// at least "Western" for a family that reports none.
std::vector<FontScript> ScriptsOfFamily(const QString& family);

}  // namespace orv
