#include "emulator/keyboard/KeyFunctionNames.h"

#include <cstdint>
#include <string>

#include "emulator/LocalFunctions.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"

namespace orv {
namespace {

bool g_legacyModifierMode = false;

}  // namespace

KeyFunctionNames::KeyFunctionNames() {
    const auto addKey = [this](int key) {
        const std::string_view code = AttentionKeyName(static_cast<std::uint8_t>(key), KeyReader::Keyboard);
        Add(code, code);
    };
    addKey(akClear);
    for (int key = akPF1; key <= akPA3; ++key) addKey(key);
    for (const LocalFunction& function : LocalFunctions()) {
        if (!function.displayName.empty()) Add(function.code, function.displayName);
    }
}

KeyFunctionNames& KeyFunctionNames::Instance() {
    static KeyFunctionNames names;
    return names;
}

int KeyFunctionNames::IndexOfCode(std::string_view code) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (SameText(m_entries[i].code, code)) return static_cast<int>(i);
    }
    return -1;
}

std::string KeyFunctionNames::DisplayName(std::string_view code) const {
    const int index = IndexOfCode(code);
    return index < 0 ? std::string() : m_entries[static_cast<std::size_t>(index)].name;
}

void KeyFunctionNames::Add(std::string_view code, std::string_view name) {
    m_entries.push_back({std::string(code), std::string(name)});
}

bool IsHostKey(std::string_view code) { return AttentionKeyNumber(code, KeyReader::Keyboard).has_value(); }

bool LegacyModifierMode() { return g_legacyModifierMode; }

void SetLegacyModifierMode(bool on) { g_legacyModifierMode = on; }

}  // namespace orv
