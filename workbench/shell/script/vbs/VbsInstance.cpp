#include "workbench/shell/script/vbs/VbsInstance.h"

#include <utility>

#include "platform/HResult.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script::vbs {

VbsInstance::VbsInstance(std::shared_ptr<const ClassDef> cls, std::shared_ptr<HostLink> link)
    : m_class(std::move(cls)), m_link(std::move(link)), m_fields(static_cast<std::size_t>(m_class->fields)) {}

std::uint32_t VbsInstance::Release() {
    const std::uint32_t left = Drop();
    if (left != 0) return left;
    if (ObjectHost* host = m_link->host) {
        host->LastRelease(*this);
    } else {
        Free();
    }
    return 0;
}

HRESULT VbsInstance::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT VbsInstance::GetTypeInfo(std::uint32_t index, com::LCID, com::ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = com::MakeNamedTypeInfo(m_class->name).Detach();
    return S_OK;
}

HRESULT VbsInstance::GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                                   com::DISPID* ids) {
    HRESULT answer = S_OK;
    for (std::uint32_t n = 0; n < count; ++n) {
        const int member = m_class->Find(UpperName(com::AnsiFromBstr(names[n])));
        const bool visible = member >= 0 && m_class->members[static_cast<std::size_t>(member)].isPublic;
        ids[n] = visible ? member + 1 : com::DISPID_UNKNOWN;
        if (!visible) answer = DISP_E_UNKNOWNNAME;
    }
    return answer;
}

HRESULT VbsInstance::Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t flags, com::DISPPARAMS* params,
                            com::VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) {
    ObjectHost* host = m_link->host;
    if (!host) return E_UNEXPECTED;
    if (!params) return E_INVALIDARG;
    const int member = id == com::DISPID_VALUE ? m_class->defaultMember : id - 1;
    if (member < 0 || member >= static_cast<int>(m_class->members.size())) return DISP_E_MEMBERNOTFOUND;
    // Keeps the instance for the call: a member may drop the script's last reference to it.
    com::ComPtr<VbsInstance> keep(this);
    return host->InvokeMember(*this, member, flags, params, result, exception);
}

}  // namespace orv::script::vbs
