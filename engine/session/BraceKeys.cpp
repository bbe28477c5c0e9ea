#include "engine/session/BraceKeys.h"

#include "engine/base/AttentionKeys.h"

namespace orv {

namespace {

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

// The base knows 1 ... 38 but RESET and the left and right pages.
std::string_view BaseAidName(std::uint8_t number) { return AttentionKeyName(number, KeyReader::Braces); }

std::uint8_t BaseAidNumber(std::string_view name) { return AttentionKeyNumber(name, KeyReader::Braces).value_or(0); }

const KeyPolicy& BraceKeyPolicy() { return kBraceKeys; }

}  // namespace orv
