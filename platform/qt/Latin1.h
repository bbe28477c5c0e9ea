#pragma once
// Host and document text in Qt: its 8-bit bytes as Latin-1, one character per byte, so every
// byte comes back as it went.
#include <QString>

#include <string>
#include <string_view>

namespace orv {

inline QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

inline std::string Latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace orv
