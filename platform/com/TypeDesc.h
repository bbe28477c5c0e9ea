#pragma once
// The type information of a library as constant tables. The generator writes them from the
// library's description; they live as long as the module that holds them, so pointers into
// them stay valid while an object of that module is alive.
#include <cstdint>

#include "platform/com/ComTypes.h"

namespace orv::com {

class IDispatch;
class CallFrame;

enum class InvokeKind : std::uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

// Parameter flags.
inline constexpr std::uint16_t kParamOptional = 0x01;
inline constexpr std::uint16_t kParamByRef = 0x02;
inline constexpr std::uint16_t kParamHasDefault = 0x04;

// Member flags.
inline constexpr std::uint16_t kMemberHidden = 0x01;
inline constexpr std::uint16_t kMemberNonBrowsable = 0x02;
inline constexpr std::uint16_t kMemberRestricted = 0x04;

// Interface flags.
inline constexpr std::uint16_t kInterfaceDual = 0x01;
inline constexpr std::uint16_t kInterfaceDispatchOnly = 0x02;  // an event dispinterface

// A default value: an integer or Boolean (i), a real (r) or a text (s), tagged by type.
struct DefaultDesc {
    VARTYPE type = VT_EMPTY;
    std::int32_t i = 0;
    double r = 0;
    const char* s = nullptr;
};

struct ParamDesc {
    const char* name;
    VARTYPE type;
    const char* typeName;  // the enumeration or interface of VT_USERDEFINED, VT_DISPATCH; else null
    std::uint16_t flags;
    DefaultDesc defaultValue;
};

// Calls the typed member on the object with the frame's converted arguments.
using MemberThunk = void (*)(IDispatch* self, CallFrame& frame);

struct MemberDesc {
    DISPID id;
    const char* name;
    InvokeKind kind;
    const ParamDesc* params;
    std::uint16_t paramCount;
    VARTYPE result;  // VT_VOID for none
    const char* resultTypeName;
    std::uint16_t flags;
    const char* help;
    MemberThunk thunk;  // null for event members
};

// A member name folded to upper case, for lookups that ignore case; sorted by name.
struct NameIndexEntry {
    const char* upperName;
    std::uint16_t member;
};

struct InterfaceDesc {
    const char* name;
    IID iid;
    const char* help;
    const InterfaceDesc* base;  // null: derives straight from IDispatch
    std::uint16_t flags;
    const MemberDesc* members;  // in table order
    std::uint16_t memberCount;
    const NameIndexEntry* names;      // memberCount entries, sorted by upperName
    const std::uint16_t* byDispatch;  // member indexes sorted by (id, kind)
};

struct EnumValueDesc {
    const char* name;
    std::int32_t value;
};

struct EnumDesc {
    const char* name;
    const char* help;
    const EnumValueDesc* values;
    std::uint16_t valueCount;
    Guid guid{};  // null for an enumeration the library gives no GUID
};

struct CoclassDesc {
    const char* name;
    CLSID clsid;
    const char* help;
    const InterfaceDesc* defaultInterface;
    const InterfaceDesc* sourceInterface;  // null when the class raises no events
    const char* progId;                    // "Library.Coclass"
    const InterfaceDesc* secondSource = nullptr;  // a further event interface, when the class names one
};

struct TypeLibDesc {
    const char* name;
    Guid libid;
    std::uint16_t major;
    std::uint16_t minor;
    const char* help;
    const EnumDesc* const* enums;
    std::uint16_t enumCount;
    const InterfaceDesc* const* interfaces;
    std::uint16_t interfaceCount;
    const CoclassDesc* const* coclasses;
    std::uint16_t coclassCount;
};

}  // namespace orv::com
