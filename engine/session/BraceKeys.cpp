#include "engine/session/BraceKeys.h"

#include <array>

#include "engine/base/Variant.h"

namespace orv {

namespace {

constexpr std::array<std::string_view, 39> kAidNames = {
    "",     "ENTER", "CLEAR", "ATTN", "SYSREQ", "PF1",  "PF2",  "PF3",  "PF4",  "PF5",   "PF6",  "PF7",  "PF8",
    "PF9",  "PF10",  "PF11",  "PF12", "PF13",   "PF14", "PF15", "PF16", "PF17", "PF18",  "PF19", "PF20", "PF21",
    "PF22", "PF23",  "PF24",  "PA1",  "PA2",    "PA3",  "",     "PGUP", "PGDOWN", "",    "",     "PRINT", "HELP"};

constexpr KeyPolicy kBraceKeys{
    .syntax = KeySyntax::Braces,
    .typing = KeyTyping::FromFieldStart,
    .cursorRange = CursorRange::HalfOpen,
    .cursorError = CursorError::Parameter,
    .aidOf = [](std::string_view name) -> std::optional<std::uint8_t> {
        if (const std::uint8_t number = BaseAidNumber(name); number != 0) return number;
        return std::nullopt;
    },
    .alt = AltPrefix::DirectlyBefore,  // no "@A" in this syntax
    .tabsNeedCursorField = true,
    .backTabMovesCursor = true,
    .backTabQuietWithoutFields = false,
};

}  // namespace

std::string_view BaseAidName(std::uint8_t number) { return number < kAidNames.size() ? kAidNames[number] : ""; }

std::uint8_t BaseAidNumber(std::string_view name) {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < kAidNames.size(); ++i) {
        if (!kAidNames[i].empty() && EqualsIgnoringCase(kAidNames[i], name)) return static_cast<std::uint8_t>(i);
    }
    return 0;
}

const KeyPolicy& BraceKeyPolicy() { return kBraceKeys; }

}  // namespace orv
