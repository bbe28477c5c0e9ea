#include "templates/TemplateText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "automation/hotspots/HotspotRegex.h"
#include "platform/AnsiText.h"

namespace orv {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsJoiner(char c) { return c == '-' || c == '_'; }
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whole sequences only: overlong forms, surrogates and values past U+10FFFF are not UTF-8.
bool IsValidUtf8WithNonAscii(std::string_view bytes) {
    bool nonAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        int extra = 0;
        char32_t value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07u;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0u) != 0x80u) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return nonAscii;
}

// The encoding a leading XML declaration names, or empty.
std::string DeclaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    const auto end = bytes.find("?>");
    const std::string_view declaration = bytes.substr(0, end);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    const auto quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    const auto close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    std::string name(declaration.substr(quote + 1, close - quote - 1));
    for (char& c : name) c = AsciiUpper(c);
    return name;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string BlankControlBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') c = ' ';
    }
    return out;
}

std::string MakeXmlName(std::string_view text) {
    std::string name;
    bool capitalise = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (name.empty()) {
            if (IsAsciiLetter(c) || c == '_') {
                name += c;
                capitalise = false;
            } else if (IsDigit(c) || c == '-') {
                return "Item";
            } else {
                capitalise = true;
            }
            continue;
        }
        if (IsAsciiLetter(c) || IsDigit(c) || IsJoiner(c)) {
            if (IsJoiner(c) && i > 0 && IsJoiner(text[i - 1])) continue;
            name += capitalise ? AsciiUpper(c) : c;
            capitalise = false;
        } else {
            capitalise = true;
        }
    }
    if (!name.empty() && IsJoiner(name.back())) name.pop_back();
    return name;
}

bool IsXmlName(std::string_view text) {
    if (text.empty()) return false;
    const auto startChar = [](unsigned char c) {
        return IsAsciiLetter(static_cast<char>(c)) || c == '_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    };
    if (!startChar(static_cast<unsigned char>(text[0]))) return false;
    for (const char c : text.substr(1)) {
        const auto u = static_cast<unsigned char>(c);
        if (!startChar(u) && !IsDigit(c) && c != '-' && c != '.' && u != 0xB7) return false;
    }
    return true;
}

bool IsUpperCaseText(std::string_view text) {
    for (char c : text) {
        if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

int CountWords(std::string_view text) {
    // Inside a class "\b" is a backspace, not a word boundary: blanks split a text only where a
    // "," or "*" follows them, so "JOHN SMITH" is one word.
    static const HotspotRegex separator(" +[\\b,*\\b]", RegexDialect::Rule);
    RegexMatch match;
    int pieces = 1;
    for (std::size_t start = 0; separator.Search(text, start, match); start = match.Next()) ++pieces;
    return pieces;
}

std::string_view TrimControl(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsControlOrBlank(text[begin])) ++begin;
    return TrimControlRight(text.substr(begin));
}

std::string_view TrimControlRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsControlOrBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string_view ScreenPiece(std::string_view screen, int rows, int cols, int row, int col, int len) {
    if (row < 1) return screen;
    if (row > rows || cols <= 0) return {};
    const std::int64_t rowStart = static_cast<std::int64_t>(row - 1) * cols;
    if (rowStart >= static_cast<std::int64_t>(screen.size())) return {};
    const std::string_view line = screen.substr(static_cast<std::size_t>(rowStart), static_cast<std::size_t>(cols));
    if (col < 1) return line;
    if (col > cols) return {};
    const auto from = static_cast<std::size_t>(rowStart + col - 1);
    if (len < 1) return line.substr(static_cast<std::size_t>(col - 1));
    return screen.substr(from, static_cast<std::size_t>(len));
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string LowerExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::string DecodeTemplateBytes(std::string bytes) {
    const std::string encoding = DeclaredEncoding(bytes);
    if (!encoding.empty() && encoding != "UTF-8") return bytes;
    if (!IsValidUtf8WithNonAscii(bytes)) return bytes;
    return Utf8ToAnsi(bytes);
}

std::string ReadTemplateFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw ETemplateError(path + ": cannot be read (" + error.message() + ")");
    if (size > kMaxTemplateFileSize) {
        throw ETemplateError(path + ": larger than " + std::to_string(kMaxTemplateFileSize) + " bytes");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ETemplateError(path + ": cannot be read (" + std::strerror(errno) + ")");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ETemplateError(path + ": cannot be read");
    return DecodeTemplateBytes(std::move(bytes));
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
    if (text.empty()) return false;
    std::size_t at = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size()) return false;
    std::int64_t result = 0;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text[at])) return false;
        result = result * 10 + (text[at] - '0');
        if (result > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (negative) result = -result;
    if (result > std::numeric_limits<std::int32_t>::max() || result < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

}  // namespace orv
