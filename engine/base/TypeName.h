#pragma once
// The readable name of a type, for names a class reports of itself.
#include <string>
#include <typeinfo>

namespace orv {

// The demangled name without namespaces ("TOrv3270E"); the raw name when it does not demangle.
std::string UnqualifiedTypeName(const std::type_info& type);

}  // namespace orv
