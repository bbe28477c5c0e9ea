#pragma once
// A font backend with the faces a test gives: each face lists its fonts as enumerated, and
// every font measures as its description says (a scalable font as the cell it was made for,
// less the shrink a test sets). Installed for one scope.
#include <map>
#include <string>
#include <vector>

#include "emulator/qt/FontBackend.h"

namespace orv::test {

class FakeFontBackend final : public FontBackend {
public:
    FakeFontBackend() { m_previous = InstallFontBackend(this); }
    ~FakeFontBackend() override { InstallFontBackend(m_previous); }
    FakeFontBackend(const FakeFontBackend&) = delete;
    FakeFontBackend& operator=(const FakeFontBackend&) = delete;

    std::vector<FontDescription> Enumerate(const std::string& face, std::uint8_t) const override {
        const auto found = faces.find(face);
        return found == faces.end() ? std::vector<FontDescription>{} : found->second;
    }
    FontMeasures Measure(const FontDescription& font) const override {
        FontMeasures measures;
        if (font.Height < 0) {
            // A font by its point size: the measures the test gave for it.
            measures.WidthX = pointWidth;
            measures.HeightX = measures.HeightXy = pointHeight;
        } else {
            measures.WidthX = font.Width;
            measures.HeightX = measures.HeightXy = font.Height - shrink;
        }
        measures.Ascent = measures.HeightX * 4 / 5;
        measures.Widths.fill(measures.WidthX);
        return measures;
    }
    QFont MakeFont(const FontDescription&) const override { return QFont(); }

    std::map<std::string, std::vector<FontDescription>> faces;
    int pointWidth = 8;
    int pointHeight = 16;
    int shrink = 0;

private:
    FontBackend* m_previous = nullptr;
};

inline FontDescription RasterFont(const std::string& face, int width, int height, int weight) {
    FontDescription font;
    font.Face = face;
    font.Width = width;
    font.Height = height;
    font.Weight = weight;
    font.Kind = FontKind::fkRaster;
    return font;
}

inline FontDescription ScalableFont(const std::string& face) {
    FontDescription font;
    font.Face = face;
    font.Kind = FontKind::fkTrueType;
    return font;
}

}  // namespace orv::test
