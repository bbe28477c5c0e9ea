/*
 * Picks a display kind's field class by exact text comparison, so callers need neither field
 * header.
 */
#include "engine/terminal/TerminalFieldClass.h"

#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"

namespace orv {

OrvFieldClass TerminalFieldClass(std::string_view terminalType) {
    return terminalType == "3270" ? FieldClassOf<TOrv3270Field> : FieldClassOf<TOrv5250Field>;
}

}  // namespace orv
