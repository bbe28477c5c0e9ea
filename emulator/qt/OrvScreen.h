#pragma once
// The terminal screen control: a widget over the screen grid that paints the cells in the
// style's colours with a fitted font, with frames, ruler and blinking.
//
// Canvas: the widget owns an image of its client size. Painting draws into it at once (the
// XOR-drawn ruler and selection frame toggle the pixels there) and asks an update of the
// rectangle; paintEvent only copies the image. A rebuild's repaint waits for a 10 ms idle
// timer, at most 40 ms, so a burst of screens costs one repaint; painting cells, XOR drawing
// and grabbing flush it first.
//
// Cells are painted by runs: the cells of a row with equal colours, style, flags and field are
// one background fill and one glyph run, each character centred in its cell.
//
// Setup: construct, set properties, then call Loaded() once (the end of setup); fitting and
// painting start there. Threads: the GUI thread only (asserted).
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRawFont>

#include "emulator/NamedStyles.h"
#include "engine/profiles/OrvProfiles.h"
#include "emulator/ScreenGrid.h"
#include "emulator/ScreenProps.h"
#include "emulator/qt/OrvFontScaler.h"

namespace orv {

class TOrvPanel;

// Painting and fitting run on the GUI thread only; checked in debug builds.
void AssertGuiThread();

class TOrvScreen : public QWidget, public ScreenGridHooks, public FontScalerScreen, public FontScalerOwner {
public:
    static constexpr int kBlinkMs = 600;
    static constexpr int kRepaintIdleMs = 10;
    static constexpr int kRepaintMaxMs = 40;

    explicit TOrvScreen(QWidget* parent = nullptr);
    ~TOrvScreen() override;

    // The end of setup: applies the stored style name, lays out, takes the style's snapshot
    // and lets a hosting panel adopt the control.
    void Loaded();
    bool IsLoaded() const { return m_loaded; }

    ScreenGrid& Grid() { return m_grid; }
    const ScreenGrid& Grid() const { return m_grid; }
    TScreenProps& ScreenProps() override { return m_props; }
    const TScreenProps& ScreenProps() const { return m_props; }

    // ---- Grid ----
    void UpdateScreen();
    void LoadFields(const THostFields* fields);
    // The Windows code page of the cell bytes (the session's display page); 1252 at first.
    void SetDisplayCodePage(int page);
    int DisplayCodePage() const { return m_displayPage; }

    // ---- Style ----
    TScreenStyle ScreenStyle() const { return m_screenStyle; }
    void SetScreenStyle(TScreenStyle style);
    std::string StyleName() const;
    void SetStyleName(const std::string& name);
    void LoadStyle(const std::string& name);
    void SaveStyle(const std::string& name) { m_styles.SaveStyle(name); }
    void SaveStyleSnapshot() { m_props.SaveSnapshot(); }
    void ApplyFont();
    TOrvProfiles* OrvProfiles() const { return m_styles.OrvProfiles(); }
    void SetOrvProfiles(TOrvProfiles* profiles);

    // ---- Layout ----
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int pixels);
    int TopMargin() const { return m_topMargin; }
    void SetTopMargin(int pixels);
    bool CenterDisplay() const { return m_centerDisplay; }
    void SetCenterDisplay(bool on);
    bool FixedDisplaySize() const override { return m_fixedDisplaySize; }
    void SetFixedDisplaySize(bool on);
    bool Layout(int width, int height);
    int LayoutWidth() const;
    int LayoutHeight() const;
    int ColWidth() const;
    int RowHeight() const;
    void RefitFonts();
    void CreateSymbolFont();
    int OriginX() const;
    int OriginY() const;
    // The pixel rectangle of a cell counted from the viewport's top left cell; right and
    // bottom are the next cell's left and top.
    QRect CellRect(int col, int row) const;
    CellPoint PixelToCell(int x, int y) const;
    TOrvFontScaler& ScreenFitter() { return *m_fitter; }
    TOrvFontScaler& SymbolFitter() { return *m_symbolFitter; }

