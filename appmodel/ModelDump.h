#pragma once
// A model as text, one line a node and two spaces of indent a level: the class, the Desc in
// double quotes, then Name=value pairs (texts in double quotes, a reference as its target's
// Desc in double quotes or "-" when unbound): the root's InitialScreen, a screen's CursorPos, a
// link's TargetScreen, AidKey, ActionFieldData and AsyncTime. With fields, each screen's fields
// follow it one level deeper with Row, Col, Len, Attr and Data.
#include "appmodel/HostNode.h"

#include <string>
#include <string_view>

namespace orv {

std::string DumpModel(THostNode& root, bool fields);
// The key's recorded name ("PF01", "ENTER", "PGDOWN"), NONE for a timed action.
std::string_view AidKeyName(TAidKey key);

}  // namespace orv
