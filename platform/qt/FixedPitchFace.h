#pragma once
// Which face draws text that must keep its columns: a named face counts when the font
// database has it, or when fontconfig's substitute for it is fixed-pitch ("Courier New" on a
// system without it). A proportional substitute would place the letters unevenly, so the
// screen and the printed page both turn to another fixed-pitch face then.
//
// Threads: the GUI thread, with a QGuiApplication.
#include <QString>

namespace orv {

bool ServesFixedPitch(const QString& family);

// family when it serves fixed-pitch; else preferred when that does, else the system's
// fixed-pitch face.
QString FixedPitchFamily(const QString& family, const QString& preferred);

}  // namespace orv
