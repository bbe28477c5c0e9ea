/*
 * Converts display text to and from UTF-16.
 */
#include "printing/qt/DisplayText.h"

#include "platform/AnsiText.h"

namespace orv {

// The string is sized at one UTF-16 unit per byte before the conversion fills its uninitialised
// buffer; empty text gives an empty string.
QString DisplayToQString(std::string_view text) {
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    AnsiToUtf16(text, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

std::string QStringToDisplay(const QString& text) {
    return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

}  // namespace orv
