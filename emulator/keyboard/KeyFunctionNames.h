#pragma once
// The process-wide table of keyboard-function codes and their display names, and the codes
// that are attention keys for the host.
//
// Threads: the main thread only, like the keyboards that use it; nothing locks it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/AttentionKeys.h"

namespace orv {

struct KeyFunctionName {
    std::string code;
    std::string name;
};

class KeyFunctionNames final {
public:
    // Built with its 61 first entries on first use; entries added later stay for the life of
    // the process.
    static KeyFunctionNames& Instance();

    std::size_t Count() const { return m_entries.size(); }
    const KeyFunctionName& At(std::size_t index) const { return m_entries.at(index); }
    // The first entry whose code equals code without case; -1 when none.
    int IndexOfCode(std::string_view code) const;
    // The display name of code; empty when the table has none.
    std::string DisplayName(std::string_view code) const;
    void Add(std::string_view code, std::string_view name);

private:
    KeyFunctionNames();
    std::vector<KeyFunctionName> m_entries;
};

// The codes whose functions are sent to the host when a keyboard is read from XML: the
// keyboard's spellings of the attention keys.
inline const std::vector<std::string_view> kHostKeyNames = AttentionKeySpellings(KeyReader::Keyboard);

// Whether code is one of kHostKeyNames, without case.
bool IsHostKey(std::string_view code);

// The key look-up's rule for systems that cannot tell left and right modifiers apart. Such
// systems do not run this code, so it is off; tests switch it on to check that rule.
bool LegacyModifierMode();
void SetLegacyModifierMode(bool on);

}  // namespace orv
