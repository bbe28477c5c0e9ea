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

#include "emulator/style/NamedStyles.h"
#include "engine/profiles/OrvProfiles.h"
#include "emulator/ScreenGrid.h"
#include "emulator/style/ScreenProps.h"
#include "emulator/qt/OrvFontScaler.h"

class QMouseEvent;

namespace orv {

class PrintDevice;
class TOrvComApi;
class TOrvHotSpotField;
class TOrvPanel;

// What a double click on the screen does.
enum class TxDblClkAction : std::uint8_t { caNone = 0, caSendAid = 1, caSelectField = 2 };

// Where PrintScreen prints.
struct ScreenPrintTarget {
    // Null: a Qt print device made for each print, on the default CUPS queue.
    std::shared_ptr<PrintDevice> Device;
    // Not empty: the page is written into this new PDF file instead of a queue.
    std::string OutputFile;
};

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
    virtual void UpdateScreen();
    void LoadFields(const THostFields* fields);
    // The Windows code page of the cell bytes (the session's display page); 1252 at first.
    void SetDisplayCodePage(int page);
    int DisplayCodePage() const { return m_displayPage; }

    // ---- Style ----
    TScreenStyle ScreenStyle() const { return m_screenStyle; }
    void SetScreenStyle(TScreenStyle style);
    std::string StyleName() const;
    // A name set before Loaded is the one the screen keeps: loading then links the store
    // without reading the store's last used style over it.
    void SetStyleName(const std::string& name);
    void LoadStyle(const std::string& name);
    void SaveStyle(const std::string& name) { m_styles.SaveStyle(name); }
    void SaveStyleSnapshot() { m_props.SaveSnapshot(); }
    void ApplyFont();
    TOrvProfiles* OrvProfiles() const { return m_styles.OrvProfiles(); }
    void SetOrvProfiles(TOrvProfiles* profiles);
    // The store section of the named styles: "ScreenStyles" in an XML store.
    std::string StyleSubKey() const { return m_styles.SubKey(); }
    void SetStyleSubKey(std::string subKey) { m_styles.SetSubKey(std::move(subKey)); }
    // "Screen Properties", modal; OK lays the screen out again. True when OK closed it.
    bool ShowEditor();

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
    // Draws over the painted cells on the canvas, before the selection frame and the cursor
    // go back; every cell painting calls it.
    void SetOnAfterPaintCanvas(std::function<void(TOrvScreen&, QPainter&)> hook) { m_onAfterPaintCanvas = std::move(hook); }
    static std::uint8_t DisplayChar(std::uint8_t byte);
    // Paints at once what a rebuild left to the idle timer.
    void FlushRepaint();
    bool RepaintPending() const { return m_repaintPending; }
    // Canvas repaints so far (full or after a rebuild); what the coalescing saves shows here.
    int CanvasRepaints() const { return m_canvasRepaints; }
    const QImage& Canvas();
    // The hotspot button the emulator shows pressed, or null.
    void SetPressedButton(const TOrvField* field) { m_pressedButton = field; }
    // The selection frame in pixels (right and bottom are its last pixels), kept on the
    // canvas in XOR through every cell painting; null for none.
    const QRect& SelectionFrame() const { return m_selectionFrame; }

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

    // ---- Mouse, selection and clipboard ----
    // The bound session; the emulator binds one, a plain screen has none and so never shows
    // a selection.
    virtual TOrvComApi* OrvCom() const { return nullptr; }
    virtual bool CanMoveCursorWithClick() const { return m_props.MoveCursorWithClick(); }
    // A click that did not select: the emulator moves its cursor to the cell.
    virtual bool ClickCell(int /*col*/, int /*row*/) { return true; }
    bool EnableSelection() const { return m_grid.EnableSelection(); }
    void SetEnableSelection(bool on) { m_grid.SetEnableSelection(on); }
    TxDblClkAction DblClkAction() const { return m_dblClkAction; }
    void SetDblClkAction(TxDblClkAction action) { m_dblClkAction = action; }
    const std::string& DblClkAidKey() const { return m_dblClkAidKey; }
    void SetDblClkAidKey(std::string key) { m_dblClkAidKey = std::move(key); }
    bool FocusOnClick() const { return m_focusOnClick; }
    void SetFocusOnClick(bool on) { m_focusOnClick = on; }
    bool HasSelection() const { return m_grid.HasSelection(); }
    orv::CellRect SelRect() const { return m_grid.SelRect(); }
    // The field under a client point, along its row; only with selection on and no
    // selection in progress.
    void SelectFieldAt(int x, int y);
    void SelectField(const TOrvField* field) { m_grid.SelectField(field); }
    void SelectRect(const orv::CellRect& rect) { m_grid.SelectRect(rect); }
    virtual void ClearSelection() { m_grid.ClearSelection(); }
    virtual void DrawSelection() { m_grid.DrawSelection(); }
    // Clipboard text is Unicode, from the display code page's bytes.
    virtual void Copy() { m_grid.Copy(); }
    virtual void CopyAppend();
    virtual void Cut() { m_grid.Cut(); }
    virtual void DeleteSelection() { m_grid.DeleteSelection(); }
    // The hotspot field under the mouse, or null.
    const TOrvHotSpotField* HoverField() const { return m_hoverField; }
    // The standard mouse events, raised before the screen's own handling.
    using MouseHandler = std::function<void(TOrvScreen&, Qt::MouseButton, QPoint)>;
    void SetOnMouseDown(MouseHandler handler) { m_onMouseDown = std::move(handler); }
    void SetOnMouseUp(MouseHandler handler) { m_onMouseUp = std::move(handler); }
    void SetOnClick(std::function<void(TOrvScreen&)> handler) { m_onClick = std::move(handler); }
    // A left double click, before the screen's own double-click action.
    void SetOnDblClick(std::function<void(TOrvScreen&)> handler) { m_onDblClick = std::move(handler); }
    // Raised after every drawn selection, and a cleared one.
    void SetOnAreaSelected(std::function<void(TOrvScreen&)> handler) { m_onAreaSelected = std::move(handler); }
    // The field a selection covers exactly, else null; also at every rebuild.
    void SetOnFieldSelected(std::function<void(const TOrvField*)> handler) { m_onFieldSelected = std::move(handler); }

