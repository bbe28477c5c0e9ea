#pragma once
// Display bytes to Unicode, at the edge where the widget draws them. The tables are
// generated from glibc iconv by tools/gen_codepages.py (DisplayCodePageData.cpp), one per
// Windows code page the built-in host tables show their characters in.
#include <array>
#include <cstdint>
#include <span>

namespace orv {

struct DisplayCodePage {
    int Page;                              // 874, 1250 .. 1258
    std::array<char16_t, 256> ToUnicode;   // controls and undefined bytes are blanks
};

std::span<const DisplayCodePage> DisplayCodePages();

// The table of that Windows code page; Windows-1252's for any page without one, as a
// screen without a session shows its bytes.
const DisplayCodePage& FindDisplayCodePage(int page);

}  // namespace orv
