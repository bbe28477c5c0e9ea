#pragma once
// Chooses, for a cell size, the largest font of the screen's face that fits a cell, and the
// cell width and height in pixels the screen draws with. The fonts come from the installed
// FontBackend; the fitter itself draws nothing (the screen centres each character in its
// cell with the measures kept here). Main thread only.
#include <optional>
#include <vector>

#include "emulator/style/ScreenFont.h"
#include "emulator/qt/FontBackend.h"

namespace orv {

class TScreenProps;

// The control whose BoldAllowed flag the fitting sets: the screen for its own fitters, the
// panel for the panel's.
class FontScalerOwner {
public:
    virtual void SetBoldAllowed(bool allowed) = 0;
    // A panel takes its screen's background before each fitting.
    virtual void SyncColor() {}

protected:
    ~FontScalerOwner() = default;
};

// The screen a fitter measures for.
class FontScalerScreen {
public:
    virtual TScreenProps& ScreenProps() = 0;
    virtual bool FixedDisplaySize() const = 0;
    // False while the window does not exist: fitting then creates no font.
    virtual bool IsLive() const = 0;
    // The screen's face: the symbol fitter's stand-in when the symbol face is missing.
    virtual std::string ScreenFace() const = 0;

protected:
    ~FontScalerScreen() = default;
};

class TOrvFontScaler final {
public:
    static constexpr int kDefaultRows = 24;
    static constexpr int kDefaultCols = 80;
    static constexpr const char* kSymbolFace = "Vistrel";

    // screen and owner, when given, outlive the fitter.
    TOrvFontScaler(FontScalerScreen* screen, FontScalerOwner* owner);

    // Stores the area; unless suspended, fits a cell of Height div Rows by Width div Cols
    // (a count of 0 gives a cell of 1). True when suspended.
    bool SetClientSize(int height, int width);
    void SetRows(int n);
    void SetCols(int n);
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    // True when a font was chosen (or there is nothing to fit with); false when the current
    // font was kept and the cell grew to it.
    bool Fit(int cellHeight, int cellWidth);
    void ReadSizes();
    void Measure();
    void Attach(FontScalerScreen* screen);

    const std::vector<FontDescription>& SizeList() const { return m_sizeList; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    int ColWidth() const { return m_colWidth; }
    int RowHeight() const { return m_rowHeight; }
    int CharSpacing() const { return m_charSpacing; }
    void SetCharSpacing(int pixels) { m_charSpacing = pixels; }
    int RowSpacing() const { return m_rowSpacing; }
    void SetRowSpacing(int pixels) { m_rowSpacing = pixels; }
    bool Suspended() const { return m_suspended; }
    void SetSuspended(bool on) { m_suspended = on; }
    // An explicit style; null uses the screen's, and only then is BoldAllowed touched.
    void SetProps(TScreenProps* props) { m_props = props; }
    bool FixedDisplaySize() const { return m_fixedDisplaySize; }
    void SetFixedDisplaySize(bool on) { m_fixedDisplaySize = on; }
    int Scale() const { return m_scale; }
    void SetScale(int percent) { m_scale = percent; }
    bool Antialias() const { return m_antialias; }
    void SetAntialias(bool on) { m_antialias = on; }
    bool SymbolMode() const { return m_symbolMode; }
    void SetSymbolMode(bool on) { m_symbolMode = on; }
    std::uint8_t Charset() const { return m_charset; }
    void SetCharset(std::uint8_t charset) { m_charset = charset; }
    const CharWidthTable& CharWidths() const { return m_measures.Widths; }
    FontScalerScreen* Screen() const { return m_screen; }

    // The font the fitter chose (or measures while none is chosen) and its measures.
    const FontDescription& Font() const { return m_font; }
    void SetFont(const FontDescription& font);
    const FontMeasures& Measures() const { return m_measures; }
    // The style's font as the fitter describes it, at the backend's pixels per inch.
    static FontDescription DescribeScreenFont(const ScreenFont& font);
    // Where the text of a cell at top y starts: the fitted text is centred in the row.
    int TextTop(int y) const { return y + (m_rowHeight - m_cellHeight) / 2 + 1; }

private:
    TScreenProps* Props() const;
    std::optional<FontDescription> Search();
    void SetBold(bool allowed);
    void Remeasure() { m_measures = CurrentFontBackend().Measure(m_font); }

    FontScalerScreen* m_screen;
    FontScalerOwner* m_owner;
    std::vector<FontDescription> m_sizeList;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_colWidth = 0;
    int m_rowHeight = 0;
    int m_charSpacing = 0;
    int m_rowSpacing = 0;
    int m_rows = kDefaultRows;
    int m_cols = kDefaultCols;
    int m_areaHeight = 0;
    int m_areaWidth = 0;
    bool m_suspended = false;
    TScreenProps* m_props = nullptr;
    bool m_fixedDisplaySize = false;
    int m_scale = 100;
    bool m_antialias = true;
    bool m_symbolMode = false;
    std::uint8_t m_charset = 0;
    FontDescription m_font;
    FontMeasures m_measures;
};

}  // namespace orv
