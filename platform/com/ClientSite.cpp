#include "platform/com/ClientSite.h"

namespace orv::com {

// A plain container: nothing to save, no window to show the object in.
HRESULT ClientSite::SaveObject() { return E_NOTIMPL; }
HRESULT ClientSite::ShowObject() { return S_OK; }
HRESULT ClientSite::OnShowWindow(bool) { return S_OK; }
HRESULT ClientSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT ClientSite::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT ClientSite::GetTypeInfo(std::uint32_t, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT ClientSite::GetIDsOfNames(const IID&, const OLECHAR* const*, std::uint32_t count, LCID, DISPID* ids) {
    // Ambient properties are read by DISPID; no name resolves.
    if (ids) {
        for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT ClientSite::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO*, std::uint32_t*) {
    if (result) VariantInit(result);
    if (member != DISPID_AMBIENT_USERMODE || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (!result) return E_POINTER;
    result->vt = VT_BOOL;
    result->boolVal = UserMode() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

ComPtr<ClientSite> MakeClientSite(bool userMode) { return New<ClientSite>(userMode); }

bool InDesignMode(IOleClientSite* site) {
    if (!site) return false;
    ComPtr<IDispatch> ambient;
    if (Failed(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ambient.Out()))) || !ambient) {
        return false;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant value;
    if (Failed(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               value.Out(), nullptr, nullptr))) {
        return false;
    }
    // An empty answer converts to False, yet says nothing: it is no reading.
    if (value.Type() == VT_EMPTY || Failed(value.ChangeType(VT_BOOL))) return false;
    return !value.Bool();
}

}  // namespace orv::com
