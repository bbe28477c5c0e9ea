#include <initializer_list>
#include <string>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"

namespace orv {
namespace {

enum Mod : unsigned { kNone = 0, kLS = 1, kRS = 2, kLC = 4, kRC = 8, kLM = 16, kRM = 32 };

struct Combo {
    unsigned mods;
    int scanCode;
};

void Fn(TOrvKeyboard& keyboard, const std::string& code, bool host, std::initializer_list<Combo> combos) {
    TOrvKeybFunction& function = keyboard.Functions().Add();
    function.SetAidKey(code);
    function.SetSendToHost(host);
    for (const Combo& c : combos) {
        AddKeyMap(function, (c.mods & kLS) != 0, (c.mods & kRS) != 0, (c.mods & kLC) != 0, (c.mods & kRC) != 0,
                  (c.mods & kLM) != 0, (c.mods & kRM) != 0, 0, c.scanCode, false);
    }
}

// A function the keyboard sends to the host: its code is the attention keys' keyboard spelling.
void HostFn(TOrvKeyboard& keyboard, int key, std::initializer_list<Combo> combos) {
    Fn(keyboard, std::string(AttentionKeyName(static_cast<std::uint8_t>(key), KeyReader::Keyboard)), true, combos);
}

// The keys of PF1 to PF12: F1 to F10, then F11 and F12, which the scan codes put apart.
int PfKey(int n) { return n <= 10 ? 0x3B + n - 1 : 0x57 + n - 11; }

void PfKeys(TOrvKeyboard& keyboard) {
    for (int n = 1; n <= 12; ++n) HostFn(keyboard, akPF1 + n - 1, {{kNone, PfKey(n)}});
    for (int n = 13; n <= 24; ++n) HostFn(keyboard, akPF1 + n - 1, {{kLS, PfKey(n - 12)}, {kRS, PfKey(n - 12)}});
}

void Named(TOrvKeyboard& keyboard) {
    keyboard.ReadOnly = true;
    keyboard.Loaded = true;
    keyboard.SetKeyboardName(kDefaultKeyboardName);
}

// The editing functions both keyboards share, up to Erase Input.
void CommonEditing(TOrvKeyboard& keyboard, Combo nextLine) {
    Fn(keyboard, "Up", false, {{kNone, 0x148}, {kNone, 0x48}});
    Fn(keyboard, "Down", false, {{kNone, 0x150}, {kNone, 0x50}});
    Fn(keyboard, "Left", false, {{kNone, 0x14B}, {kNone, 0x4B}});
    Fn(keyboard, "Right", false, {{kNone, 0x14D}, {kNone, 0x4D}});
    Fn(keyboard, "UpSelect", false, {{kLS, 0x148}, {kLS, 0x48}, {kRS, 0x148}, {kRS, 0x48}});
    Fn(keyboard, "DownSelect", false, {{kLS, 0x150}, {kLS, 0x50}, {kRS, 0x150}, {kRS, 0x50}});
    Fn(keyboard, "LeftSelect", false, {{kLS, 0x14B}, {kLS, 0x4B}, {kRS, 0x14B}, {kRS, 0x4B}});
    Fn(keyboard, "RightSelect", false, {{kLS, 0x14D}, {kLS, 0x4D}, {kRS, 0x14D}, {kRS, 0x4D}});
    Fn(keyboard, "ViewRuler", false, {{kLM, 0x151}});
    Fn(keyboard, "Insert", false, {{kNone, 0x152}});
    Fn(keyboard, "Delete", false, {{kNone, 0x153}});
    Fn(keyboard, "BackSpace", false, {{kNone, 0x0E}});
    Fn(keyboard, "NextLine", false, {nextLine});
    Fn(keyboard, "PriorField", false, {{kLS, 0x0F}, {kRS, 0x0F}});
    Fn(keyboard, "NextField", false, {{kNone, 0x0F}});
    Fn(keyboard, "Home", false, {{kNone, 0x147}, {kNone, 0x47}});
    Fn(keyboard, "End", false, {{kNone, 0x14F}, {kNone, 0x4F}});
    Fn(keyboard, "EraseInput", false, {{kRC, 0x12}});
}

void Attn(TOrvKeyboard& keyboard) { HostFn(keyboard, akATTN, {{kLC, 0x1E}}); }

}  // namespace

void Build3270StandardKeyboard(TOrvKeyboard& keyboard) {
    Named(keyboard);
    HostFn(keyboard, akClear, {{kNone, 0x45}});
    PfKeys(keyboard);
    HostFn(keyboard, akPA1, {{kLC, 0x3B}});
    HostFn(keyboard, akPA2, {{kLC, 0x3C}});
    HostFn(keyboard, akPA3, {{kLC, 0x3D}});
    Fn(keyboard, "Dup", false, {{kLC, 0x20}});
    Fn(keyboard, "FieldMark", false, {{kLC, 0x21}});
    Fn(keyboard, "EraseEof", false, {{kLM, 0x14F}});
    Fn(keyboard, "Reset", false, {{kLC, 0x1D}, {kLC, 0x13}});
    HostFn(keyboard, akSysReq, {{kLM, 0x137}, {kLM, 0x37}, {kLM, 0x00}});
    HostFn(keyboard, akEnter, {{kNone, 0x1C}, {kNone, 0x11C}});
    CommonEditing(keyboard, {kRC, 0x11D});
    Attn(keyboard);
}

void Build5250StandardKeyboard(TOrvKeyboard& keyboard) {
    Named(keyboard);
    HostFn(keyboard, akHelp, {{kNone, 0x45}});
    Fn(keyboard, "Home", false, {{kNone, 0x147}, {kNone, 0x47}});
    HostFn(keyboard, akPgDown, {{kNone, 0x151}, {kNone, 0x51}});
    HostFn(keyboard, akPgUp, {{kNone, 0x149}, {kNone, 0x49}});
    Fn(keyboard, "FieldExit", false, {{kNone, 0x4E}});
    Fn(keyboard, "FieldMinus", false, {{kNone, 0x4A}});
    Fn(keyboard, "FieldExit", false, {{kNone, 0x4E}});
    HostFn(keyboard, akSysReq, {{kLM, 0x57}, {kLM, 0x137}, {kLS, 0x01}, {kRS, 0x01}});
    HostFn(keyboard, kTestRequestKey, {{kLM, 0x0E}});
    PfKeys(keyboard);
    HostFn(keyboard, akPA1, {{kLM, 0x152}});
    HostFn(keyboard, akPA2, {{kLM, 0x147}});
    HostFn(keyboard, akPA3, {{kLM, 0x149}});
    Fn(keyboard, "NextLine", false, {{kLS, 0x1C}});
    HostFn(keyboard, akEnter, {{kNone, 0x11C}, {kNone, 0x1C}});
    CommonEditing(keyboard, {kRS, 0x1C});
    Fn(keyboard, "EraseEof", false, {{kRM, 0x14F}, {kRM, 0x4F}});
    Attn(keyboard);
    HostFn(keyboard, akPrint, {{kNone, 0x137}});
    Fn(keyboard, "Reset", false, {{kLC, 0x1D}, {kLC, 0x13}});
    Fn(keyboard, "Dup", false, {{kLC, 0x20}});
    Fn(keyboard, "FieldMark", false, {{kLC, 0x21}});
}

}  // namespace orv
