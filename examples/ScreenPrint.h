#pragma once
// How the example programs print a screen: one line a row in UTF-8, what a non-display field
// holds blanked. Header-only; each program includes it once.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/fields/OrvField.h"
#include "engine/session/OrvComApi.h"

namespace orv::examples {

inline bool Hidden(const TOrvField& field) { return field.Attr().Contains(TORVAttrTypes::attNonDisplay); }

// The session's display characters (Windows-1252) as UTF-8; controls become blanks.
inline std::string ToUtf8(const std::string& text) {
    static const char16_t kHigh[32] = {0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0020, 0x017D, 0x0020,
                                       0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178};
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char16_t code = byte;
        if (byte < 0x20 || byte == 0x7F) code = 0x20;
        if (byte >= 0x80 && byte < 0xA0) code = kHigh[byte - 0x80];
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

inline void PrintScreenRows(TOrvComApi& session) {
    const int rows = session.GetRows();
    const int cols = session.GetCols();
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) lines.push_back(session.GetScreenRow(row));
    const auto fields = session.GetHostFields()->Snapshot();
    // What a non-display field holds is never shown.
    for (const FieldPtr& field : fields) {
        if (!Hidden(*field)) continue;
        for (int i = 0; i < field->Len(); ++i) {
            const int cell = field->GetPos() - 1 + i;
            const auto row = static_cast<std::size_t>(cell / cols);
            const auto col = static_cast<std::size_t>(cell % cols);
            if (row < lines.size() && col < lines[row].size()) lines[row][col] = ' ';
        }
    }
    for (const std::string& line : lines) std::printf("%s\n", ToUtf8(line).c_str());
    std::fflush(stdout);
}

}  // namespace orv::examples
