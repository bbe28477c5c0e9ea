#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <xkbcommon/xkbcommon.h>

#include "platform/KeyboardLayout.h"
#include "platform/ScanCodes.h"

namespace orv {
namespace {

// evdev codes are offset by 8 in XKB keymaps, a legacy of the X server's key numbers.
constexpr xkb_keycode_t kXkbOffset = 8;

// A dead key's own character is the spacing form of its accent.
char32_t DeadKeyChar(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u00B0';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    default: return 0;
    }
}

class XkbKeyboardLayout final : public KeyboardLayout {
public:
    explicit XkbKeyboardLayout(const std::string& layout) : m_name(layout) {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!m_context) throw std::runtime_error("no XKB context");
        const xkb_rule_names names{nullptr, nullptr, layout.c_str(), nullptr, nullptr};
        m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!m_keymap) {
            xkb_context_unref(m_context);
            throw std::runtime_error("keyboard layout \"" + layout + "\" cannot be compiled");
        }
        m_shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
        m_control = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_CTRL);
        m_alt = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_ALT);
        m_level3 = xkb_keymap_mod_get_index(m_keymap, "Mod5");
    }
    ~XkbKeyboardLayout() override {
        xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
    }
    XkbKeyboardLayout(const XkbKeyboardLayout&) = delete;
    XkbKeyboardLayout& operator=(const XkbKeyboardLayout&) = delete;

    KeyChars Translate(int scanCode, KeyModifiers modifiers) const override {
        const int linuxKey = LinuxKeyFromScanCode(scanCode);
        if (linuxKey == 0) return {};
        xkb_state* state = xkb_state_new(m_keymap);
        if (!state) return {};
        xkb_state_update_mask(state, Mask(modifiers), 0, 0, 0, 0, 0);
        const xkb_keycode_t code = static_cast<xkb_keycode_t>(linuxKey) + kXkbOffset;
        KeyChars result;
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, code);
        if (const char32_t dead = DeadKeyChar(sym); dead != 0) {
            result.text = dead;
            result.dead = true;
        } else if (const auto c = xkb_state_key_get_utf32(state, code); c != 0) {
            result.text = static_cast<char32_t>(c);
        }
        xkb_state_unref(state);
        return result;
    }

    std::string LayoutName() const override { return m_name; }

private:
    xkb_mod_mask_t Bit(xkb_mod_index_t index) const {
        return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
    }
    xkb_mod_mask_t Mask(KeyModifiers modifiers) const {
        xkb_mod_mask_t mask = modifiers.shift ? Bit(m_shift) : 0;
        if (modifiers.control && modifiers.alt) return mask | Bit(m_level3);
        if (modifiers.control) mask |= Bit(m_control);
        if (modifiers.alt) mask |= Bit(m_alt);
        return mask;
    }

    std::string m_name;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_mod_index_t m_shift = XKB_MOD_INVALID;
    xkb_mod_index_t m_control = XKB_MOD_INVALID;
    xkb_mod_index_t m_alt = XKB_MOD_INVALID;
    xkb_mod_index_t m_level3 = XKB_MOD_INVALID;
};

class NoCharacters final : public KeyboardLayout {
public:
    KeyChars Translate(int, KeyModifiers) const override { return {}; }
    std::string LayoutName() const override { return {}; }
};

std::string FirstLayout(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value.substr(0, value.find(','));
}

std::unique_ptr<KeyboardLayout>& Current() {
    static std::unique_ptr<KeyboardLayout> current;
    return current;
}

}  // namespace

std::unique_ptr<KeyboardLayout> CreateXkbKeyboardLayout(const std::string& layout) {
    return std::make_unique<XkbKeyboardLayout>(layout);
}

std::string DesktopKeyboardLayoutName() {
    std::ifstream in("/etc/default/keyboard");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("XKBLAYOUT=", 0) != 0) continue;
        const std::string layout = FirstLayout(line.substr(10));
        if (!layout.empty()) return layout;
    }
    if (const char* env = std::getenv("XKB_DEFAULT_LAYOUT"); env && *env) return FirstLayout(env);
    return "us";
}

const KeyboardLayout& CurrentKeyboardLayout() {
    auto& current = Current();
    if (!current) {
        try {
            current = CreateXkbKeyboardLayout(DesktopKeyboardLayoutName());
        } catch (const std::runtime_error&) {
            current = std::make_unique<NoCharacters>();
        }
    }
    return *current;
}

void SetCurrentKeyboardLayout(std::unique_ptr<KeyboardLayout> layout) { Current() = std::move(layout); }

}  // namespace orv
