#pragma once
// The fitter's fonts through Qt and fontconfig. A face the database lacks still counts when
// fontconfig substitutes a fixed-pitch face for it ("Courier New" on a system without it):
// a screen font is always fixed-pitch, and any other substitute would misdraw the grid.
#include <map>
#include <tuple>

#include "emulator/qt/FontBackend.h"

namespace orv {

class QtFontBackend final : public FontBackend {
public:
    std::vector<FontDescription> Enumerate(const std::string& face, std::uint8_t charset) const override;
    FontMeasures Measure(const FontDescription& font) const override;
    QFont MakeFont(const FontDescription& font) const override;

private:
    // The pixel size whose ascent and descent fill at most cellHeight.
    int PixelSizeFor(const QFont& base, int cellHeight) const;
    // The stretch that makes "X" at most width wide.
    int StretchFor(const QFont& base, int width) const;

    // Fitting asks for the same few fonts again at every resize.
    mutable std::map<std::tuple<std::string, int, int, int, bool>, QFont> m_fonts;
};

}  // namespace orv
