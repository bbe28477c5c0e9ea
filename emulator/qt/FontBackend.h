#pragma once
// What the font fitter asks of the system's fonts: the sizes a face comes in, and the
// measures of one font. The Qt form is installed for the process by default; tests install
// a fake with the raster faces and measures they need. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>

namespace orv {

// How a face is stored; a TrueType face (or one of type 0) scales to any size.
enum class FontKind : std::uint8_t { fkUnknown, fkRaster, fkTrueType };

// A font as the fitter describes it. Height above 0 is the cell height (ascent and descent),
// below 0 the character height (the em); Width 0 keeps the face's own proportions.
struct FontDescription {
    int Height = 0;
    int Width = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::uint8_t Charset = 0;
    std::string Face;
    FontKind Kind = FontKind::fkUnknown;
    bool Antialiased = true;

    bool operator==(const FontDescription&) const = default;
};

// Character codes 0 to 255, then 0xF000 to 0xF0FF.
using CharWidthTable = std::array<int, 512>;

struct FontMeasures {
    int WidthX = 0;    // of "X"
    int HeightX = 0;   // of "X"
    int HeightXy = 0;  // of "Xy"
    int Ascent = 0;    // from the top of the text to its baseline
    CharWidthTable Widths{};
};

class FontBackend {
public:
    virtual ~FontBackend() = default;
    // The fonts of face and charset as enumerated, in the system's order; empty when the
    // system has no such face.
    virtual std::vector<FontDescription> Enumerate(const std::string& face, std::uint8_t charset) const = 0;
    virtual FontMeasures Measure(const FontDescription& font) const = 0;
    // The font to draw with; its measures are Measure's.
    virtual QFont MakeFont(const FontDescription& font) const = 0;
    // The fitter's pixels per inch.
    virtual int PixelsPerInch() const { return 96; }
};

// The backend in use: the installed one, else the Qt form.
FontBackend& CurrentFontBackend();
// Installs backend (null goes back to the Qt form) and answers the one it replaces. The
// backend outlives every fitter that fits while it is installed.
FontBackend* InstallFontBackend(FontBackend* backend);

}  // namespace orv