    // ---- Printing ----
    // The whole screen on one page through the installed screen printer: raises what it
    // raises (EPrinter: "No default printer" when no queue would take it, or the job's own
    // failure), or runtime_error when none is installed. The busy cursor is back in every case.
    virtual void PrintScreen();
    // The screen's rows of display bytes (hidden cells blank) on a target's device or file;
    // the program installs one (printing's PrintScreenRows). An empty printer removes it.
    using ScreenPrinter = std::function<void(const std::vector<std::string>& rows,
                                             const std::shared_ptr<PrintDevice>& device, const std::string& outputFile)>;
    static void SetScreenPrinter(ScreenPrinter printer);
    static bool ScreenPrinterInstalled();
    void SetPrintTarget(ScreenPrintTarget target) { m_printTarget = std::move(target); }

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
    // Selection needs a bound session that is connected; blinking needs IsConnectedScreen.
    bool IsConnected() const override;
    void SelectionDrawn() override;
    void FieldSelected(const TOrvField* field) override;
    void AreaSelected() override;
    void SetClipboardText(const std::string& text) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Draws on the canvas with the XOR raster operation, then asks for an update.
    void DrawXor(const std::function<void(QPainter&)>& draw);

private:
    struct GlyphCache;
    struct CellLook;

    TOrvPanel* HostPanel() const;
    TOrvFontScaler& DrawingFitter() const;
    void PaintDirty();
    void PaintRow(QPainter& painter, int row, int left, int right);
    CellLook LookOf(int col, int row) const;
    void DrawRun(QPainter& painter, int row, int first, int count, const CellLook& look, const std::uint8_t* bytes);
    void DrawDecorations(QPainter& painter, const QRect& cell, int right, const CellLook& look);
    QRect FieldFrame(const TOrvField& field) const;
    void XorFrame();
    QRect FrameOf(const orv::CellRect& cells) const;
    void Hover(CellPoint cell);
    void RepaintHoverField();
    bool PressInsideCells() const;
    std::vector<std::string> PrintRows();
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
    bool m_styleChosen = false;  // a style name was set before Loaded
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
    std::function<void(TOrvScreen&, QPainter&)> m_onAfterPaintCanvas;
    const TOrvField* m_pressedButton = nullptr;
    QRect m_selectionFrame;
    bool m_frameOnCanvas = false;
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

    bool m_buttonHeld = false;
    bool m_clickPending = false;
    bool m_dblClickGuard = false;
    QPoint m_pressPoint;  // the client point of the last left press
    const TOrvHotSpotField* m_hoverField = nullptr;
    int m_hoverUpdateCount = 0;  // the rebuild the hover field belongs to
    TxDblClkAction m_dblClkAction = TxDblClkAction::caSelectField;
    std::string m_dblClkAidKey;
    bool m_focusOnClick = true;
    MouseHandler m_onMouseDown;
    MouseHandler m_onMouseUp;
    std::function<void(TOrvScreen&)> m_onClick;
    std::function<void(TOrvScreen&)> m_onDblClick;
    std::function<void(TOrvScreen&)> m_onAreaSelected;
    std::function<void(const TOrvField*)> m_onFieldSelected;
    ScreenPrintTarget m_printTarget;

    // Last: the grid calls its hooks while it is made, and they reach every member above.
    ScreenGrid m_grid;
    NamedStyles m_styles;
};

}  // namespace orv
