// libFuzzer target for the VBScript lexer and parser: any text either parses or raises the
// language's error at a position inside the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "workbench/shell/script/vbs/VbsSyntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::script::vbs;
    const std::string text(reinterpret_cast<const char*>(data), size);
    NameTable names;
    try {
        Parse(text, names);
    } catch (const VbsError& error) {
        const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        if (error.Line < 0 || error.Line > lines || error.Column < 0 || error.Column > static_cast<int>(size)) std::abort();
        if (std::string(error.what()).empty()) std::abort();
    }
    return 0;
}
