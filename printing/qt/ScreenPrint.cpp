/*
 * Prints rows of screen text on one page, to a printer or a file. PrintScreenRows holds the
 * device's lock for the whole job, while DrawRows places characters on the cell grid from ForPage.
 * A failure in drawing or ending aborts a job still open before the exception leaves.
 */
#include "printing/qt/ScreenPrint.h"

#include <cstdint>
#include <mutex>

#include "printing/OrvPrinter.h"
#include "printing/qt/QtPrintDevice.h"

namespace orv {

namespace {

constexpr int kPrintColumns = 84;  // 80 columns with two to spare each side
constexpr int kPrintRows = 26;     // 24 rows, a row above and one below
constexpr const char* kNoDefaultPrinter = "No default printer";
constexpr const char* kJobTitle = "Orvane screen";

const PrintFont kScreenPrintFont{"Courier New", 0, 0, 10};

void DrawRows(PrintDevice& device, const std::vector<std::string>& rows) {
    const ScreenPrintLayout layout = ScreenPrintLayout::ForPage(device.PageWidth(), device.PageHeight());
    device.SetFont(kScreenPrintFont);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t col = 0; col < rows[row].size(); ++col) {
            const auto byte = static_cast<std::uint8_t>(rows[row][col]);
            // Control bytes leave their cell blank, and later columns keep their place.
            if (byte <= 31) continue;
            device.DrawChar((static_cast<int>(col) + 2) * layout.Column, (static_cast<int>(row) + 1) * layout.Row, byte);
        }
    }
}

}  // namespace

// Fits a 3:2 area to the width, or to the height when that is too tall: 3000 by 1800 would need
// 2000, so the area becomes 2700 by 1800 with cells of 32 by 69.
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

void PrintScreenRows(const std::vector<std::string>& rows, const std::shared_ptr<PrintDevice>& target,
                     const std::string& outputFile) {
    const std::shared_ptr<PrintDevice> device = target ? target : std::make_shared<QtPrintDevice>();
    std::scoped_lock lock(device->Lock());
    // Output to a file needs no selected printer.
    if (outputFile.empty() && device->SelectedPrinter().empty()) throw EPrinter(kNoDefaultPrinter);
    StartPrintJob(*device, PrintJob{kJobTitle, false, outputFile});
    try {
        DrawRows(*device, rows);
        device->EndJob();
    } catch (const PrintDeviceError&) {
        // EndJob may already have closed the job, as QtPrintDevice does when the queue refuses it.
        if (device->Printing()) device->AbortJob();
        throw EPrinter(kPrinterWriteError);
    } catch (...) {
        if (device->Printing()) device->AbortJob();
        throw;
    }
}

}  // namespace orv
