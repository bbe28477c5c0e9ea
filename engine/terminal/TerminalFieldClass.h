#pragma once
// The field class of a terminal type, for readers that make the fields of either display kind
// from text (XML screen documents) and must not know the 3270 or 5250 classes themselves.
#include "engine/fields/OrvField.h"

#include <string_view>

namespace orv {

// Exactly "3270" gives the 3270 field class; any other text the 5250 one.
OrvFieldClass TerminalFieldClass(std::string_view terminalType);

}  // namespace orv
