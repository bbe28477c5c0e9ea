#pragma once
// The print device drawn with Qt: QPainter on a QPdfWriter writing PDF, either into the job's
// output file or into a spool file that goes to a CUPS queue when the job ends. Raw jobs
// (PostScript mode) bypass Qt and reach the queue unchanged. Text bytes are in the display
// set of the font's character set and become Unicode only here.
//
// The page is the printable area: the paper less a border printers do not reach, so that
// zero margins put text at the area's corner and never at the paper's edge. A face that is
// not installed as a fixed-pitch face prints in another fixed-pitch one (FixedPitchFace.h),
// and the process log says which.
//
// Threads: needs a QGuiApplication (the offscreen platform serves headless programs);
// without one a job does not start. A job is drawn by the thread that began it: calls from
// another thread fail. Callers hold Lock() as for every device.
#include <QString>

#include <memory>
#include <optional>
#include <thread>

#include "printing/PrintDevice.h"

class QPainter;
class QPdfWriter;

namespace orv {

class CupsRawJob;

class QtPrintDevice final : public PrintDevice {
public:
    static constexpr int kResolution = 300;  // pixels per inch of every page, printer or PDF
    // A quarter inch each side: what common printers leave unprinted.
    static constexpr int kUnprintableBorder = kResolution / 4;

    // Selects the scheduler's default queue; none when the scheduler names no default.
    QtPrintDevice();
    ~QtPrintDevice() override;

    std::vector<std::string> Printers() override;
    std::string SelectedPrinter() override;
    bool SelectPrinter(const std::string& name) override;
    std::vector<std::uint8_t> DeviceMode() override;
    void SetDeviceMode(std::span<const std::uint8_t> block) override;
    int Orientation() override;
    void SetOrientation(int orientation) override;
    int PageWidth() override;
    int PageHeight() override;
    int DpiX() override { return kResolution; }
    int DpiY() override { return kResolution; }
    void SetFont(const PrintFont& font) override;
    TextExtent MeasureText(std::string_view text) override;
    TextExtent Metrics() override;
    void BeginJob(const PrintJob& job) override;
    void NewPage() override;
    void EndJob() override;
    void AbortJob() override;
    bool Printing() override;
    void DrawChar(int x, int y, std::uint8_t ch) override;
    // One glyph run on the cells; a character the face has no glyph for is drawn alone, in
    // the face Qt falls back to.
    void DrawRun(int x, int y, std::string_view text, int width) override;
    bool SupportsPostScript() override;
    bool WriteRaw(std::span<const std::uint8_t> bytes) override;

private:
    struct Font;
    QString FamilyFor(const QString& asked);
    void MeasureFace();
    void CheckOwner() const;
    int PaperSize();
    void EndRawJob();
    void ClearJob();

    std::string m_selected;
    std::vector<std::uint8_t> m_block;
    std::unique_ptr<Font> m_font;
    std::unique_ptr<QPdfWriter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::thread::id m_owner;
    std::string m_outputFile;
    std::string m_spoolFile;  // the drawn job on its way to the queue; removed when it ends
    std::string m_title;
    std::unique_ptr<CupsRawJob> m_rawJob;
};

// The family that prints a face named asked. Host print lines up in columns: a face whose
// stand-in is proportional would scatter the letters, so another fixed-pitch face prints then.
QString PrintFamily(const QString& asked);

// Makes Qt print devices the ones every TOrvPrinter gets from now on.
void InstallQtPrintDevices();

}  // namespace orv
