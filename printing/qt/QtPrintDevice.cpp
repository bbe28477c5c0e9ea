#include "printing/qt/QtPrintDevice.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QString>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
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
// Above the 10 MB chunks in which Qt's PDF writer compresses a page.
constexpr int kPdfBufferRoom = 16 * 1024 * 1024;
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

// Qt's PDF writer compresses each page through two fresh 10 MB buffers. Left to malloc's
// defaults they are mapped, faulted in and handed back to the system page after page;
// served from the heap and kept there, they cost that once. Every device, however it was
// made, sets this once for the process.
void KeepPdfBuffers() {
    static const bool kept = [] {
        ::mallopt(M_MMAP_THRESHOLD, kPdfBufferRoom);
        ::mallopt(M_TRIM_THRESHOLD, 2 * kPdfBufferRoom);
        return true;
    }();
    (void)kept;
}

}  // namespace

struct QtPrintDevice::Font {
    PrintFont asked;
    QFont font;
    QString askedFamily;  // the face last named, and the one that draws it
    QString family;
    // Measured once a face: the glyphs of the display set and their advances in 1/64
    // pixel (0: no glyph in the face), which is how Qt sums a line's width.
    QRawFont raw;
    bool measured = false;
    int ascent = 0;
    int height = 0;
    std::array<quint32, 256> glyphs{};
    std::array<std::int64_t, 256> advances{};
};

QtPrintDevice::QtPrintDevice()
    : m_block(MakeDeviceMode("", 0, kPaperA4, 1)), m_font(std::make_unique<Font>()) {
    KeepPdfBuffers();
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
    // Printers set their font before every run: the same font keeps its measured face.
    const PrintFont& had = m_font->asked;
    const bool same = m_font->measured && had.Name == font.Name && had.Charset == font.Charset &&
                      had.Size == font.Size && had.Bold == font.Bold;
    m_font->asked = font;
    if (!HaveApplication()) return;
    if (!same) {
        QFont qfont(FamilyFor(DisplayToQString(font.Name)));
        // Sized in device pixels, so measurements hold on the page whatever the screen is;
        // sizes also come from settings records, so they are bounded.
        const double pixels = std::clamp(static_cast<double>(font.Size) * kResolution / kPointsPerInch, 1.0, 12000.0);
        qfont.setPixelSize(static_cast<int>(std::lround(pixels)));
        qfont.setBold(font.Bold);
        m_font->font = qfont;
        MeasureFace();
        m_font->measured = true;
    }
    if (m_painter && m_painter->isActive()) {
        m_painter->setFont(m_font->font);
        m_painter->setPen(ToColor(font.Color));
    }
}

void QtPrintDevice::MeasureFace() {
    Font& face = *m_font;
    const QFontMetrics metrics(face.font);
    face.ascent = metrics.ascent();
    face.height = metrics.height();
    face.raw = QRawFont::fromFont(face.font);
    face.glyphs.fill(0);
    face.advances.fill(0);
    // A bold the face lacks is made by Qt when it draws text, not in a glyph run.
    if (!face.raw.isValid() || face.asked.Bold) return;
    std::string all(256, '\0');
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<char>(c);
    const QList<quint32> glyphs = face.raw.glyphIndexesForString(ToUnicode(all));
    if (glyphs.size() != 256) return;
    const QList<QPointF> advances = face.raw.advancesForGlyphIndexes(glyphs);
    const QString unicode = ToUnicode(all);
    for (std::size_t c = 0; c < 256; ++c) {
        const auto i = static_cast<qsizetype>(c);
        // Controls and format characters (the soft hyphen) are Qt's to lay out.
        const QChar::Category category = unicode[i].category();
        if (glyphs[i] == 0 || category == QChar::Other_Control || category == QChar::Other_Format) continue;
        face.glyphs[c] = glyphs[i];
        face.advances[c] = std::llround(advances[i].x() * 64);
    }
}

TextExtent QtPrintDevice::MeasureText(std::string_view text) {
    if (!HaveApplication()) return {};
    // A fixed-pitch face needs no shaping: its line is the sum of the advances, rounded as
    // Qt rounds it. A character without its own glyph is measured by Qt.
    std::int64_t width = 0;
    for (const char c : text) {
        const std::int64_t advance = m_font->advances[static_cast<unsigned char>(c)];
        if (advance == 0) {
            const QFontMetrics metrics(m_font->font);
            return {metrics.horizontalAdvance(ToUnicode(text)), metrics.height()};
        }
        width += advance;
    }
    return {static_cast<int>(std::min<std::int64_t>((width + 32) / 64, std::numeric_limits<int>::max())), m_font->height};
}

TextExtent QtPrintDevice::Metrics() {
    if (!HaveApplication()) return {};
    const QFontMetrics metrics(m_font->font);
    return {metrics.averageCharWidth(), m_font->height};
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
    // The PDF writer, not a QPrinter: a QPrinter loads the print support plugin and asks the
    // scheduler for its default queue at every job, only to write the same PDF.
    auto printer = std::make_unique<QPdfWriter>(QString::fromStdString(file));
    printer->setResolution(kResolution);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::id(PaperSize())),
                                       Orientation() == 0 ? QPageLayout::Portrait : QPageLayout::Landscape,
                                       QMarginsF(0, 0, 0, 0)));
    printer->setTitle(QString::fromStdString(job.Title));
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
    m_painter->drawText(QPoint(x, y + m_font->ascent), ToUnicode(std::string_view(&c, 1)));
}

void QtPrintDevice::DrawRun(int x, int y, std::string_view text, int width) {
    CheckOwner();
    const int baseline = y + m_font->ascent;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const double offset = static_cast<double>(i) * width / static_cast<double>(text.size());
        const int at = x + static_cast<int>(std::nearbyint(offset));
        const quint32 glyph = m_font->glyphs[static_cast<unsigned char>(text[i])];
        if (glyph == 0) {
            m_painter->drawText(QPoint(at, baseline), ToUnicode(text.substr(i, 1)));
            continue;
        }
        glyphs.push_back(glyph);
        positions.push_back(QPointF(at, baseline));
    }
    if (glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(m_font->raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    m_painter->drawGlyphRun(QPointF(0, 0), run);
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
