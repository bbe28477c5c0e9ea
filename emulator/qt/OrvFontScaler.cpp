#include "emulator/qt/OrvFontScaler.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "emulator/style/ScreenProps.h"

namespace orv {
namespace {

constexpr int kScalablePoints[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kBoldWeight = 700;

int MulDivRounded(int value, int numerator, int denominator) {
    if (denominator == 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

FontDescription DescriptionOf(const ScreenFont& font, int pixelsPerInch) {
    FontDescription description;
    description.Face = font.Name;
    description.Height = -MulDivRounded(font.Size, pixelsPerInch, 72);
    description.Weight = font.Style.Has(FontStyle::Bold) ? kBoldWeight : 400;
    description.Charset = font.Charset;
    return description;
}

}  // namespace

FontDescription TOrvFontScaler::DescribeScreenFont(const ScreenFont& font) {
    return DescriptionOf(font, CurrentFontBackend().PixelsPerInch());
}

TOrvFontScaler::TOrvFontScaler(FontScalerScreen* screen, FontScalerOwner* owner) : m_screen(screen), m_owner(owner) {}

TScreenProps* TOrvFontScaler::Props() const {
    if (m_props != nullptr) return m_props;
    return m_screen != nullptr ? &m_screen->ScreenProps() : nullptr;
}

void TOrvFontScaler::SetBold(bool allowed) {
    if (m_props == nullptr && m_owner != nullptr) m_owner->SetBoldAllowed(allowed);
}

void TOrvFontScaler::SetFont(const FontDescription& font) {
    m_font = font;
    Remeasure();
}

bool TOrvFontScaler::SetClientSize(int height, int width) {
    m_areaHeight = height;
    m_areaWidth = width;
    if (m_suspended) return true;
    return Fit(m_rows > 0 ? height / m_rows : 1, m_cols > 0 ? width / m_cols : 1);
}

void TOrvFontScaler::SetRows(int n) {
    if (n == m_rows) return;
    m_rows = n;
    SetClientSize(m_areaHeight, m_areaWidth);
}

void TOrvFontScaler::SetCols(int n) {
    if (n == m_cols) return;
    m_cols = n;
    SetClientSize(m_areaHeight, m_areaWidth);
}

void TOrvFontScaler::ReadSizes() {
    if (m_suspended) return;
    m_sizeList.clear();
    const TScreenProps* props = Props();
    if (props == nullptr) return;
    const FontBackend& backend = CurrentFontBackend();
    std::string face = m_symbolMode ? kSymbolFace : props->Font().Name;
    auto fonts = backend.Enumerate(face, m_charset);
    if (fonts.empty() && m_symbolMode && m_screen != nullptr) fonts = backend.Enumerate(m_screen->ScreenFace(), m_charset);
    // The built-in styles name a face this system may lack; drawn unfitted at its point size
    // it would leave the glyphs small in wide cells, so it is fitted as the fallback face.
    if (fonts.empty()) fonts = backend.Enumerate(std::string(TScreenProps::FallbackFace), m_charset);
    for (const FontDescription& font : fonts) {
        if (font.Italic || font.Underline || font.StrikeOut) continue;
        if (font.Kind == FontKind::fkTrueType || font.Kind == FontKind::fkUnknown) {
            for (const int points : kScalablePoints) {
                FontDescription size = font;
                size.Width = 0;
                size.Height = MulDivRounded(points, backend.PixelsPerInch(), 72);
                m_sizeList.push_back(size);
            }
            break;
        }
        m_sizeList.push_back(font);
    }
    std::ranges::stable_sort(m_sizeList, {}, [](const FontDescription& f) { return std::tie(f.Width, f.Height, f.Weight); });
}

void TOrvFontScaler::Measure() {
    m_cellWidth = m_measures.WidthX + m_charSpacing;
    m_cellHeight = m_rowSpacing + m_measures.HeightX;
    m_rowHeight = std::max(m_rowHeight, m_cellHeight);
    m_colWidth = std::max(m_colWidth, m_cellWidth);
}

void TOrvFontScaler::Attach(FontScalerScreen* screen) {
    m_screen = screen;
    if (m_font.Face.empty() && Props() != nullptr) m_font = DescriptionOf(Props()->Font(), CurrentFontBackend().PixelsPerInch());
    ReadSizes();
    Remeasure();
    Measure();
}

std::optional<FontDescription> TOrvFontScaler::Search() {
    SetBold(false);
    ReadSizes();
    const int maxWidth = m_cellWidth - m_charSpacing;
    const int maxHeight = m_cellHeight - m_rowSpacing;
    std::optional<FontDescription> chosen;
    std::optional<FontDescription> lastMade;
    bool onlyScalable = true;
    for (auto entry = m_sizeList.rbegin(); entry != m_sizeList.rend(); ++entry) {
        if (entry->Width == 0) {
            if (chosen) continue;
            SetBold(true);
            FontDescription made = *entry;
            made.Width = maxWidth;
            made.Height = maxHeight;
            made.Charset = m_charset;
            if (entry->Height > m_cellHeight) {
                lastMade = made;
                continue;
            }
            if (entry->Height != 0) made.Height = entry->Height;
            return made;
        }
        onlyScalable = false;
        if (entry->Width > maxWidth || entry->Height > maxHeight) continue;
        if (entry->Weight >= kBoldWeight) SetBold(true);
        const bool sameCell = chosen && chosen->Width == entry->Width && chosen->Height == entry->Height;
        if (!chosen || (sameCell && entry->Weight < chosen->Weight)) chosen = *entry;
    }
    if (!chosen && onlyScalable) return lastMade;
    return chosen;
}

bool TOrvFontScaler::Fit(int cellHeight, int cellWidth) {
    m_cellWidth = static_cast<int>(std::lround(cellWidth * m_scale / 100.0));
    m_cellHeight = static_cast<int>(std::lround(cellHeight * m_scale / 100.0));
    m_colWidth = cellWidth;
    m_rowHeight = cellHeight;
    TScreenProps* props = Props();
    if (props == nullptr) return true;
    if (m_owner != nullptr) m_owner->SyncColor();
    if (m_font.Face.empty()) m_font = DescriptionOf(props->Font(), CurrentFontBackend().PixelsPerInch());
    std::optional<FontDescription> chosen;
    if (props->FontAutoSize()) chosen = Search();
    if (!chosen) {
        Remeasure();
        m_cellHeight = m_rowSpacing + m_measures.HeightX;
        m_cellWidth = m_charSpacing + m_measures.WidthX;
        m_rowHeight = std::max(m_rowHeight, m_cellHeight);
        m_colWidth = std::max(m_colWidth, m_cellWidth);
        return false;
    }
    chosen->Italic = false;
    chosen->Antialiased = m_antialias;
    if (m_screen == nullptr || m_screen->IsLive()) m_font = *chosen;
    Remeasure();
    m_cellHeight = m_rowSpacing + m_measures.HeightXy;
    if (m_fixedDisplaySize || m_rowHeight < m_cellHeight) m_rowHeight = m_cellHeight;
    if (m_fixedDisplaySize || m_colWidth < m_cellWidth) m_colWidth = m_cellWidth;
    return true;
}

}  // namespace orv
