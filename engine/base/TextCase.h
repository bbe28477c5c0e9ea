#pragma once
// Upper case as the host names and settings compare it: ASCII letters only, whatever the
// process locale.
#include <string>
#include <string_view>

namespace orv {

inline std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace orv
