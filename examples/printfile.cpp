// printfile: converts a file of host print data to text.
//
//   printfile --scs [--codepage NAME] [--text] FILE
//
// --scs reads FILE as SCS (EBCDIC text with SNA character string controls) in code page
// NAME (default CP037; any name the code-page list knows, as "CP273" or "Germany [CP273]")
// and writes the pages as UTF-8 text to standard output: lines end with CR LF, pages with a
// form feed, and an overstruck line is its passes separated by a lone CR. Pages are 66
// lines, the printer's default. --text asks for that text form, which is the only form yet.
// Exit status 1 when the file cannot be read, 2 for a usage error.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/codepage/OrvTables.h"
#include "platform/AnsiText.h"
#include "printing/OrvScsDataStream.h"

namespace {

using namespace orv;

constexpr int kPageLines = 66;             // a printer's lines per page unless set otherwise
constexpr std::size_t kChunk = 64 * 1024;  // read and converted a piece at a time, as a session does

struct Options {
    std::string codePage = "CP037/2";
    std::string file;
};

int Usage() {
    std::fprintf(stderr, "usage: printfile --scs [--codepage NAME] [--text] FILE\n");
    return 2;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    bool scs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scs") {
            scs = true;
        } else if (arg == "--text") {
        } else if (arg == "--codepage" && i + 1 < argc) {
            options.codePage = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.file.empty()) {
            options.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!scs || options.file.empty())
        return std::nullopt;
    return options;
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

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseArguments(argc, argv);
    if (!options)
        return Usage();
    TranslationTable table{};
    const CodePageResource* page = LoadHostToDisplay(options->codePage, table) ? PageOf(table) : nullptr;
    if (!page) {
        std::fprintf(stderr, "printfile: unknown code page \"%s\"\n", options->codePage.c_str());
        return 2;
    }
    std::ifstream in(options->file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "printfile: cannot read \"%s\": %s\n", options->file.c_str(), std::strerror(errno));
        return 1;
    }

    TOrvScsDataStream scs;
    scs.SetTranslationTable(&table);
    const ToUtf8 toUtf8(page->DisplayCodePage);
    std::vector<std::uint8_t> data;
    std::vector<char> chunk(kChunk);
    bool last = false;
    while (!last) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            std::fprintf(stderr, "printfile: cannot read \"%s\"\n", options->file.c_str());
            return 1;
        }
        last = got < chunk.size();
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        scs.SetBottomMargin(kPageLines);
        const auto out = scs.Process(data, 0, last);
        const std::string text = toUtf8(out.Text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A control sequence cut at the end of the chunk is read again with the next one.
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(out.Stop));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
