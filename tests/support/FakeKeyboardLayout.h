#pragma once
// A keyboard layout from a fixed table, for tests that must not depend on the machine's XKB
// data; and a guard that makes a layout current for one test. Header-only.
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/KeyboardLayout.h"

namespace orv {

class FakeKeyboardLayout final : public KeyboardLayout {
public:
    // What scanCode gives with shift and with AltGr (control and alt).
    void Set(int scanCode, bool shift, bool altGr, KeyChars chars) {
        m_table[{scanCode, shift, altGr}] = std::move(chars);
    }
    KeyChars Translate(int scanCode, KeyModifiers modifiers) const override {
        if (modifiers.control && !modifiers.alt) return {};
        const auto it = m_table.find({scanCode, modifiers.shift, modifiers.control && modifiers.alt});
        return it == m_table.end() ? KeyChars{} : it->second;
    }
    std::string LayoutName() const override { return "fake"; }

private:
    std::map<std::tuple<int, bool, bool>, KeyChars> m_table;
};

class CurrentLayoutGuard final {
public:
    explicit CurrentLayoutGuard(std::unique_ptr<KeyboardLayout> layout) { SetCurrentKeyboardLayout(std::move(layout)); }
    ~CurrentLayoutGuard() { SetCurrentKeyboardLayout(nullptr); }
    CurrentLayoutGuard(const CurrentLayoutGuard&) = delete;
    CurrentLayoutGuard& operator=(const CurrentLayoutGuard&) = delete;
};

}  // namespace orv
