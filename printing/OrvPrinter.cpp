// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "printing/OrvPrinter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "printing/DeviceModeBlock.h"
#include "printing/LayoutLimits.h"
#include "printing/PrinterObjects.h"

namespace orv {

namespace {

constexpr int kTextMode = 0;
constexpr int kPostScriptMode = 1;
constexpr int kLandscape = 1;
constexpr int kTabCharacters = 8;
constexpr std::size_t kMaxTitleInFileName = 64;  // keeps names well under the file system's limit
// Page positions stay within this many device pixels either way: settings records come
// from outside, and a spacing or margin near the integer limits must not overflow.
constexpr std::int64_t kMaxPixels = 100'000'000;

int Pixels(std::int64_t value) { return static_cast<int>(std::clamp(value, -kMaxPixels, kMaxPixels)); }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

std::string FileNameOfTitle(const std::string& title) {
    std::string name;
    for (const char c : title.substr(0, kMaxTitleInFileName)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name.push_back(plain ? c : '_');
    }
    if (name.empty() || name.front() == '.') name.insert(0, "job");
    return name;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

TOrvPrinter::TOrvPrinter() : m_device(SharedPrintDevice()) {
    Guard guard(m_device->Lock());
    try {
        m_device->SetFont(m_font);
    } catch (const std::exception&) {
    }
    RecalcCharSize();
}

TOrvPrinter::~TOrvPrinter() {
    try {
        EndDoc();
    } catch (const std::exception&) {
    }
}

namespace {

int ToDevice(double cm, int dpi) {
    const double pixels = std::nearbyint(cm / 2.54 * dpi);
    if (!(pixels > -static_cast<double>(kMaxPixels) && pixels < static_cast<double>(kMaxPixels))) return 0;
    return static_cast<int>(pixels);
}

double Margin(double cm) { return std::isfinite(cm) && cm > 0 ? cm : 0.0; }

}  // namespace

int TOrvPrinter::ToDeviceX(double cm) { return ToDevice(cm, m_device->DpiX()); }
int TOrvPrinter::ToDeviceY(double cm) { return ToDevice(cm, m_device->DpiY()); }

bool TOrvPrinter::PrinterInstalled() { return !m_device->SelectedPrinter().empty(); }

// Print to file needs no queue: the device's own default page stands in.
bool TOrvPrinter::HasPage() { return PrinterInstalled() || !m_outputFolder.empty(); }

void TOrvPrinter::SetOutputFolder(std::string folder) {
    m_outputFolder = std::move(folder);
    RecalcCharSize();
}

void TOrvPrinter::CheckNotPrinting() {
    if (m_docOpen || m_device->Printing()) throw EPrinter(kPrinterAlreadyPrinting);
}

void TOrvPrinter::RecalcCharSize() {
    Guard guard(m_device->Lock());
    try {
        if (!HasPage()) return;
        m_device->SetFont(m_font);
        const TextExtent w = m_device->MeasureText("W");
        m_charHeight = w.Height;
        m_charWidth = w.Width;
        RecalcLimits();
    } catch (const std::exception&) {
    }
}

void TOrvPrinter::RecalcLimits() {
    Guard guard(m_device->Lock());
    try {
        if (!HasPage()) return;
        const std::int64_t lineStep = std::int64_t{m_charHeight} + m_lineSpacing;
        if (lineStep != 0) {
            const std::int64_t room =
                std::int64_t{m_device->PageHeight()} - ToDeviceY(m_marginTop) - ToDeviceY(m_marginBottom);
            const int lines = Pixels(room / lineStep + 2);
            if (lines != m_maxLines) m_lines = lines;
            m_maxLines = lines;
        }
        if (m_charWidth != 0) {
            const std::int64_t room =
                std::int64_t{m_device->PageWidth()} - ToDeviceX(m_marginLeft) - ToDeviceX(m_marginRight);
            const int columns = Pixels(room / m_charWidth - 1);
            if (columns != m_maxColumns) m_columns = columns;
            m_maxColumns = columns;
        }
    } catch (const std::exception&) {
    }
}

std::pair<std::string, int> TOrvPrinter::NewOutputFile(const char* extension) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FileNameOfTitle(m_device->Title()) + "-" + TimeStamp() + "-";
    for (;;) {
        const auto path = (std::filesystem::path(m_outputFolder) / (stem + std::to_string(++counter) + extension)).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return {path, fd};
        if (errno != EEXIST && errno != EINTR) throw EPrinter(kPrinterWriteError);
    }
}

void StartPrintJob(PrintDevice& device, const PrintJob& job) {
    try {
        device.BeginJob(job);
    } catch (const PrintDeviceSetupError& e) {
        throw EPrinter(e.what());
    } catch (const PrintDeviceError&) {
        throw EPrinter(kPrinterWriteError);
    }
}

void TOrvPrinter::TakeOutputFile(const std::string& path) {
    m_fileBeforeDoc = std::exchange(m_lastOutputFile, path);
    m_docFile = path;
}

void TOrvPrinter::BeginDoc() {
    Guard guard(m_device->Lock());
    CheckNotPrinting();
    m_docFile.clear();
    if (m_mode == kPostScriptMode) {
        if (!m_outputFolder.empty()) {
            auto [path, fd] = NewOutputFile(".ps");
            m_rawFile = fd;
            m_rawFileFailed = false;
            TakeOutputFile(path);
            m_docOpen = true;
            return;
        }
        if (!PrinterInstalled()) throw EPrinter(kPrinterNotValid);
        StartPrintJob(*m_device, {m_device->Title(), true, {}});
        m_docOpen = true;
        return;
    }
    m_line = 1;
    m_pageHasText = false;
    OpenPage();
}

void TOrvPrinter::OpenPage() {
    std::string file;
    if (!m_outputFolder.empty()) {
        auto [path, fd] = NewOutputFile(".pdf");
        ::close(fd);  // the name is ours now; the device writes the document into it
        file = path;
    } else if (!PrinterInstalled()) {
        throw EPrinter(kPrinterNotValid);
    }
    StartPrintJob(*m_device, {m_device->Title(), false, file});
    m_docOpen = true;
    if (!file.empty()) TakeOutputFile(file);
    try {
        m_x = ToDeviceX(m_marginLeft);
        m_y = ToDeviceY(m_marginTop);
        m_rightLimit = m_device->PageWidth() - ToDeviceX(m_marginRight);
        m_bottomLimit = m_device->PageHeight() - ToDeviceY(m_marginBottom);
        m_device->SetFont(m_font);
        // Blanks all have one width; a count from a settings record is not built as text.
        const std::int64_t blanks = std::int64_t{m_device->MeasureText(" ").Width} * std::max(m_columns, 0);
        const std::int64_t text = std::int64_t{ToDeviceX(m_marginLeft)} + blanks;
        if (text < m_rightLimit) m_rightLimit = static_cast<int>(text);
        m_lineHeight = 0;
    } catch (const std::exception&) {
        m_docOpen = false;
        m_device->AbortJob();
        throw EPrinter(kPrinterWriteError);
    }
}

void TOrvPrinter::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (m_mode == kPostScriptMode) {
        WritePostScript(bytes);
        return;
    }
    WriteText(bytes);
}

void TOrvPrinter::WriteText(std::span<const std::uint8_t> bytes) {
    Guard guard(m_device->Lock());
    try {
        if (!m_docOpen || m_rawFile >= 0) throw PrintDeviceError("no text document open");
        LayoutText(bytes);
    } catch (const std::exception&) {
        throw EPrinter(kPrinterWriteError);
    }
}

void TOrvPrinter::LayoutText(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> run;
    const auto flush = [&] {
        if (run.empty()) return;
        PrintRun(run);
        run.clear();
    };
    for (const std::uint8_t b : bytes) {
        switch (b) {
            case 0: run.push_back(' '); break;
            case 9: flush(); Tab(); break;
            case 10:
                flush();
                if (m_pageHasText) NewLine();
                break;
            case 12: flush(); PageNewPage(); break;
            case 13: flush(); CarriageReturn(); break;
            default: run.push_back(b);
        }
    }
    flush();
}

void TOrvPrinter::Tab() {
    const int w = kTabCharacters * m_device->Metrics().Width;
    if (w <= 0) return;
    // Stops count from the page's left edge, not from the margin.
    const std::int64_t x = m_x;
    m_x = Pixels(x + w - ((x + w + 1) % w) + 1);
    if (m_x > m_rightLimit && m_pageHasText) NewLine();
}

void TOrvPrinter::CarriageReturn() { m_x = ToDeviceX(m_marginLeft); }

void TOrvPrinter::PrintRun(std::span<const std::uint8_t> run) {
    m_device->SetFont(m_font);
    while (!run.empty()) {
        const std::string_view rest = AsText(run);
        // Widths grow with length, so the longest prefix that fits is found by halving; a
        // character is at least a pixel wide, which bounds the search by the room left.
        const int room = Pixels(std::int64_t{m_rightLimit} - m_x);
        std::size_t low = 0;
        std::size_t high = std::min(rest.size(), static_cast<std::size_t>(std::max(room, 0)) + 1);
        // Most runs fit whole: one measure then.
        const std::size_t longest = high;
        TextExtent extent = m_device->MeasureText(rest.substr(0, longest));
        if (extent.Width <= room) low = high;
        while (low < high) {
            const std::size_t mid = (low + high + 1) / 2;
            if (m_device->MeasureText(rest.substr(0, mid)).Width <= room) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        // Not even one character fits (Columns 0, a narrow page): a line takes one anyway,
        // so the text advances and none is lost.
        const std::size_t length = std::max<std::size_t>(low, 1);
        if (length != longest) extent = m_device->MeasureText(rest.substr(0, length));
        m_lineHeight = std::max(m_lineHeight, Pixels(std::int64_t{extent.Height} + m_lineSpacing));
        m_pageHasText = true;
        m_device->DrawRun(m_x, m_y, rest.substr(0, length), extent.Width);
        run = run.subspan(length);
        if (!run.empty()) {
            NewLine();
        } else {
            m_x = Pixels(std::int64_t{m_x} + extent.Width);
        }
    }
}

void TOrvPrinter::NewLine() {
    m_x = ToDeviceX(m_marginLeft);
    const int ended = m_lineHeight != 0 ? m_lineHeight : m_device->Metrics().Height;
    m_y = Pixels(std::int64_t{m_y} + ended);
    if (m_line < std::numeric_limits<int>::max()) ++m_line;
    if (m_line > m_lines || m_y > std::int64_t{m_bottomLimit} - 2 * std::int64_t{ended}) PageNewPage();
    m_lineHeight = 0;
}

void TOrvPrinter::PageNewPage() {
    m_line = 1;
    m_pageHasText = false;
    m_x = ToDeviceX(m_marginLeft);
    m_y = ToDeviceY(m_marginTop);
    m_device->NewPage();
}

void TOrvPrinter::NewPage() {
    Guard guard(m_device->Lock());
    if (m_mode != kTextMode || !m_docOpen || m_rawFile >= 0) return;
    try {
        PageNewPage();
    } catch (const std::exception&) {
        throw EPrinter(kPrinterWriteError);
    }
}

void TOrvPrinter::CloseRawFile(bool& failed) {
    if (::close(m_rawFile) != 0) failed = true;
    m_rawFile = -1;
}

void TOrvPrinter::EndDoc() {
    Guard guard(m_device->Lock());
    if (!m_docOpen) return;
    m_docOpen = false;
    m_docFile.clear();
    bool failed = false;
    if (m_rawFile >= 0) {
        failed = m_rawFileFailed;
        CloseRawFile(failed);
    } else {
        try {
            m_device->EndJob();
        } catch (const PrintDeviceError&) {
            failed = true;
        }
    }
    RecalcCharSize();
    if (failed) throw EPrinter(kPrinterWriteError);
}

void TOrvPrinter::AbortDoc() {
    Guard guard(m_device->Lock());
    if (!m_docOpen) return;
    m_docOpen = false;
    if (m_rawFile >= 0) {
        bool failed = false;
        CloseRawFile(failed);
    } else {
        m_device->AbortJob();
    }
    // A device may still write what was drawn into the file as it lets the job go.
    if (!m_docFile.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_docFile, ignored);
        m_lastOutputFile = m_fileBeforeDoc;
        m_docFile.clear();
    }
    RecalcCharSize();
}

void TOrvPrinter::SetMode(int mode) {
    Guard guard(m_device->Lock());
    CheckNotPrinting();
    m_mode = mode == kPostScriptMode ? kPostScriptMode : kTextMode;
}

void TOrvPrinter::SetOwnPrinter(bool own) {
    if (own == m_own) return;
    try {
        EndDoc();
    } catch (const std::exception&) {
    }
    m_own = own;
    m_device = own ? NewPrintDevice() : SharedPrintDevice();
    Guard guard(m_device->Lock());
    try {
        if (own) m_printerName = m_device->SelectedPrinter();
        m_device->SetFont(m_font);
        m_device->SetOrientation(m_cachedOrientation);
    } catch (const std::exception&) {
    }
    RecalcCharSize();
}

void TOrvPrinter::SetPrinterName(const std::string& name) {
    if (name == m_printerName) return;
    Guard guard(m_device->Lock());
    try {
        if (PrinterInstalled()) m_cachedOrientation = m_device->Orientation();
        for (const auto& printer : m_device->Printers()) {
            if (!EqualNoCase(printer, name)) continue;
            m_device->SelectPrinter(printer);
            break;
        }
        m_device->SetFont(m_font);
        m_device->SetOrientation(m_cachedOrientation);
    } catch (const std::exception&) {
    }
    m_printerName = name;
    RecalcCharSize();
}

void TOrvPrinter::SetFont(const PrintFont& font) {
    Guard guard(m_device->Lock());
    m_font = font;
    try {
        m_device->SetFont(m_font);
    } catch (const std::exception&) {
    }
    RecalcCharSize();
}

int TOrvPrinter::Orientation() {
    Guard guard(m_device->Lock());
    try {
        // The page that stands in for print to file has an orientation too, and the limits
        // come from it: the cache would name the other one.
        if (HasPage()) return m_device->Orientation();
    } catch (const std::exception&) {
    }
    return m_cachedOrientation;
}

void TOrvPrinter::SetOrientation(int orientation) {
    Guard guard(m_device->Lock());
    orientation = orientation == kLandscape ? kLandscape : 0;
    try {
        m_device->SetOrientation(orientation);
    } catch (const std::exception&) {
    }
    m_cachedOrientation = orientation;
    RecalcCharSize();
}

void TOrvPrinter::SetLines(int lines) {
    if (m_rangeChecks && (lines < 0 || lines > m_maxLines)) throw EPrinter(kLinesRange + std::to_string(m_maxLines));
    m_lines = lines;
}

void TOrvPrinter::SetColumns(int columns) {
    if (m_rangeChecks && (columns < 0 || columns > m_maxColumns)) throw EPrinter(kColumnsRange + std::to_string(m_maxColumns));
    m_columns = columns;
}

void TOrvPrinter::SetLineSpacing(int spacing) {
    m_lineSpacing = spacing;
    RecalcCharSize();
}

void TOrvPrinter::SetMargin(double& margin, double cm) {
    Guard guard(m_device->Lock());
    CheckNotPrinting();
    margin = Margin(cm);
}

void TOrvPrinter::SetMarginLeft(double cm) { SetMargin(m_marginLeft, cm); }

void TOrvPrinter::SetMarginRight(double cm) { SetMargin(m_marginRight, cm); }

void TOrvPrinter::SetMarginTop(double cm) { SetMargin(m_marginTop, cm); }

void TOrvPrinter::SetMarginBottom(double cm) { SetMargin(m_marginBottom, cm); }

bool TOrvPrinter::IsPostScript() {
    Guard guard(m_device->Lock());
    try {
        return m_device->SupportsPostScript();
    } catch (const std::exception&) {
        return false;
    }
}

void TOrvPrinter::WritePostScript(std::span<const std::uint8_t> bytes) {
    Guard guard(m_device->Lock());
    if (m_rawFile >= 0) {
        if (!WriteAll(m_rawFile, bytes)) {
            m_rawFileFailed = true;
            throw EPrinter(kPostScriptWriteError);
        }
        return;
    }
    if (!PrinterInstalled()) throw EPrinter(kPrinterNotValid);
    if (!IsPostScript()) throw EPrinter(kNoPostScriptPrinter);
    bool written = false;
    try {
        written = m_docOpen && m_device->WriteRaw(bytes);
    } catch (const std::exception&) {
    }
    if (!written) throw EPrinter(kPostScriptWriteError);
}

void TOrvPrinter::SaveToStream(std::vector<std::uint8_t>& stream) {
    Guard guard(m_device->Lock());
    FilerWriter writer(FilerStringMode::Bytes);
    writer.WriteInteger(kVersion);
    std::string name = m_device->SelectedPrinter();
    name.resize(std::min(name.size(), kDeviceNameSize - 1));
    name.resize(kDeviceNameSize, '\0');
    writer.WriteString(name);
    const auto block = m_device->DeviceMode();
    writer.WriteInteger(static_cast<std::int32_t>(block.size()));
    writer.WriteRaw(block);
    writer.WriteInteger(m_mode);
    writer.WriteString(m_font.Name);
    writer.WriteInteger(m_font.Charset);
    writer.WriteInteger(static_cast<std::int32_t>(m_font.Color));
    writer.WriteInteger(m_font.Size);
    writer.WriteInteger(m_lineSpacing);
    writer.WriteInteger(m_columns);
    writer.WriteInteger(m_lines);
    writer.WriteInteger(m_maxColumns);
    writer.WriteInteger(m_maxLines);
    writer.WriteExtended(m_marginLeft);
    writer.WriteExtended(m_marginRight);
    writer.WriteExtended(m_marginTop);
    writer.WriteExtended(m_marginBottom);
    const auto& bytes = writer.Bytes();
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

std::size_t TOrvPrinter::LoadFromStream(std::span<const std::uint8_t> stream) {
    FilerReader reader(stream);
    try {
        LoadRecord(reader);
    } catch (const std::exception&) {
    }
    return reader.Position();
}

void TOrvPrinter::LoadFromStreamChecked(std::span<const std::uint8_t> stream) {
    FilerReader reader(stream);
    LoadRecord(reader);
}

void TOrvPrinter::LoadRecord(FilerReader& reader) {
    Guard guard(m_device->Lock());
    const int version = reader.ReadInteger();
    const auto readFont = [&] {
        PrintFont font;
        font.Name = reader.ReadString();
        font.Charset = InLayoutRange(LayoutNumber::Charset, reader.ReadInteger());
        font.Color = static_cast<std::uint32_t>(reader.ReadInteger());
        font.Size = InLayoutRange(LayoutNumber::FontSize, reader.ReadInteger());
        SetFont(font);
    };
    const auto readNumber = [&](LayoutNumber number) { return InLayoutRange(number, reader.ReadInteger()); };
    if (version < 3) {
        SetMode(reader.ReadInteger());
        SetPrinterName(reader.ReadString());
        SetOrientation(reader.ReadInteger());
        readFont();
        SetLineSpacing(readNumber(LayoutNumber::LineSpacing));
        SetColumns(readNumber(LayoutNumber::Columns));
        SetLines(readNumber(LayoutNumber::Lines));
        if (version == 2) {
            m_maxColumns = reader.ReadInteger();
            m_maxLines = reader.ReadInteger();
        }
        return;
    }
    std::string name = reader.ReadString();
    name.resize(std::min(name.size(), name.find('\0')));
    SetPrinterName(name);
    const auto printers = m_device->Printers();
    const bool installed = std::find(printers.begin(), printers.end(), name) != printers.end();
    const int size = reader.ReadInteger();
    if (size < 0) return;
    const auto block = reader.ReadRaw(static_cast<std::size_t>(size));
    if (installed && !block.empty()) {
        try {
            m_device->SelectPrinter(name);
            m_device->SetDeviceMode(block);
            m_cachedOrientation = DeviceModeOrientation(block).value_or(kLandscape);
            m_device->SetOrientation(m_cachedOrientation);
        } catch (const std::exception&) {
        }
    }
    SetMode(reader.ReadInteger());
    readFont();
    SetLineSpacing(readNumber(LayoutNumber::LineSpacing));
    m_columns = readNumber(LayoutNumber::Columns);
    m_lines = readNumber(LayoutNumber::Lines);
    m_maxColumns = reader.ReadInteger();
    m_maxLines = reader.ReadInteger();
    if (version != kVersion) return;
    SetMarginLeft(reader.ReadExtended());
    SetMarginRight(reader.ReadExtended());
    SetMarginTop(reader.ReadExtended());
    SetMarginBottom(reader.ReadExtended());
}

}  // namespace orv
