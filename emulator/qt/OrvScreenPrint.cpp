// The screen's cells handed to the installed screen printer, under the busy cursor.
#include <QApplication>

#include <stdexcept>
#include <utility>

#include "emulator/qt/OrvScreen.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

namespace orv {

namespace {

// The busy cursor for as long as the print runs, however it ends.
class BusyCursor final {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

InstalledForm<TOrvScreen::ScreenPrinter>& ThePrinter() {
    static NeverDestroyed<InstalledForm<TOrvScreen::ScreenPrinter>> printer;
    return printer.Get();
}

}  // namespace

void TOrvScreen::SetScreenPrinter(ScreenPrinter printer) { ThePrinter().Set(std::move(printer)); }

bool TOrvScreen::ScreenPrinterInstalled() { return static_cast<bool>(ThePrinter().Get()); }

std::vector<std::string> TOrvScreen::PrintRows() {
    std::vector<std::string> rows(static_cast<std::size_t>(std::max(m_grid.Rows(), 0)));
    for (int row = 0; row < m_grid.Rows(); ++row) {
        std::string& text = rows[static_cast<std::size_t>(row)];
        for (int col = 0; col < m_grid.Cols(); ++col) {
            const std::uint8_t byte = m_grid.GetCharAt(col, row);
            const TOrvField* field = m_grid.GetFieldAt(col, row);
            const bool shown = byte <= 31 || field == nullptr || field->GetVisible();
            text.push_back(static_cast<char>(shown ? byte : ' '));
        }
    }
    return rows;
}

void TOrvScreen::PrintScreen() {
    const ScreenPrinter printer = ThePrinter().Get();
    if (!printer) throw std::runtime_error("No screen printer is installed");
    BusyCursor busy;
    printer(PrintRows(), m_printTarget.Device, m_printTarget.OutputFile);
}

}  // namespace orv
