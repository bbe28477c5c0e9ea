#pragma once
// What a VBScript run leaves, spelled for table tests: the type and value of a variable
// ("Integer:7", "String:ab"), or the run's error as "#number@line:column" (0-based).
#include <string>

#include "tests/workbench/shell/vbs/VbsFakes.h"

namespace orv::script::vbs::test {

inline std::string Describe(const com::Variant& value) {
    switch (value.Type()) {
    case com::VT_EMPTY: return "Empty";
    case com::VT_NULL: return "Null";
    case com::VT_BOOL: return std::string("Boolean:") + (value.Bool() ? "True" : "False");
    case com::VT_I2: return "Integer:" + std::to_string(value.I2());
    case com::VT_I4: return "Long:" + std::to_string(value.I4());
    case com::VT_R8: return "Double:" + value.ToAnsi();
    case com::VT_UI1: return "Byte:" + std::to_string(value.UI1());
    case com::VT_DATE: return "Date";
    case com::VT_BSTR: return "String:" + value.Ansi();
    case com::VT_DISPATCH: return value.Raw().pdispVal ? "Object" : "Nothing";
    case com::VT_ARRAY | com::VT_VARIANT: return "Array";
    default: return "vt " + std::to_string(value.Type());
    }
}

// The error as the tables spell it: "#number@line:column".
inline std::string Spelled(const VbsError& error) {
    return "#" + std::to_string(error.Number) + "@" + std::to_string(error.Line) + ":" + std::to_string(error.Column);
}

}  // namespace orv::script::vbs::test
