#pragma once
// The key strings of the session base: AID names by number (ENTER 1 ... HELP 38) and the
// typer policy of brace tokens ("{ENTER}", "{TAB}"), text typed from the cursor field's start.
#include <cstdint>
#include <string_view>

#include "engine/session/KeyTyper.h"

namespace orv {

// Empty for a number without a name.
std::string_view BaseAidName(std::uint8_t number);
// Any case; 0 for a text that names no AID.
std::uint8_t BaseAidNumber(std::string_view name);
const KeyPolicy& BraceKeyPolicy();

}  // namespace orv
