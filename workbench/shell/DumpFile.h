#pragma once
// A data-dump log as the engine's logs write it, read back for the dump viewer: the file's
// lines, its entries of received data, and the bytes one entry's hex lines decode to.
//
// An entry is four rulers (a line whose first 10 characters are "="), the header line after
// the first, the column line after the second and the data lines between the third and the
// fourth. Lines are 8-bit text without their line end; the error texts are the viewer's own
// Windows-1252 texts. Character positions in the comments are 1-based.
//
// Threads: none of its own; a DumpFile is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// One listed dump.
struct TDetailDump {
    std::string Date;  // never filled: the header has no date
    std::string Time;
    std::string Title;
    std::string Size;
    int FirstLine = 0;  // indexes of its first and last data line in the file
    int LastLine = -1;
    std::string Header;  // the header line, the list's text
};

// What showing an entry gives: its data lines, the check failures and the replay bytes.
struct ShownEntry {
    std::vector<std::string_view> Lines;  // borrowed from the DumpFile
    std::vector<std::string> Results;
    std::vector<std::uint8_t> Bytes;
    bool AppendedEor = false;  // IAC EOR closes a DATA STREAM entry
};

class DumpFile final {
public:
    static constexpr std::size_t kRulerWidth = 10;
    static constexpr std::size_t kMaxHeader = 255;  // header characters used

    DumpFile() = default;
    explicit DumpFile(std::string text) { SetText(std::move(text)); }

    // Replaces the lines by those of text (CR LF, LF or CR ends a line).
    void SetText(std::string text);
    // Loads a file; false with the system's error text, the lines left as they were.
    bool LoadFromFile(const std::string& path, std::string& error);

    std::size_t LineCount() const { return m_lines.size(); }
    std::string_view Line(std::size_t index) const;

    // The entries of received data, in file order.
    std::vector<TDetailDump> IndexEntries() const;
    // The entry whose four rulers stand at those lines; false when its header cannot be read.
    bool ParseEntryHeader(const int (&rulers)[4], TDetailDump& entry) const;
    // The entry's lines checked and decoded; a DATA STREAM entry doubles its 0xFF bytes and
    // ends with IAC EOR.
    ShownEntry ShowEntry(const TDetailDump& entry) const;

    // Checks data line n (from 0) and appends its bytes; the error text, empty when none.
    static std::string ParseDataLine(std::string_view line, int n, bool dataStream, std::vector<std::uint8_t>& out);
    static bool IsRuler(std::string_view line);
    static bool IsDataStream(const TDetailDump& entry);
    // "%d bytes enviados": the bytes decoded, the appended IAC EOR left out.
    static std::string SentText(const ShownEntry& shown);
    // "Fecha: %s\r\nHora:%s\r\nTamaño:%s\r\nTitulo:%s" (Windows-1252).
    static std::string HintText(const TDetailDump& entry);

private:
    struct Span {
        std::size_t at;
        std::size_t size;
    };
    std::string m_text;
    std::vector<Span> m_lines;
};

}  // namespace orv
