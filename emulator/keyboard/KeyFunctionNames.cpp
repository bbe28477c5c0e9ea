#include "emulator/keyboard/KeyFunctionNames.h"

#include <utility>

#include "engine/base/TextCase.h"

namespace orv {
namespace {

bool g_legacyModifierMode = false;

}  // namespace

KeyFunctionNames::KeyFunctionNames() {
    Add("Clear", "Clear");
    for (int i = 1; i <= 24; ++i) Add("PF" + std::to_string(i), "PF" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) Add("PA" + std::to_string(i), "PA" + std::to_string(i));
    // Keyed by the long texts, so the codes keyboards use ("FieldMark", "EraseEof") get their
    // own entries, named by themselves, once a function sets them.
    static constexpr std::pair<std::string_view, std::string_view> kRest[] = {
        {"Field Mark", "FieldMark"},       {"Erase End Of Field", "EraseEof"},
        {"Reset", "Reset"},                {"Dup", "Dup"},
        {"SysReq", "System Request"},      {"Enter", "Enter"},
        {"Up", "Up"},                      {"Down", "Down"},
        {"Left", "Left"},                  {"Right", "Right"},
        {"UpSelect", "Up & Select"},       {"DownSelect", "Down & Select"},
        {"LeftSelect", "Left & Select"},   {"RightSelect", "Right & Select"},
        {"Insert", "Insert"},              {"Delete", "Delete"},
        {"BackSpace", "Back Space"},       {"ScreenBegin", "Beginning Of Screen"},
        {"ScreenEnd", "End Of Screen"},    {"ViewRuler", "View Ruler"},
        {"NextLine", "New Line"},          {"PriorField", "Prior Field"},
        {"NextField", "Next Field"},       {"Home", "Home"},
        {"End", "End"},                    {"EraseInput", "Erase Input"},
        {"ATTN", "ATTN"},                  {"Help", "Help"},
        {"PgDown", "Roll Up"},             {"PgUp", "Roll Down"},
        {"FieldExit", "Field Exit"},       {"FieldMinus", "Field -"},
        {"TestReq", "Test Request"},
    };
    for (const auto& [code, name] : kRest) Add(code, name);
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

bool IsHostKey(std::string_view code) {
    for (const auto name : kHostKeyNames) {
        if (SameText(name, code)) return true;
    }
    return false;
}

bool LegacyModifierMode() { return g_legacyModifierMode; }

void SetLegacyModifierMode(bool on) { g_legacyModifierMode = on; }

}  // namespace orv
