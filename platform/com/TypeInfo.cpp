#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchBinder.h"

namespace orv::com {
namespace {

struct Registry {
    std::mutex lock;
    std::vector<const TypeLibDesc*> libraries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

HRESULT GiveText(const char* text, BSTR* out) {
    if (!out) return S_OK;  // the caller did not ask for this part
    try {
        *out = AllocBstrFromAnsi(text ? text : "");
        return S_OK;
    } catch (...) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
}

class TypeLibObject;

// One type of a library: an enumeration, an interface or a coclass.
class TypeInfoObject final : public Object<ITypeInfo> {
public:
    TypeInfoObject(const TypeLibDesc& library, std::uint32_t index) : m_library(library), m_index(index) {
        const std::uint32_t enums = library.enumCount;
        const std::uint32_t interfaces = library.interfaceCount;
        if (index < enums) {
            m_enum = library.enums[index];
        } else if (index < enums + interfaces) {
            m_interface = library.interfaces[index - enums];
        } else {
            m_coclass = library.coclasses[index - enums - interfaces];
        }
    }

    HRESULT GetTypeAttr(TypeAttr* attr) override {
        if (!attr) return E_POINTER;
        *attr = TypeAttr{};
        if (m_enum) {
            attr->guid = m_enum->guid;
            attr->kind = TypeKind::Enum;
            attr->varCount = m_enum->valueCount;
        } else if (m_interface) {
            attr->guid = m_interface->iid;
            attr->kind = (m_interface->flags & kInterfaceDispatchOnly) ? TypeKind::DispInterface : TypeKind::Interface;
            attr->flags = m_interface->flags;
            attr->funcCount = m_interface->memberCount;
            attr->implTypeCount = 1;
        } else {
            attr->guid = m_coclass->clsid;
            attr->kind = TypeKind::Coclass;
            attr->implTypeCount = 1 + (m_coclass->sourceInterface ? 1 : 0) + (m_coclass->secondSource ? 1 : 0);
        }
        return S_OK;
    }

    HRESULT GetFuncDesc(std::uint32_t index, const MemberDesc** member) override {
        if (!member) return E_POINTER;
        *member = nullptr;
        if (!m_interface || index >= m_interface->memberCount) return TYPE_E_ELEMENTNOTFOUND;
        *member = &m_interface->members[index];
        return S_OK;
    }

    HRESULT GetVarDesc(std::uint32_t index, const EnumValueDesc** value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!m_enum || index >= m_enum->valueCount) return TYPE_E_ELEMENTNOTFOUND;
        *value = &m_enum->values[index];
        return S_OK;
    }