    // ---- Painting ----
    void Paint();
    void PaintCells(bool noFrame) override;
    void RepaintRange(int row, int col, int lastCol);
    bool PaintSuspended() const { return m_paintSuspended; }
    void SetPaintSuspended(bool on);
    bool InPaint() const { return m_inPaint; }
    bool BoldAllowed() const;
    void SetBoldAllowed(bool allowed) override { m_boldAllowed = allowed; }
    bool AutoHideUnderline() const { return m_autoHideUnderline; }
    void SetAutoHideUnderline(bool on) { m_autoHideUnderline = on; }
    void SetOnAfterPaint(std::function<void(TOrvScreen&)> hook) { m_onAfterPaint = std::move(hook); }
    static std::uint8_t DisplayChar(std::uint8_t byte);
    // Paints at once what a rebuild left to the idle timer.
    void FlushRepaint();
    bool RepaintPending() const { return m_repaintPending; }
    // Canvas repaints so far (full or after a rebuild); what the coalescing saves shows here.
    int CanvasRepaints() const { return m_canvasRepaints; }
    const QImage& Canvas();
    // The hotspot button the emulator shows pressed, or null.
    void SetPressedButton(const TOrvField* field) { m_pressedButton = field; }
    // The selection frame in pixels, drawn with XOR after every cell painting; empty for none.
    void SetSelectionFrame(const QRect& frame) { m_selectionFrame = frame; }

    // ---- Blinking ----
    bool EnableBlinking() const { return m_props.EnableBlinking(); }
    void SetEnableBlinking(bool on);
    void UpdateBlinkTimer() override;
    void Blink();
    bool HasBlinkTimer() const { return m_blinkTimer != nullptr; }
    bool BlinkPhase() const { return m_blinkPhase; }

    // ---- Ruler ----
    TOrvRulerType RulerType() const { return m_rulerType; }
    void SetRulerType(TOrvRulerType type);
    void SetRulerPos(CellPoint cell) { m_rulerPos = cell; }
    void ShowRuler(bool eraseFirst);
    void HideRuler();

    // ---- Trace viewers ----
    void MarkFields();

    // Hooks the emulator fills.
    virtual bool IsConnectedScreen() const { return false; }
    virtual void BeginCellPaint() {}
    virtual void EndCellPaint() {}
    virtual void ShowCursor() {}
    virtual void HideCursor() {}
    virtual void UpdateCaret() {}

    // FontScalerScreen
    bool IsLive() const override { return m_loaded; }
    std::string ScreenFace() const override { return m_props.Font().Name; }

protected:
    // ScreenGridHooks
    void Repaint() override;
    void SizeChanged() override;
    bool IsConnected() const override { return IsConnectedScreen(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct GlyphCache;
    struct CellLook;

    TOrvPanel* HostPanel() const;
    TOrvFontScaler& DrawingFitter() const;
    void PaintDirty(bool noFrame);
    void PaintRow(QPainter& painter, int row, int left, int right);
    CellLook LookOf(int col, int row) const;
    void DrawRun(QPainter& painter, int row, int first, int count, const CellLook& look, const std::uint8_t* bytes);
    void DrawDecorations(QPainter& painter, const QRect& cell, int right, const CellLook& look);
    QRect FieldFrame(const TOrvField& field) const;
    void DrawXor(const std::function<void(QPainter&)>& draw);
    void DrawRulerLines();
    void EnsureCanvas();
    GlyphCache& Glyphs(bool bold);
    void StartDeferredRepaint();
    void CancelDeferredRepaint();
    void MarkViewportDirty();

    TScreenProps m_props;
    std::unique_ptr<TOrvFontScaler> m_fitter;
    std::unique_ptr<TOrvFontScaler> m_symbolFitter;
    TScreenStyle m_screenStyle = TScreenStyle::spStandard;
    bool m_loaded = false;
    bool m_destroying = false;
    int m_leftMargin = 0;
    int m_topMargin = 4;
    bool m_centerDisplay = true;
    bool m_fixedDisplaySize = false;
    mutable int m_colWidth = 0;
    mutable int m_rowHeight = 0;
    int m_displayPage = 1252;

    QImage m_canvas;
    bool m_paintSuspended = false;
    bool m_inPaint = false;
    bool m_boldAllowed = false;
    bool m_autoHideUnderline = false;
    std::function<void(TOrvScreen&)> m_onAfterPaint;
    const TOrvField* m_pressedButton = nullptr;
    QRect m_selectionFrame;
    std::unique_ptr<GlyphCache> m_glyphs[2];

    bool m_deferPaint = false;
    bool m_repaintPending = false;
    int m_canvasRepaints = 0;
    QTimer m_idleTimer;
    QTimer m_maxTimer;

    std::unique_ptr<QTimer> m_blinkTimer;
    bool m_blinkPhase = false;

    TOrvRulerType m_rulerType = TOrvRulerType::rtNone;
    CellPoint m_rulerPos;
    CellPoint m_drawnRuler{-1, -1};

    std::vector<QPointer<QWidget>> m_outlines;

    // Last: the grid calls its hooks while it is made, and they reach every member above.
    ScreenGrid m_grid;
    NamedStyles m_styles;
};

}  // namespace orv
