#include "platform/com/DispatchBinder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/com/CallFrame.h"
#include "platform/com/VariantConvert.h"

namespace orv::com {
namespace {

// Longer names match nothing a description holds; the bound keeps the fold on the stack.
constexpr std::size_t kMaxNameLength = 255;

// The name folded to ASCII upper case; false when it cannot be a described name.
bool FoldName(const OLECHAR* name, std::array<char, kMaxNameLength + 1>& folded) {
    std::size_t length = 0;
    for (; name[length] != 0; ++length) {
        if (length == kMaxNameLength) return false;
        char16_t c = name[length];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (c > 0x7E) return false;
        folded[length] = static_cast<char>(c);
    }
    folded[length] = 0;
    return true;
}

const MemberDesc* FindByName(const InterfaceDesc& type, const char* folded) {
    for (const InterfaceDesc* level = &type; level; level = level->base) {
        const auto* begin = level->names;
        const auto* end = begin + level->memberCount;
        const auto* found = std::lower_bound(begin, end, folded, [](const NameIndexEntry& entry, const char* name) {
            return std::strcmp(entry.upperName, name) < 0;
        });
        if (found != end && std::strcmp(found->upperName, folded) == 0) return &level->members[found->member];
    }
    return nullptr;
}

bool IsMissing(const VARIANT& value) {
    if (value.vt == VT_ERROR) return value.scode == DISP_E_PARAMNOTFOUND;
    if (value.vt == (VT_ERROR | VT_BYREF)) return value.pscode && *value.pscode == DISP_E_PARAMNOTFOUND;
    return false;
}

VARTYPE ConvertedType(const ParamDesc& param) { return param.type == VT_USERDEFINED ? VT_I4 : param.type; }

Variant DefaultOf(const DefaultDesc& value) {
    switch (value.type) {
    case VT_R8: return Variant(value.r);
    case VT_BSTR: return Variant(std::string_view(value.s ? value.s : ""));
    case VT_BOOL: return Variant(value.i != 0);
    case VT_EMPTY: return Variant();
    default: return Variant(value.i);
    }
}

// Where each declared parameter comes from in the caller's array (-1: not given).
struct ArgumentMap {
    std::array<std::int32_t, CallFrame::kMaxParams> source;
};

HRESULT MapArguments(const MemberDesc& member, const DISPPARAMS& params, ArgumentMap& map,
                     std::uint32_t* argumentError) {
    map.source.fill(-1);
    const std::uint32_t positional = params.cArgs - params.cNamedArgs;
    const bool isPut = member.kind == InvokeKind::PropertyPut || member.kind == InvokeKind::PropertyPutRef;
    if (isPut) {
        if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
        if (member.paramCount == 0 || positional > member.paramCount - 1u) return DISP_E_BADPARAMCOUNT;
        map.source[member.paramCount - 1] = 0;
    } else if (positional > member.paramCount) {
        return DISP_E_BADPARAMCOUNT;
    }
    for (std::uint32_t i = 0; i < positional; ++i) {
        map.source[i] = static_cast<std::int32_t>(params.cArgs - 1 - i);
    }
    if (isPut) return S_OK;
    for (std::uint32_t j = 0; j < params.cNamedArgs; ++j) {
        const DISPID id = params.rgdispidNamedArgs[j];
        if (id < 0 || id >= member.paramCount || map.source[static_cast<std::size_t>(id)] != -1) {
            if (argumentError) *argumentError = j;
            return DISP_E_PARAMNOTFOUND;
        }
        map.source[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(j);
    }
    return S_OK;
}

HRESULT FillFrame(const MemberDesc& member, const DISPPARAMS& params, const ArgumentMap& map,
                  CallFrame& frame, std::uint32_t* argumentError) {
    for (std::size_t i = 0; i < member.paramCount; ++i) {
        const ParamDesc& param = member.params[i];
        const std::int32_t from = map.source[i];
        const bool given = from >= 0 && !IsMissing(params.rgvarg[from]);
        if (!given) {
            if (!(param.flags & kParamOptional)) {
                if (from >= 0 && argumentError) *argumentError = static_cast<std::uint32_t>(from);
                return from >= 0 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
            }
            if (param.flags & kParamHasDefault) {
                frame.Arg(i) = DefaultOf(param.defaultValue);
                if (param.type != VT_VARIANT) frame.Arg(i).ChangeType(ConvertedType(param));
            } else if (param.type == VT_VARIANT) {
                frame.Arg(i) = Variant::Missing();
            } else {
                frame.Arg(i).ChangeType(ConvertedType(param));
            }
            continue;
        }
        const HRESULT converted = ConvertValue(params.rgvarg[from], 0,
                                               ConvertedType(param), *frame.Arg(i).Out());
        if (Failed(converted)) {
            if (argumentError) *argumentError = static_cast<std::uint32_t>(from);
            return converted;
        }
    }
    return S_OK;
}

// Writes a by-reference argument's new value into the caller's variable.
HRESULT WriteBack(const Variant& value, VARIANT& target) {
    if (!(target.vt & VT_BYREF) || !target.byref) return S_OK;
    const VARTYPE base = target.vt & ~VT_BYREF;
    if (base == VT_VARIANT) return VariantCopy(target.pvarVal, &value.Raw());
    VARIANT made;
    VariantInit(&made);
    if (const HRESULT converted = ConvertValue(value.Raw(), 0, base, made); Failed(converted)) return converted;
    switch (base) {
    case VT_I2: *target.piVal = made.iVal; break;
    case VT_I4: *target.plVal = made.lVal; break;
    case VT_R4: *target.pfltVal = made.fltVal; break;
    case VT_R8: *target.pdblVal = made.dblVal; break;
    case VT_CY: *target.pcyVal = made.cyVal; break;
    case VT_DATE: *target.pdate = made.date; break;
    case VT_BOOL: *target.pboolVal = made.boolVal; break;
    case VT_UI1: *target.pbVal = made.bVal; break;
    case VT_ERROR: *target.pscode = made.scode; break;
    case VT_BSTR: SysFreeString(*target.pbstrVal); *target.pbstrVal = made.bstrVal; break;
    case VT_DISPATCH: if (*target.ppdispVal) (*target.ppdispVal)->Release(); *target.ppdispVal = made.pdispVal; break;
    case VT_UNKNOWN: if (*target.ppunkVal) (*target.ppunkVal)->Release(); *target.ppunkVal = made.punkVal; break;
    case VT_ARRAY | VT_UI1: SafeArrayDestroy(*target.pparray); *target.pparray = made.parray; break;
    default: VariantClear(&made); return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

const MemberDesc* ChooseMember(const InterfaceDesc& type, DISPID id, std::uint16_t flags) {
    const bool wantsPut = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (wantsPut) {
        const bool byRef = flags & DISPATCH_PROPERTYPUTREF;
        const MemberDesc* first = FindMember(type, id, byRef ? InvokeKind::PropertyPutRef : InvokeKind::PropertyPut);
        return first ? first : FindMember(type, id, byRef ? InvokeKind::PropertyPut : InvokeKind::PropertyPutRef);
    }
    if (flags & DISPATCH_METHOD) {
        if (const auto* method = FindMember(type, id, InvokeKind::Method)) return method;
    }
    if (flags & DISPATCH_PROPERTYGET) return FindMember(type, id, InvokeKind::PropertyGet);
    return nullptr;
}

HRESULT CheckParams(const DISPPARAMS* params, std::uint16_t flags) {
    constexpr std::uint16_t kKnownFlags =
        DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    if (flags == 0 || (flags & ~kKnownFlags)) return E_INVALIDARG;
    if (!params) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    if (params->cArgs > CallFrame::kMaxParams) return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

}  // namespace

const MemberDesc* FindMember(const InterfaceDesc& type, DISPID id, InvokeKind kind) {
    for (const InterfaceDesc* level = &type; level; level = level->base) {
        const auto* begin = level->byDispatch;
        const auto* end = begin + level->memberCount;
        const auto* members = level->members;
        const auto* found = std::lower_bound(begin, end, id, [&](std::uint16_t index, DISPID wanted) {
            const MemberDesc& m = members[index];
            return m.id < wanted || (m.id == wanted && m.kind < kind);
        });
        if (found != end && members[*found].id == id && members[*found].kind == kind) return &members[*found];
    }
    return nullptr;
}

HRESULT LookUpNames(const InterfaceDesc& type, const OLECHAR* const* names, std::uint32_t count, DISPID* ids) {
    if (!names || count == 0) return E_INVALIDARG;
    if (!ids) return E_POINTER;
    for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return E_POINTER;
    std::array<char, kMaxNameLength + 1> folded;
    const MemberDesc* member = FoldName(names[0], folded) ? FindByName(type, folded.data()) : nullptr;
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->id;
    // Parameter names belong to the method or the get, whichever the description gives.
    if (const auto* method = FindMember(type, member->id, InvokeKind::Method)) {
        member = method;
    } else if (const auto* get = FindMember(type, member->id, InvokeKind::PropertyGet)) {
        member = get;
    }
    HRESULT result = S_OK;
    for (std::uint32_t i = 1; i < count; ++i) {
        if (!names[i] || !FoldName(names[i], folded)) {
            result = DISP_E_UNKNOWNNAME;
            continue;
        }
        for (std::uint16_t p = 0; p < member->paramCount; ++p) {
            std::array<char, kMaxNameLength + 1> paramName{};
            const char* declared = member->params[p].name;
            std::size_t n = 0;
            for (; declared[n] && n < kMaxNameLength; ++n) {
                const char c = declared[n];
                paramName[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            }
            if (std::strcmp(paramName.data(), folded.data()) == 0) ids[i] = p;
        }
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT InvokeMember(const InterfaceDesc& type, const ErrorSource& source, IDispatch* self,
                     const InvokeRequest& request) {
    if (const HRESULT checked = CheckParams(request.params, request.flags); Failed(checked)) return checked;
    const MemberDesc* member = ChooseMember(type, request.member, request.flags);
    if (!member || !member->thunk) return DISP_E_MEMBERNOTFOUND;
    const DISPPARAMS& params = *request.params;
    ArgumentMap map;
    if (const HRESULT mapped = MapArguments(*member, params, map, request.argumentError); Failed(mapped)) return mapped;
    CallFrame frame(member->paramCount);
    if (const HRESULT filled = FillFrame(*member, params, map, frame, request.argumentError); Failed(filled)) return filled;
    try {
        member->thunk(self, frame);
    } catch (...) {
        const ErrorParts parts = CurrentExceptionToError(source);
        ReportError(parts);
        if (request.exception) FillExcepInfo(parts, *request.exception);
        return DISP_E_EXCEPTION;
    }
    for (std::size_t i = 0; i < member->paramCount; ++i) {
        if (!(member->params[i].flags & kParamByRef) || map.source[i] < 0) continue;
        VARIANT& target = params.rgvarg[map.source[i]];
        if (IsMissing(target)) continue;
        if (const HRESULT written = WriteBack(frame.Arg(i), target); Failed(written)) {
            if (request.argumentError) *request.argumentError = static_cast<std::uint32_t>(map.source[i]);
            return written;
        }
    }
    if (request.result && member->result != VT_VOID) *request.result = frame.Result().Detach();
    return S_OK;
}

}  // namespace orv::com
