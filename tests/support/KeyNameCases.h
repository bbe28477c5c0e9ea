#pragma once
// The key names and "@" mnemonics the key-string tests walk: every name, alias and spelling
// any session or the emulator knows, a few near misses, and every mnemonic character alone
// and after the alternate prefix "@A". Header-only.
#include <string>
#include <vector>

namespace orv::test {

inline std::vector<std::string> KeyNameCases() {
    std::vector<std::string> names = {
        "ENTER", "enter", "Clear", "ATTN", "SYSREQ", "RESET", "NOOP", "SELECTORPENATTN", "PA1", "PA2", "pa3",
        "PA01", "PA02", "PA4", "PA0", "PF0", "PF25", "PF001", "PF010", "PGUP", "PG-UP", "PAGE-UP", "PAGEUP",
        "PGDOWN", "PG-DOWN", "page-down", "PAGEDOWN", "PGLEFT", "PG-LEFT", "PAGE-LEFT", "PAGELEFT", "PGRIGHT",
        "PG-RIGHT", "PAGE-RIGHT", "PAGERIGHT", "PRINT", "HELP", "RECBACKSPACE", "PAGE DOWN", "HOME", "END",
        "Restore", "TAB", "BACKSPACE", ""};
    for (int n = 1; n <= 24; ++n) names.push_back("PF" + std::to_string(n));
    for (int n = 1; n <= 9; ++n) names.push_back("pf0" + std::to_string(n));
    return names;
}

inline std::vector<std::string> MnemonicCases() {
    std::vector<std::string> keys;
    for (char c = '!'; c <= '~'; ++c) {
        if (c == '@') continue;
        keys.push_back(std::string("@") + c);
        keys.push_back(std::string("@A@") + c);
    }
    return keys;
}

}  // namespace orv::test
