/*
 * Builds Qt fonts from font descriptions and measures them in pixels for the character grid.
 * MakeFont starts from BaseFont, settles the pixel size and then the stretch, and keeps plain
 * fonts in m_fonts; Measure works on what MakeFont returns. Enumerate only reports whether a face
 * can be used, as a list of one entry or none.
 */
#include "emulator/qt/QtFontBackend.h"

#include "platform/qt/FixedPitchFace.h"

#include <QFontMetrics>

#include <algorithm>

namespace orv {
namespace {

constexpr int kMaxStretch = 4000;  // QFont's own limit
constexpr int kMaxCellHeight = 512;  // no screen row is taller; bounds the size search

QFont BaseFont(const FontDescription& font) {
    QFont qfont(QString::fromLatin1(font.Face.c_str()));
    qfont.setStyleHint(QFont::TypeWriter);
    // Weight 0 means no preference and becomes 400; the clamp keeps other values in the range from
    // 100 to 900.
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight == 0 ? 400 : font.Weight, 100, 900)));
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    qfont.setStyleStrategy(font.Antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    qfont.setHintingPreference(QFont::PreferFullHinting);
    return qfont;
}

int CharWidth(const QFontMetrics& metrics, char32_t code) {
    // A character the font lacks gets the average width, not the width of some substitute glyph.
    // The cast to 16 bits is enough for Measure, whose highest code is 0xF0FF.
    if (code < 0x10000 && !metrics.inFont(QChar(static_cast<char16_t>(code)))) return metrics.averageCharWidth();
    return metrics.horizontalAdvance(QChar(static_cast<char16_t>(code)));
}

}  // namespace

std::vector<FontDescription> QtFontBackend::Enumerate(const std::string& face, std::uint8_t charset) const {
    const QString family = QString::fromLatin1(face.c_str());
    FontDescription entry;
    entry.Face = face;
    entry.Charset = charset;
    if (!ServesFixedPitch(family)) return {};
    // Every face fontconfig serves is outline or scaled; one scalable entry ends the list.
    entry.Kind = FontKind::fkTrueType;
    return {entry};
}

int QtFontBackend::PixelSizeFor(const QFont& base, int cellHeight) const {
    cellHeight = std::clamp(cellHeight, 1, kMaxCellHeight);
    QFont font = base;
    font.setPixelSize(std::max(cellHeight, 1));
    const int natural = QFontMetrics(font).height();
    // A first guess by proportion: if size 20 measures 24 high for a cell of 20, it is 20 * 20 /
    // 24 = 16. Heights do not grow evenly with size, so the loops then step up while the next size
    // still fits and down while the current one is too tall. Size 1 is accepted even if it does
    // not fit.
    int size = natural > 0 ? std::max(1, cellHeight * cellHeight / natural) : cellHeight;
    for (; size < kMaxCellHeight; ++size) {
        font.setPixelSize(size + 1);
        if (QFontMetrics(font).height() > cellHeight) break;
    }
    for (font.setPixelSize(size); size > 1 && QFontMetrics(font).height() > cellHeight; font.setPixelSize(size)) --size;
    return size;
}

int QtFontBackend::StretchFor(const QFont& base, int width) const {
    const int natural = QFontMetrics(base).horizontalAdvance(QLatin1Char('X'));
    // 100 is the unstretched width, used when there is nothing to scale by.
    if (natural <= 0 || width <= 0) return 100;
    // An "X" 10 wide that must fit in 8 starts at 80 percent; rounding can still leave it too
    // wide, so the loop lowers the stretch until it fits or reaches 1.
    int stretch = std::clamp(width * 100 / natural, 1, kMaxStretch);
    QFont font = base;
    for (; stretch > 1; --stretch) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(QLatin1Char('X')) <= width) break;
    }
    return stretch;
}

QFont QtFontBackend::MakeFont(const FontDescription& font) const {
    // The key leaves out italic, underline and strikeout, so fonts with any of these must neither
    // be looked up nor stored, or a plain request could get a slanted font.
    const auto key = std::make_tuple(font.Face, font.Height, font.Width, font.Weight, font.Antialiased);
    if (!font.Italic && !font.Underline && !font.StrikeOut) {
        if (const auto found = m_fonts.find(key); found != m_fonts.end()) return found->second;
    }
    QFont qfont = BaseFont(font);
    // A negative height is the pixel size itself, a positive one the cell height to fit: -16 gives
    // size 16, while 16 gives the largest size at most 16 high.
    if (font.Height < 0) qfont.setPixelSize(-font.Height);
    if (font.Height > 0) qfont.setPixelSize(PixelSizeFor(qfont, font.Height));
    if (font.Height == 0) qfont.setPixelSize(13);
    // The stretch is measured on the font as it stands, so the size must be set before.
    if (font.Width > 0) qfont.setStretch(StretchFor(qfont, font.Width));
    if (!font.Italic && !font.Underline && !font.StrikeOut) m_fonts.emplace(key, qfont);
    return qfont;
}

FontMeasures QtFontBackend::Measure(const FontDescription& font) const {
    const QFontMetrics metrics(MakeFont(font));
    FontMeasures measures;
    measures.WidthX = metrics.horizontalAdvance(QLatin1Char('X'));
    // As the text extent of the system measures it: the font's full height for any text.
    measures.HeightX = metrics.height();
    measures.HeightXy = metrics.height();
    measures.Ascent = metrics.ascent();
    for (char32_t code = 0; code < 256; ++code) measures.Widths[code] = CharWidth(metrics, code);
    // The upper half of the table holds the codes from 0xF000 to 0xF0FF, in Unicode's private use
    // area.
    for (char32_t code = 0; code < 256; ++code) measures.Widths[256 + code] = CharWidth(metrics, 0xF000 + code);
    return measures;
}

}  // namespace orv