    HRESULT GetImplType(std::uint32_t index, ITypeInfo** info, std::int32_t* flags) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        const InterfaceDesc* type = nullptr;
        std::int32_t typeFlags = 0;
        if (m_interface && index == 0) {
            type = m_interface->base;
            if (!type) return S_FALSE;  // straight from IDispatch, which the library does not describe
        } else if (m_coclass && index == 0) {
            type = m_coclass->defaultInterface;
            typeFlags = IMPLTYPEFLAG_FDEFAULT;
        } else if (m_coclass && index == 1 && m_coclass->sourceInterface) {
            type = m_coclass->sourceInterface;
            typeFlags = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        } else if (m_coclass && index == 2 && m_coclass->sourceInterface && m_coclass->secondSource) {
            type = m_coclass->secondSource;
            typeFlags = IMPLTYPEFLAG_FSOURCE;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (flags) *flags = typeFlags;
        *info = MakeInterfaceTypeInfo(m_library, *type).Detach();
        return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetIDsOfNames(const OLECHAR* const* names, std::uint32_t count, DISPID* ids) override {
        if (!m_interface) return DISP_E_UNKNOWNNAME;
        return LookUpNames(*m_interface, names, count, ids);
    }

    HRESULT GetDocumentation(DISPID memberId, BSTR* name, BSTR* help) override {
        const char* typeName = m_enum ? m_enum->name : m_interface ? m_interface->name : m_coclass->name;
        const char* typeHelp = m_enum ? m_enum->help : m_interface ? m_interface->help : m_coclass->help;
        if (memberId == DISPID_UNKNOWN) {
            if (Failed(GiveText(typeName, name))) return E_OUTOFMEMORY;
            return GiveText(typeHelp, help);
        }
        if (!m_interface) return TYPE_E_ELEMENTNOTFOUND;
        for (const InterfaceDesc* level = m_interface; level; level = level->base) {
            for (std::uint16_t i = 0; i < level->memberCount; ++i) {
                if (level->members[i].id != memberId) continue;
                if (Failed(GiveText(level->members[i].name, name))) return E_OUTOFMEMORY;
                return GiveText(level->members[i].help, help);
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetContainingTypeLib(ITypeLib** library, std::uint32_t* index) override;

private:
    const TypeLibDesc& m_library;
    std::uint32_t m_index;
    const EnumDesc* m_enum = nullptr;
    const InterfaceDesc* m_interface = nullptr;
    const CoclassDesc* m_coclass = nullptr;
};

class TypeLibObject final : public Object<ITypeLib> {
public:
    explicit TypeLibObject(const TypeLibDesc& library) : m_library(library) {}

    std::uint32_t GetTypeInfoCount() override {
        return std::uint32_t{m_library.enumCount} + m_library.interfaceCount + m_library.coclassCount;
    }

    HRESULT GetTypeInfo(std::uint32_t index, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
        *info = New<TypeInfoObject>(m_library, index).Detach();
        return S_OK;
    }

    HRESULT GetTypeInfoOfGuid(const Guid& guid, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        const std::uint32_t enums = m_library.enumCount;
        for (std::uint32_t i = 0; i < m_library.interfaceCount; ++i) {
            if (m_library.interfaces[i]->iid == guid) return GetTypeInfo(enums + i, info);
        }
        for (std::uint32_t i = 0; i < m_library.coclassCount; ++i) {
            if (m_library.coclasses[i]->clsid == guid) return GetTypeInfo(enums + m_library.interfaceCount + i, info);
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetLibAttr(Guid* libid, std::uint16_t* major, std::uint16_t* minor) override {
        if (!libid || !major || !minor) return E_POINTER;
        *libid = m_library.libid;
        *major = m_library.major;
        *minor = m_library.minor;
        return S_OK;
    }

    HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* help) override {
        if (index == -1) {
            if (Failed(GiveText(m_library.name, name))) return E_OUTOFMEMORY;
            return GiveText(m_library.help, help);
        }
        ComPtr<ITypeInfo> info;
        if (index < 0) return TYPE_E_ELEMENTNOTFOUND;
        if (const HRESULT found = GetTypeInfo(static_cast<std::uint32_t>(index), info.Out()); Failed(found)) return found;
        return info->GetDocumentation(DISPID_UNKNOWN, name, help);
    }

private:
    const TypeLibDesc& m_library;
};

HRESULT TypeInfoObject::GetContainingTypeLib(ITypeLib** library, std::uint32_t* index) {
    if (!library) return E_POINTER;
    *library = New<TypeLibObject>(m_library).Detach();
    if (index) *index = m_index;
    return S_OK;
}

// Type information of a type no library describes: its name and nothing more.
class NamedTypeInfo final : public Object<ITypeInfo> {
public:
    NamedTypeInfo(std::string name, std::span<const MemberDesc> members) : m_name(std::move(name)), m_members(members) {}

    HRESULT GetTypeAttr(TypeAttr* attr) override {
        if (!attr) return E_POINTER;
        *attr = TypeAttr{};
        attr->kind = TypeKind::DispInterface;
        attr->funcCount = static_cast<std::uint16_t>(m_members.size());
        return S_OK;
    }
    HRESULT GetFuncDesc(std::uint32_t index, const MemberDesc** member) override {
        if (!member) return E_POINTER;
        *member = index < m_members.size() ? &m_members[index] : nullptr;
        return *member ? S_OK : TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetVarDesc(std::uint32_t, const EnumValueDesc** value) override {
        if (value) *value = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetImplType(std::uint32_t, ITypeInfo** info, std::int32_t*) override {
        if (info) *info = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetIDsOfNames(const OLECHAR* const*, std::uint32_t, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT GetDocumentation(DISPID member, BSTR* name, BSTR* help) override {
        if (member != DISPID_UNKNOWN) return TYPE_E_ELEMENTNOTFOUND;
        if (Failed(GiveText(m_name.c_str(), name))) return E_OUTOFMEMORY;
        return GiveText(nullptr, help);
    }
    HRESULT GetContainingTypeLib(ITypeLib** library, std::uint32_t*) override {
        if (library) *library = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }

private:
    std::string m_name;
    std::span<const MemberDesc> m_members;
};

}  // namespace

ComPtr<ITypeInfo> MakeNamedTypeInfo(std::string_view name, std::span<const MemberDesc> members) {
    return New<NamedTypeInfo>(std::string(name), members);
}

void RegisterTypeLib(const TypeLibDesc& library) {
    auto& registry = TheRegistry();
    std::scoped_lock hold(registry.lock);
    registry.libraries.push_back(&library);
}

void UnregisterTypeLib(const TypeLibDesc& library) {
    auto& registry = TheRegistry();
    std::scoped_lock hold(registry.lock);
    std::erase(registry.libraries, &library);
}

ComPtr<ITypeInfo> MakeInterfaceTypeInfo(const TypeLibDesc& library, const InterfaceDesc& type) {
    for (std::uint32_t i = 0; i < library.interfaceCount; ++i) {
        if (library.interfaces[i] == &type) return New<TypeInfoObject>(library, library.enumCount + i);
    }
    return {};
}

extern "C" HRESULT DllGetTypeLib(const Guid* libid, std::uint16_t major, std::uint16_t minor, ITypeLib** library) {
    if (!libid || !library) return E_POINTER;
    *library = nullptr;
    auto& registry = TheRegistry();
    std::scoped_lock hold(registry.lock);
    for (const TypeLibDesc* candidate : registry.libraries) {
        if (candidate->libid == *libid && candidate->major == major && candidate->minor >= minor) {
            *library = New<TypeLibObject>(*candidate).Detach();
            return S_OK;
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

}  // namespace orv::com
