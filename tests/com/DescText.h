#pragma once
// Small helpers the runtime's tests share: the description's name of a type, and the code a
// call by name failed with.
#include <functional>
#include <string>

#include "platform/com/OleError.h"
#include "platform/com/TypeDesc.h"

namespace orv::com::test {

// The type as a library description spells it; "void" for no result.
inline std::string TypeText(VARTYPE type, const char* typeName) {
    if (typeName) return typeName;
    switch (type) {
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_R8: return "R8";
    case VT_BSTR: return "BSTR";
    case VT_BOOL: return "BOOL";
    case VT_UI1: return "UI1";
    case VT_VARIANT: return "VARIANT";
    case VT_DISPATCH: return "DISPATCH";
    case VT_UNKNOWN: return "UNKNOWN";
    case VT_ARRAY | VT_UI1: return "BYTES";
    case VT_VOID: return "void";
    default: return "?" + std::to_string(type);
    }
}

// S_OK, or the code of the OleError the call threw.
inline HRESULT CodeOf(const std::function<void()>& call) {
    try {
        call();
        return S_OK;
    } catch (const OleError& error) {
        return error.Code();
    }
}

}  // namespace orv::com::test
