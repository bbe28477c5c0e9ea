#pragma once
// The built-in code-page tables. The data is generated from glibc's iconv converters by
// tools/gen_codepages.py (OrvCodePageData.cpp); resources/codepages/ holds the same
// tables in readable form with how each was made.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

using TranslationTable = std::array<std::uint8_t, 256>;

struct CodePageResource {
    std::string_view Name;         // "CP037/2"
    int DisplayCodePage;           // Windows code page of the display bytes, e.g. 1252
    TranslationTable HostToDisplay;  // entry e: display byte for host byte e
};

// The 60 tables, in a fixed order; the data lives as long as the program.
std::span<const CodePageResource> BuiltInCodePages();

}  // namespace orv
