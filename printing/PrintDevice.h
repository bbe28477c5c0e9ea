#pragma once
// What page output needs of a printer: the installed queues and the selected one, its
// settings block, page size and resolution, a font with text measurement, characters drawn
// at device-pixel positions, titled jobs with pages, and raw bytes for PostScript queues.
// Text is bytes of the display set of the font's character set; a device converts them
// where its drawing layer needs another form.
//
// Threads: a device has no thread of its own. Callers take Lock() around every call, so a
// device shared by several printers never has two threads inside it; the lock is
// re-entrant. A device that draws through a thread-bound painter may refuse jobs driven
// from another thread than the one that began them.
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

struct PrintFont {
    std::string Name = "Courier New";
    int Charset = 0;         // 0 is the Western set; others name their code page's set
    std::uint32_t Color = 0; // $00BBGGRR
    int Size = 8;            // points
    bool Bold = false;       // not in the settings record: only the LPD banner page sets it
};

struct TextExtent {
    int Width = 0;
    int Height = 0;
};

struct PrintJob {
    std::string Title;
    bool Raw = false;        // bytes as sent (PostScript mode) instead of drawn pages
    std::string OutputFile;  // not empty: into this new file instead of the printer
};

// A device's own failure (queue gone, file not writable, no painter); TOrvPrinter turns it
// into its own exception and text.
class PrintDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program lacks what the device needs to print at all; its text reaches the caller.
class PrintDeviceSetupError : public PrintDeviceError {
public:
    using PrintDeviceError::PrintDeviceError;
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    std::recursive_mutex& Lock() { return m_lock; }

    // Installed queue names, and the selected one ("" when none is installed).
    virtual std::vector<std::string> Printers() = 0;
    virtual std::string SelectedPrinter() = 0;
    // name is exactly one of Printers(); false when it is not.
    virtual bool SelectPrinter(const std::string& name) = 0;

    // The selected queue's settings block (empty when none is installed). A block set here
    // comes back byte for byte until a setting in it changes.
    virtual std::vector<std::uint8_t> DeviceMode() = 0;
    virtual void SetDeviceMode(std::span<const std::uint8_t> block) = 0;
    // 0 portrait, 1 landscape.
    virtual int Orientation() = 0;
    virtual void SetOrientation(int orientation) = 0;

    // Printable page in device pixels, for the current orientation, and pixels per inch.
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int DpiX() = 0;
    virtual int DpiY() = 0;

    virtual void SetFont(const PrintFont& font) = 0;
    virtual TextExtent MeasureText(std::string_view text) = 0;
    // Line height and average character width of the font.
    virtual TextExtent Metrics() = 0;

    // A job at a time; EndJob reports a job the printer did not take as PrintDeviceError.
    virtual void BeginJob(const PrintJob& job) = 0;
    virtual void NewPage() = 0;
    virtual void EndJob() = 0;
    virtual void AbortJob() = 0;
    virtual bool Printing() = 0;
    // y is the top of the character cell. Only inside a job that is not raw.
    virtual void DrawChar(int x, int y, std::uint8_t ch) = 0;
    // A run of characters in cells across width pixels: character i at x + round(i × width /
    // size), blanks left out. Devices that draw a run at once override it.
    virtual void DrawRun(int x, int y, std::string_view text, int width) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            const double offset = static_cast<double>(i) * width / static_cast<double>(text.size());
            DrawChar(x + static_cast<int>(std::nearbyint(offset)), y, static_cast<std::uint8_t>(text[i]));
        }
    }

    // Whether the selected queue takes PostScript as it is.
    virtual bool SupportsPostScript() = 0;
    // Only inside a raw job; false when the bytes were not taken.
    virtual bool WriteRaw(std::span<const std::uint8_t> bytes) = 0;

    // The job title callers give before a document starts.
    const std::string& Title() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }

private:
    std::recursive_mutex m_lock;
    std::string m_title;
};

}  // namespace orv
