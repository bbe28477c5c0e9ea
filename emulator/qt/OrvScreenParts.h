#pragma once
// The screen control's painting state that its two source files share.
#include <QFont>
#include <QRawFont>

#include <array>

#include "emulator/qt/OrvScreen.h"

namespace orv {

// Glyph index and advance of each display byte in one drawing font.
struct TOrvScreen::GlyphCache {
    QFont Font;
    int Page = 0;
    QRawFont Raw;
    std::array<quint32, 256> Glyph{};
    std::array<int, 256> Advance{};
    qreal Ascent = 0;
    qreal InkBelow = 0;  // the lowest ink of the page's glyphs under the baseline
};

// What one cell shows: colours, style, decorations and its field.
struct TOrvScreen::CellLook {
    CellColors Colors;
    bool Bold = false;
    bool operator==(const CellLook& other) const {
        return Colors.Flags == other.Colors.Flags && Colors.Back == other.Colors.Back && Colors.Fore == other.Colors.Fore &&
               Colors.Field == other.Colors.Field && Bold == other.Bold;
    }
};

}  // namespace orv
