#include "printing/qt/QtPrintDevice.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>

#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/qt/FixedPitchFace.h"
#include "platform/qt/ProcessApplication.h"
#include "printing/CupsSpooler.h"
#include "printing/DeviceModeBlock.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/DisplayText.h"

namespace orv {

namespace {

constexpr double kPointsPerInch = 72.0;
// The face a printer falls back to, as the layouts' default.
constexpr const char* kFallbackFace = "Courier New";

// Every character set is drawn from the Western display set until the others get their
// own tables here.
QString ToUnicode(std::string_view text) { return DisplayToQString(text); }

// Fonts and the printer list need the application's platform; without one the device
// answers as if no printer were installed and refuses jobs.
bool HaveApplication() { return QGuiApplication::instance() != nullptr; }

QColor ToColor(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

struct QtPrintDevice::Font {
    PrintFont asked;
    QFont font;
    QString askedFamily;  // the face last named, and the one that draws it
    QString family;
};

QtPrintDevice::QtPrintDevice()
    : m_block(MakeDeviceMode("", 0, kPaperA4, 1)), m_font(std::make_unique<Font>()) {
    // Only the default queue: with none, jobs go nowhere until a printer is named.
    if (const std::string queue = CupsDefaultQueue(); !queue.empty()) SelectPrinter(queue);
    SetFont(PrintFont{});
}

QtPrintDevice::~QtPrintDevice() { AbortJob(); }

bool QtPrintDevice::Printing() { return m_printer != nullptr || m_rawJob != nullptr; }

std::vector<std::string> QtPrintDevice::Printers() { return CupsQueues(); }

std::string QtPrintDevice::SelectedPrinter() { return m_selected; }

bool QtPrintDevice::SelectPrinter(const std::string& name) {
    const auto names = Printers();
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    m_selected = name;
    // From the scheduler itself: the print support plugin's queue details leak in libcups.
    const std::string media = CupsQueueDefaultMedia(name);
    const int paper = media.find("letter") != std::string::npos ? kPaperLetter
                      : media.find("legal") != std::string::npos ? kPaperLegal
                                                                  : kPaperA4;
    m_block = MakeDeviceMode(name, 0, paper, 1);
    return true;
}

std::vector<std::uint8_t> QtPrintDevice::DeviceMode() { return m_selected.empty() ? std::vector<std::uint8_t>{} : m_block; }

void QtPrintDevice::SetDeviceMode(std::span<const std::uint8_t> block) {
    if (!m_selected.empty()) m_block.assign(block.begin(), block.end());
}

int QtPrintDevice::Orientation() { return DeviceModeOrientation(m_block).value_or(0); }

void QtPrintDevice::SetOrientation(int orientation) { SetDeviceModeOrientation(m_block, orientation); }

int QtPrintDevice::PaperSize() {
    const int paper = DeviceModePaperSize(m_block).value_or(kPaperA4);
    return QPageSize::id(paper) == QPageSize::Custom ? kPaperA4 : paper;
}

int QtPrintDevice::PageWidth() {
    const QSize size = QPageSize(QPageSize::id(PaperSize())).sizePixels(kResolution);
    return (Orientation() == 0 ? size.width() : size.height()) - 2 * kUnprintableBorder;
}

int QtPrintDevice::PageHeight() {
    const QSize size = QPageSize(QPageSize::id(PaperSize())).sizePixels(kResolution);
    return (Orientation() == 0 ? size.height() : size.width()) - 2 * kUnprintableBorder;
}

QString PrintFamily(const QString& asked) { return FixedPitchFamily(asked, QString::fromLatin1(kFallbackFace)); }

// Asked for at every run of text, so decided once a name.
QString QtPrintDevice::FamilyFor(const QString& asked) {
    if (asked == m_font->askedFamily && !m_font->family.isEmpty()) return m_font->family;
    m_font->askedFamily = asked;
    m_font->family = PrintFamily(asked);
    if (m_font->family != asked && ProcessLogOn(kLogErrors)) {
        LogText(kLogErrors, "Printer font \"" + asked.toStdString() + "\" is not installed as a fixed-pitch face; \"" +
                                m_font->family.toStdString() + "\" prints instead");
    }
    return m_font->family;
}

void QtPrintDevice::SetFont(const PrintFont& font) {
    m_font->asked = font;
    if (!HaveApplication()) return;
    QFont qfont(FamilyFor(DisplayToQString(font.Name)));
    // Sized in device pixels, so measurements hold on the page whatever the screen is;
    // sizes also come from settings records, so they are bounded.
    const double pixels = std::clamp(static_cast<double>(font.Size) * kResolution / kPointsPerInch, 1.0, 12000.0);
    qfont.setPixelSize(static_cast<int>(std::lround(pixels)));
    qfont.setBold(font.Bold);
    m_font->font = qfont;
    if (m_painter && m_painter->isActive()) {
        m_painter->setFont(qfont);
        m_painter->setPen(ToColor(font.Color));
    }
}

TextExtent QtPrintDevice::MeasureText(std::string_view text) {
    if (!HaveApplication()) return {};
    const QFontMetrics metrics(m_font->font);
    return {metrics.horizontalAdvance(ToUnicode(text)), metrics.height()};
}

TextExtent QtPrintDevice::Metrics() {
    if (!HaveApplication()) return {};
    const QFontMetrics metrics(m_font->font);
    return {metrics.averageCharWidth(), metrics.height()};
}

void QtPrintDevice::BeginJob(const PrintJob& job) {
    if (Printing()) throw PrintDeviceError("a job is open");
    if (job.Raw) {
        auto raw = std::make_unique<CupsRawJob>();
        if (!raw->Begin(m_selected, job.Title)) throw PrintDeviceError("the queue did not take the job");
        m_rawJob = std::move(raw);
        return;
    }
    if (!HaveApplication()) throw PrintDeviceSetupError("Printing needs a QGuiApplication, and the program has none");
    std::string file = job.OutputFile;
    if (file.empty()) {
        std::string spool = (std::filesystem::temp_directory_path() / "orv-print-XXXXXX.pdf").string();
        const int fd = ::mkstemps(spool.data(), 4);
        if (fd < 0) throw PrintDeviceError("no spool file");
        ::close(fd);
        file = m_spoolFile = spool;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(kResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file));
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::id(PaperSize())));
    printer->setPageOrientation(Orientation() == 0 ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    printer->setDocName(QString::fromStdString(job.Title));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        ClearJob();
        throw PrintDeviceError("the page device did not open");
    }
    // Position 0,0 is the corner of the printable area, as on a printer's own page.
    painter->translate(kUnprintableBorder, kUnprintableBorder);
    m_printer = std::move(printer);
    m_painter = std::move(painter);
    m_owner = std::this_thread::get_id();
    m_outputFile = file;
    m_title = job.Title;
    SetFont(m_font->asked);
}

void QtPrintDevice::CheckOwner() const {
    if (!m_painter) throw PrintDeviceError("no job is open");
    if (std::this_thread::get_id() != m_owner) throw PrintDeviceError("a job is drawn by the thread that began it");
}

void QtPrintDevice::NewPage() {
    CheckOwner();
    if (!m_printer->newPage()) throw PrintDeviceError("no new page");
}

void QtPrintDevice::DrawChar(int x, int y, std::uint8_t ch) {
    CheckOwner();
    const char c = static_cast<char>(ch);
    const QFontMetrics metrics(m_font->font);
    m_painter->drawText(QPoint(x, y + metrics.ascent()), ToUnicode(std::string_view(&c, 1)));
}

void QtPrintDevice::EndRawJob() {
    const bool taken = m_rawJob->End();
    m_rawJob.reset();
    if (!taken) throw PrintDeviceError("the queue did not take the job");
}

void QtPrintDevice::ClearJob() {
    m_painter.reset();
    m_printer.reset();
    if (!m_spoolFile.empty()) ::unlink(m_spoolFile.c_str());
    m_spoolFile.clear();
    m_outputFile.clear();
}

void QtPrintDevice::EndJob() {
    if (m_rawJob) {
        EndRawJob();
        return;
    }
    CheckOwner();
    const bool ended = m_painter->end();
    std::error_code error;
    const bool written = ended && std::filesystem::file_size(m_outputFile, error) > 0 && !error;
    const bool taken = written && (m_spoolFile.empty() || CupsPrintFile(m_selected, m_spoolFile, m_title));
    ClearJob();
    if (!written) throw PrintDeviceError("the document was not written");
    if (!taken) throw PrintDeviceError("the queue did not take the job");
}

void QtPrintDevice::AbortJob() {
    if (m_rawJob) {
        m_rawJob->Abort();
        m_rawJob.reset();
    }
    if (!m_printer) return;
    m_printer->abort();
    if (m_painter->isActive()) m_painter->end();
    ClearJob();
}

bool QtPrintDevice::SupportsPostScript() { return !m_selected.empty() && CupsQueueTakesPostScript(m_selected); }

bool QtPrintDevice::WriteRaw(std::span<const std::uint8_t> bytes) { return m_rawJob && m_rawJob->Write(bytes); }

void InstallQtPrintDevices() {
    SetPrintDeviceFactory([] { return std::make_shared<QtPrintDevice>(); });
}

}  // namespace orv

extern "C" orv::PrintDevice* OrvQtNewPrintDevice() {
    static_assert(std::is_same_v<decltype(&OrvQtNewPrintDevice), orv::QtPrintDeviceEntry>);
    if (orv::EnsureApplication(false) == nullptr) return nullptr;
    return new orv::QtPrintDevice();
}
