// The screen on one page of a printer: the cells at the print cells of a 3:2 area, in the
// printer's fixed-pitch font.
#include <QApplication>

#include "emulator/qt/OrvScreen.h"
#include "printing/OrvPrinter.h"
#include "printing/qt/QtPrintDevice.h"

namespace orv {

namespace {

constexpr int kPrintColumns = 84;  // 80 columns with two to spare each side
constexpr int kPrintRows = 26;     // 24 rows, a row above and one below
constexpr const char* kNoDefaultPrinter = "No default printer";
constexpr const char* kJobTitle = "Orvane screen";

const PrintFont kScreenPrintFont{"Courier New", 0, 0, 10};

// The busy cursor for as long as the print runs, however it ends.
class BusyCursor final {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

ScreenPrintLayout ScreenPrintLayout::ForPage(int pageWidth, int pageHeight) {
    ScreenPrintLayout layout;
    layout.AreaWidth = pageWidth;
    layout.AreaHeight = pageWidth / 3 * 2;
    if (pageHeight < layout.AreaHeight) {
        layout.AreaWidth = pageHeight / 2 * 3;
        layout.AreaHeight = pageHeight;
    }
    layout.Column = layout.AreaWidth / kPrintColumns;
    layout.Row = layout.AreaHeight / kPrintRows;
    return layout;
}

void TOrvScreen::PrintCells(PrintDevice& device) {
    const ScreenPrintLayout layout = ScreenPrintLayout::ForPage(device.PageWidth(), device.PageHeight());
    device.SetFont(kScreenPrintFont);
    for (int row = 0; row < m_grid.Rows(); ++row) {
        for (int col = 0; col < m_grid.Cols(); ++col) {
            const std::uint8_t byte = m_grid.GetCharAt(col, row);
            if (byte <= 31) continue;
            const TOrvField* field = m_grid.GetFieldAt(col, row);
            const bool shown = field == nullptr || field->GetVisible();
            device.DrawChar((col + 2) * layout.Column, (row + 1) * layout.Row, shown ? byte : ' ');
        }
    }
}

void TOrvScreen::PrintScreen() {
    BusyCursor busy;
    const std::shared_ptr<PrintDevice> device = m_printTarget.Device ? m_printTarget.Device : std::make_shared<QtPrintDevice>();
    std::scoped_lock lock(device->Lock());
    if (m_printTarget.OutputFile.empty() && device->SelectedPrinter().empty()) throw EPrinter(kNoDefaultPrinter);
    StartPrintJob(*device, PrintJob{kJobTitle, false, m_printTarget.OutputFile});
    try {
        PrintCells(*device);
        device->EndJob();
    } catch (const PrintDeviceError&) {
        if (device->Printing()) device->AbortJob();
        throw EPrinter(kPrinterWriteError);
    } catch (...) {
        if (device->Printing()) device->AbortJob();
        throw;
    }
}

}  // namespace orv
