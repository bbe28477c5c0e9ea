#pragma once
// Calls by name (IDispatch) and the subset of type information (ITypeInfo, ITypeLib) that the
// component library describes itself with. Argument arrays come in the standard order: the
// last argument first, a put's value named DISPID_PROPERTYPUT.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/TypeDesc.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace orv::com {

class ITypeInfo;
class ITypeLib;

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    std::uint32_t cArgs;
    std::uint32_t cNamedArgs;
};

struct EXCEPINFO {
    std::uint16_t wCode;
    std::uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    std::uint32_t dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Frees the texts of a filled EXCEPINFO and zeroes it.
void ClearExcepInfo(EXCEPINFO& info);

class IDispatch : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDispatch;
    using Base = IUnknown;
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, std::uint32_t count,
                                  LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           std::uint32_t* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

enum class TypeKind : std::uint16_t { Enum, Interface, DispInterface, Coclass };

// Implemented-type flags of GetImplType.
inline constexpr std::int32_t IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr std::int32_t IMPLTYPEFLAG_FSOURCE = 0x2;

struct TypeAttr {
    Guid guid;  // null for an enumeration the library gives no GUID
    TypeKind kind;
    std::uint16_t flags;  // the interface flags
    std::uint16_t funcCount;
    std::uint16_t varCount;
    std::uint16_t implTypeCount;  // an interface's base, a coclass's default and source
};


class ITypeInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITypeInfo;
    using Base = IUnknown;
    virtual HRESULT GetTypeAttr(TypeAttr* attr) = 0;
    // The member at `index` in table order; the description outlives this type information.
    virtual HRESULT GetFuncDesc(std::uint32_t index, const MemberDesc** member) = 0;
    virtual HRESULT GetVarDesc(std::uint32_t index, const EnumValueDesc** value) = 0;
    virtual HRESULT GetImplType(std::uint32_t index, ITypeInfo** info, std::int32_t* flags) = 0;
    virtual HRESULT GetIDsOfNames(const OLECHAR* const* names, std::uint32_t count, DISPID* ids) = 0;
    // DISPID_UNKNOWN (-1) documents the type itself.
    virtual HRESULT GetDocumentation(DISPID member, BSTR* name, BSTR* help) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, std::uint32_t* index) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITypeLib;
    using Base = IUnknown;
    virtual std::uint32_t GetTypeInfoCount() = 0;
    // Types in the order enumerations, interfaces, coclasses.
    virtual HRESULT GetTypeInfo(std::uint32_t index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const Guid& guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(Guid* libid, std::uint16_t* major, std::uint16_t* minor) = 0;
    // Index -1 documents the library itself.
    virtual HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* help) = 0;

protected:
    ~ITypeLib() = default;
};

// Generated libraries register their description when their module starts, so that
// DllGetTypeLib finds them; registration holds a pointer, never a copy.
void RegisterTypeLib(const TypeLibDesc& library);
void UnregisterTypeLib(const TypeLibDesc& library);
ComPtr<ITypeInfo> MakeInterfaceTypeInfo(const TypeLibDesc& library, const InterfaceDesc& type);
// Type information that names its type (GetDocumentation of DISPID_UNKNOWN), for objects no
// library describes: the name scripts' TypeName shows for them. members, which outlive it,
// are what GetFuncDesc answers: a script engine that cannot tell a call from a read (JScript)
// learns from their kinds which members are called.
ComPtr<ITypeInfo> MakeNamedTypeInfo(std::string_view name, std::span<const MemberDesc> members = {});

extern "C" {
// The registered library `libid` with this major version and at least this minor version;
// TYPE_E_LIBNOTREGISTERED when there is none.
HRESULT DllGetTypeLib(const Guid* libid, std::uint16_t major, std::uint16_t minor, ITypeLib** library);
}

}  // namespace orv::com
