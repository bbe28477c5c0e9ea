#include "platform/qt/FixedPitchFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace orv {

bool ServesFixedPitch(const QString& family) {
    if (QFontDatabase::hasFamily(family)) return true;
    // Without a style hint, so that only a substitute fontconfig names for this face counts.
    return QFontInfo(QFont(family)).fixedPitch();
}

QString FixedPitchFamily(const QString& family, const QString& preferred) {
    if (ServesFixedPitch(family)) return family;
    if (ServesFixedPitch(preferred)) return preferred;
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

}  // namespace orv
