// printfile: converts a file of host print data to text, or prints it.
//
//   printfile --scs [--codepage NAME] [--text] FILE
//   printfile [--printer NAME | --folder DIR] [--layout LAYOUT.xml] [--postscript] [--lines N]
//             [--columns N] [--font NAME] [--size PT] [--landscape] [--scs [--codepage NAME]] FILE
//   printfile --edit-layout LAYOUT.xml
//
// --scs reads FILE as SCS (EBCDIC text with SNA character string controls) in code page
// NAME (default CP037; any name the code-page list knows, as "CP273" or "Germany [CP273]").
// Without a printer or folder it writes the pages as UTF-8 text to standard output: lines
// end with CR LF, pages with a form feed, and an overstruck line is its passes separated
// by a lone CR. Pages are 66 lines, the printer's default. --text asks for that text form.
//
// --printer prints on that queue, --folder into a new PDF in DIR (the path is printed).
// The file is plain Windows-1252 text unless --scs converts it first; --postscript sends
// it to the queue (or the file) as it is. Exit status 1 when the file cannot be read or
// printed, 2 for a usage error.
//
// --layout takes printer, orientation, margins, font, lines, columns and line spacing from
// a printer layout document; the other options, given too, win over it. --edit-layout
// opens the "Printer Parameters" dialog on a printer with that layout (the defaults when
// the file does not exist yet) and saves the layout there on Ok: exit status 0 when saved,
// 1 when cancelled or not saved. It needs a display.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/codepage/OrvTables.h"
#include "engine/profiles/XmlUtils.h"
#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"
#include "platform/AnsiText.h"
#include "platform/AtomicFile.h"
#include "platform/QtHalf.h"
#include "printing/OrvPrinter.h"
#include "printing/OrvScsDataStream.h"
#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"

namespace {

using namespace orv;

constexpr int kPageLines = 66;             // a printer's lines per page unless set otherwise
constexpr std::size_t kChunk = 64 * 1024;  // read and converted a piece at a time, as a session does

struct Options {
    std::string codePage = "CP037/2";
    std::string file;
    bool scs = false;
    std::string printer;
    std::string folder;
    bool postScript = false;
    int lines = -1;
    int columns = -1;
    std::string font;
    int size = 0;
    bool landscape = false;
    std::string layout;
    std::string editLayout;
    bool Prints() const { return !printer.empty() || !folder.empty(); }
};

const examples::ProgramOptions kOptions{
    .name = "printfile",
    .operands = "FILE",
    .about = "Converts a file of host print data to text, or prints it: --scs FILE writes the SCS file's pages\n"
             "as text; --printer or --folder prints FILE (Windows-1252 text unless --scs converts it first).",
    .options = {
        {"--scs", "", "reads FILE as SCS: EBCDIC text with SNA character string controls"},
        {"--codepage", "NAME", "the code page of the SCS data (CP037), as \"CP273\" or \"Germany [CP273]\""},
        {"--text", "", "writes the pages as UTF-8 text to standard output (what --scs does without a target)"},
        {"--printer", "NAME", "prints on the printer queue NAME"},
        {"--folder", "DIR", "prints into a new PDF in DIR and says its path"},
        {"--layout", "LAYOUT.xml", "takes the page settings from a printer layout document"},
        {"--postscript", "", "sends FILE to the queue (or the folder) as PostScript, as it is"},
        {"--lines", "N", "lines a page"},
        {"--columns", "N", "columns a line"},
        {"--font", "NAME", "the font"},
        {"--size", "PT", "the font size in points"},
        {"--landscape", "", "prints the pages landscape"},
        {"--edit-layout", "LAYOUT.xml", "opens the \"Printer Parameters\" dialog on that layout and saves it on Ok (a display)"},
    },
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    for (const examples::GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.empty() ? name : given.values.front();
        if (name == "--scs") options.scs = true;
        if (name == "--codepage") options.codePage = value;
        if (name == "--printer") options.printer = value;
        if (name == "--folder") options.folder = value;
        if (name == "--postscript") options.postScript = true;
        if (name == "--font") options.font = value;
        if (name == "--layout") options.layout = value;
        if (name == "--edit-layout") options.editLayout = value;
        if (name == "--landscape") options.landscape = true;
        int* number = name == "--lines" ? &options.lines : name == "--columns" ? &options.columns
                    : name == "--size"  ? &options.size : nullptr;
        if (number) {
            if (auto why = examples::ReadNumber(given, 0, 100000, *number)) return why;
        }
    }
    if (!options.editLayout.empty()) {
        if (line.options.size() != 1 || !line.operands.empty()) return std::string("--edit-layout goes alone");
        return std::nullopt;
    }
    if (line.operands.size() != 1) return std::string("name one FILE");
    options.file = line.operands.front();
    if (!options.printer.empty() && !options.folder.empty()) return std::string("one of --printer and --folder");
    if (!options.Prints() && !options.scs) return std::string("--scs, --printer or --folder says what to do with FILE");
    if (options.postScript && options.scs) return std::string("one of --postscript and --scs");
    if (!options.layout.empty() && !options.Prints()) return std::string("--layout needs --printer or --folder");
    return std::nullopt;
}

// Display-set bytes to UTF-8: Windows-1252 keeps every byte; another display page goes
// through iconv, and a byte it cannot map becomes "?".
class ToUtf8 {
public:
    explicit ToUtf8(int displayCodePage) {
        if (displayCodePage != 1252)
            m_iconv = ::iconv_open("UTF-8", ("CP" + std::to_string(displayCodePage)).c_str());
    }
    ~ToUtf8() {
        if (m_iconv != kNone)
            ::iconv_close(m_iconv);
    }
    ToUtf8(const ToUtf8&) = delete;
    ToUtf8& operator=(const ToUtf8&) = delete;

