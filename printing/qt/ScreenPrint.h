#pragma once
// A terminal screen on one page of a printer: its cells at the print cells of a 3:2 area, in
// the printer's fixed-pitch font. The screen widget hands its rows over through the printer
// the program installs (TOrvScreen::SetScreenPrinter).
//
// Threads: the thread that owns the device (the GUI thread for a Qt device).
#include <memory>
#include <string>
#include <vector>

namespace orv {

class PrintDevice;

// The page maths, in device pixels: the used area keeps a 3:2 shape, and a print cell is a
// 84th of its width by a 26th of its height.
struct ScreenPrintLayout {
    int AreaWidth = 0;
    int AreaHeight = 0;
    int Column = 0;
    int Row = 0;
    static ScreenPrintLayout ForPage(int pageWidth, int pageHeight);
};

// rows: the screen's display bytes, one string a row, hidden cells already blank; bytes below
// 32 print nothing. A null device is a Qt print device on the default CUPS queue; a non-empty
// outputFile is a new PDF file instead of a queue. Raises EPrinter ("No default printer" when
// no queue would take it, kPrinterWriteError when the device fails).
void PrintScreenRows(const std::vector<std::string>& rows, const std::shared_ptr<PrintDevice>& device,
                     const std::string& outputFile);

}  // namespace orv
