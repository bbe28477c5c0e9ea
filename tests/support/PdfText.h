#pragma once
// What the poppler tools read out of a PDF, for tests that print into one: "-layout" gives
// the text as laid out on the pages (each page ends with a form feed), "-bbox" an HTML list
// of the words with their boxes. Their complaints come along with the text. Header-only.
#include <cstdio>
#include <memory>
#include <string>

namespace orv::test {

inline std::string PdfText(const std::string& path, const std::string& mode = "-layout") {
    const std::string command = "pdftotext " + mode + " '" + path + "' - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return "(pdftotext did not start)";
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
    return text;
}

}  // namespace orv::test