    std::string operator()(const std::string& text) const {
        if (m_iconv == kNone)
            return AnsiToUtf8(text);
        std::string out;
        for (const char c : text) {
            char in[1] = {c};
            char buffer[8];
            char* from = in;
            char* to = buffer;
            std::size_t left = 1;
            std::size_t room = sizeof buffer;
            if (::iconv(m_iconv, &from, &left, &to, &room) == static_cast<std::size_t>(-1))
                out += '?';
            else
                out.append(buffer, static_cast<std::size_t>(to - buffer));
        }
        return out;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t m_iconv = kNone;
};

// The built-in page a loaded table came from, for its display character set.
const CodePageResource* PageOf(const TranslationTable& table) {
    for (const auto& page : BuiltInCodePages()) {
        if (page.HostToDisplay == table)
            return &page;
    }
    return nullptr;
}

// Reads the whole file, or says why not.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
    const auto text = orv::examples::ReadNamedFile("printfile", path);
    if (!text)
        return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// The layout document of path, or says why there is none.
std::optional<printer_xml::TXMLPrinterLayoutType> ReadLayout(const std::string& path) {
    const auto bytes = ReadFile(path);
    if (!bytes)
        return std::nullopt;
    try {
        return printer_xml::GetPrinterLayout(ParseXmlDocument(std::string(bytes->begin(), bytes->end())));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "printfile: \"%s\" is no printer layout: %s\n", path.c_str(), AnsiToUtf8(e.what()).c_str());
        return std::nullopt;
    }
}

// The options given beside a layout go into it before it loads: loaded one by one after
// it, each would move the page's limits and with them the layout's lines and columns.
void PutOptions(const Options& options, printer_xml::TXMLPrinterLayoutType& layout) {
    if (!options.printer.empty())
        layout.SetPrinter(options.printer);
    if (!options.font.empty())
        layout.Font().SetName(options.font);
    if (options.size > 0)
        layout.Font().SetSize(options.size);
    if (options.landscape)
        layout.SetOrientation("poLandscape");
    if (options.lines >= 0)
        layout.SetLines(options.lines);
    if (options.columns >= 0)
        layout.SetColumns(options.columns);
}

// The printer as the options set it; false when the printer they name is not installed.
bool SetUp(TOrvPrinter& printer, const Options& options) {
    const auto installed = [&] {
        if (options.printer.empty() || printer.PrinterObject().SelectedPrinter() == options.printer)
            return true;
        std::fprintf(stderr, "printfile: no printer \"%s\"\n", options.printer.c_str());
        return false;
    };
    if (!options.layout.empty()) {
        auto layout = ReadLayout(options.layout);
        if (!layout)
            return false;
        PutOptions(options, *layout);
        printer.SetOutputFolder(options.folder);
        printer.LoadLayout(*layout);
        return installed();
    }
    if (!options.printer.empty()) {
        printer.SetPrinterName(options.printer);
        if (!installed())
            return false;
    }
    printer.SetOutputFolder(options.folder);
    if (!options.font.empty() || options.size > 0) {
        PrintFont font = printer.Font();
        if (!options.font.empty())
            font.Name = options.font;
        if (options.size > 0)
            font.Size = options.size;
        printer.SetFont(font);
    }
    printer.SetOrientation(options.landscape ? 1 : 0);
    if (options.lines >= 0)
        printer.SetLines(options.lines);
    if (options.columns >= 0)
        printer.SetColumns(options.columns);
    return true;
}

int Print(const Options& options, const TranslationTable& table) {
    // Qt comes with the printer and draws offscreen unless the caller chose a platform; the
    // text form never loads it.
    InstallQtPrintDevicesOnDemand();
    auto data = ReadFile(options.file);
    if (!data)
        return 1;
    try {
        TOrvPrinter printer;
        if (!SetUp(printer, options))
            return 1;
        if (options.scs) {
            TOrvScsDataStream scs;
            scs.SetTranslationTable(&table);
            // A layout's lines are the page; otherwise the printer's default.
            scs.SetBottomMargin(options.lines > 0 ? options.lines : options.layout.empty() ? kPageLines : printer.Lines());
            const std::string text = scs.Process(*data, 0, true).Text;
            data->assign(text.begin(), text.end());
        }
        printer.SetMode(options.postScript ? 1 : 0);
        printer.PrinterObject().SetTitle(std::filesystem::path(options.file).filename().string());
        printer.BeginDoc();
        printer.Write(*data);
        printer.EndDoc();
        if (!options.folder.empty())
            std::printf("%s\n", printer.LastOutputFile().c_str());
    } catch (const EPrinter& e) {
        std::fprintf(stderr, "printfile: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool HaveDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int EditLayout(const Options& options) {
    if (!HaveDisplay()) {
        std::fprintf(stderr, "printfile: the printer dialog needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n");
        return 1;
    }
    if (std::string error; !StartQtWindows(error)) {
        std::fprintf(stderr, "printfile: the printer dialog cannot open: %s\n", error.c_str());
        return 1;
    }
    const std::string& path = options.editLayout;
    const std::filesystem::path file(path);
    TOrvPrinter printer;
    std::string name = file.stem().string();
    // Without a queue the page of print to file stands in, so that the limits mean something.
    if (printer.PrinterObject().SelectedPrinter().empty())
        printer.SetOutputFolder(file.parent_path().empty() ? "." : file.parent_path().string());
    if (std::filesystem::exists(file)) {
        const auto stored = ReadLayout(path);
        if (!stored)
            return 1;
        printer.LoadLayout(*stored);
        if (!stored->Name().empty())
            name = stored->Name();
    }
    try {
        if (!ShowPrinterEditor(printer)) {
            std::printf("Cancelled; \"%s\" is unchanged\n", path.c_str());
            return 1;
        }
    } catch (const EPrinter& e) {
        std::fprintf(stderr, "printfile: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    const std::string text = WriteXmlText(*printer.SaveLayout(name).Document());
    if (const int error = WriteFileAtomically(path, text); error != 0) {
        std::fprintf(stderr, "printfile: cannot write \"%s\": %s\n", path.c_str(), std::strerror(error));
        return 1;
    }
    std::printf("Saved the layout \"%s\" in %s\n", AnsiToUtf8(name).c_str(), path.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options)
        return status;
    if (!options->editLayout.empty())
        return EditLayout(*options);
    TranslationTable table{};
    const CodePageResource* page = LoadHostToDisplay(options->codePage, table) ? PageOf(table) : nullptr;
    if (!page)
        return kOptions.Refuse("unknown code page \"" + options->codePage + "\"");
    if (options->Prints())
        return Print(*options, table);
    const auto file = ReadFile(options->file);
    if (!file)
        return 1;

    TOrvScsDataStream scs;
    scs.SetTranslationTable(&table);
    const ToUtf8 toUtf8(page->DisplayCodePage);
    std::vector<std::uint8_t> data;
    // Interpreted a chunk at a time, as a stream arriving from a host would be.
    std::size_t at = 0;
    for (bool last = false; !last;) {
        const std::size_t got = std::min(kChunk, file->size() - at);
        last = at + got == file->size();
        data.insert(data.end(), file->begin() + static_cast<std::ptrdiff_t>(at),
                    file->begin() + static_cast<std::ptrdiff_t>(at + got));
        at += got;
        scs.SetBottomMargin(kPageLines);
        const auto out = scs.Process(data, 0, last);
        const std::string text = toUtf8(out.Text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A control sequence cut at the end of the chunk is read again with the next one.
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(out.Stop));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
