#include "workbench/shell/DumpFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/TextCase.h"
#include "platform/Format.h"
#include "platform/HexText.h"

namespace orv {

namespace {

constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kEor = 0xEF;
constexpr std::size_t kTimeAt = 2, kTimeSize = 12;  // characters 3 to 14
constexpr std::size_t kTitleAt = 23;                // character 24
constexpr std::size_t kAddressSize = 8;
constexpr std::size_t kHexAt = 10, kHexSize = 48;  // characters 11 to 58
constexpr const char* kErrorLine = "Error linea: %3d -> %s %s";
constexpr const char* kBadAddress = "no es una direcci\xF3n v\xE1lida";
constexpr const char* kBadDataLine = "no es una linea de datos v\xE1lida";
constexpr const char* kBadHex = "no es un hexadecimal v\xE1lido";

bool Contains(std::string_view text, std::string_view what) {
    return UpperAscii(text).find(what) != std::string::npos;
}

std::string_view Copy(std::string_view text, std::size_t at, std::size_t count) {
    if (at >= text.size()) return {};
    return text.substr(at, count);
}

}  // namespace

void DumpFile::SetText(std::string text) {
    m_text = std::move(text);
    m_lines.clear();
    std::size_t at = 0;
    const std::size_t size = m_text.size();
    while (at < size) {
        std::size_t end = at;
        while (end < size && m_text[end] != '\r' && m_text[end] != '\n') ++end;
        m_lines.push_back({at, end - at});
        if (end < size && m_text[end] == '\r') ++end;
        if (end < size && m_text[end] == '\n') ++end;
        at = end;
    }
}

bool DumpFile::LoadFromFile(const std::string& path, std::string& error) {
    // A folder opens as a stream and reads as nothing.
    if (std::error_code kind; std::filesystem::is_directory(path, kind)) {
        error = std::strerror(EISDIR);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    SetText(std::move(text).str());
    return true;
}

std::string_view DumpFile::Line(std::size_t index) const {
    const Span span = m_lines.at(index);
    return std::string_view(m_text).substr(span.at, span.size);
}

bool DumpFile::IsRuler(std::string_view line) {
    return line.size() >= kRulerWidth && line.find_first_not_of('=') >= kRulerWidth;
}

bool DumpFile::IsDataStream(const TDetailDump& entry) { return Contains(entry.Title, "DATA STREAM"); }

std::vector<TDetailDump> DumpFile::IndexEntries() const {
    std::vector<TDetailDump> entries;
    int rulers[4] = {};
    int count = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (!IsRuler(Line(i))) continue;
        rulers[count++] = static_cast<int>(i);
        if (count < 4) continue;
        count = 0;
        TDetailDump entry;
        if (ParseEntryHeader(rulers, entry) && Contains(entry.Title, "RECEIVED")) entries.push_back(std::move(entry));
    }
    return entries;
}

bool DumpFile::ParseEntryHeader(const int (&rulers)[4], TDetailDump& entry) const {
    const auto headerAt = static_cast<std::size_t>(rulers[0]) + 1;
    if (headerAt >= m_lines.size()) return false;
    const std::string_view header = Line(headerAt).substr(0, kMaxHeader);
    const std::size_t colon = header.find(": ", kTitleAt);
    if (header.size() <= kTitleAt || colon == std::string_view::npos) return false;
    entry.Time = std::string(Copy(header, kTimeAt, kTimeSize));
    entry.Title = std::string(header.substr(kTitleAt, colon - kTitleAt));
    entry.Size = std::string(header.substr(colon + 2));
    entry.FirstLine = rulers[2] + 1;
    entry.LastLine = rulers[3] - 1;
    entry.Header = std::string(header);
    return true;
}

ShownEntry DumpFile::ShowEntry(const TDetailDump& entry) const {
    ShownEntry shown;
    const bool dataStream = IsDataStream(entry);
    const int last = std::min(entry.LastLine, static_cast<int>(m_lines.size()) - 1);
    for (int i = std::max(entry.FirstLine, 0), n = 0; i <= last; ++i, ++n) {
        const std::string_view line = Line(static_cast<std::size_t>(i));
        std::string error = ParseDataLine(line, n, dataStream, shown.Bytes);
        if (!error.empty()) shown.Results.push_back(std::move(error));
        shown.Lines.push_back(line);
    }
    if (dataStream) {
        shown.Bytes.push_back(kIac);
        shown.Bytes.push_back(kEor);
        shown.AppendedEor = true;
    }
    return shown;
}

std::string DumpFile::ParseDataLine(std::string_view line, int n, bool dataStream, std::vector<std::uint8_t>& out) {
    const std::string_view address = Copy(line, 0, kAddressSize);
    char expected[24];
    std::snprintf(expected, sizeof expected, "%.8x", static_cast<unsigned>(n) * 16u);
    if (!SameText(address, expected)) return Format(kErrorLine, n, std::string(address).c_str(), kBadAddress);
    std::string hex;
    for (const char c : Copy(line, kHexAt, kHexSize))
        if (c != ' ') hex.push_back(c);
    if (hex.size() % 2 != 0) return Format(kErrorLine, n, hex.c_str(), kBadDataLine);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            const char bad[2] = {high < 0 ? hex[i] : hex[i + 1], '\0'};
            return Format(kErrorLine, n, bad, kBadHex);
        }
        const auto byte = static_cast<std::uint8_t>(high * 16 + low);
        out.push_back(byte);
        if (dataStream && byte == kIac) out.push_back(byte);
    }
    return {};
}

std::string DumpFile::SentText(const ShownEntry& shown) {
    const std::size_t appended = shown.AppendedEor ? 2 : 0;
    return Format("%d bytes enviados", static_cast<int>(shown.Bytes.size() - appended));
}

std::string DumpFile::HintText(const TDetailDump& entry) {
    return Format("Fecha: %s\nHora:%s\nTama\xF1o:%s\nTitulo:%s", entry.Date.c_str(), entry.Time.c_str(),
                  entry.Size.c_str(), entry.Title.c_str());
}

}  // namespace orv
