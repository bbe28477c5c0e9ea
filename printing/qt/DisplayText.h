#pragma once
// Printer text (names, fonts, drawn bytes) is in the Western display set; Qt wants Unicode.
// The conversion happens here, at the edge, and nowhere else in the Qt printing code.
#include <QString>

#include <string>
#include <string_view>

namespace orv {

QString DisplayToQString(std::string_view text);
// Characters the display set cannot hold become '?'.
std::string QStringToDisplay(const QString& text);

}  // namespace orv
