#include "platform/com/EventSink.h"

#include <algorithm>

#include "platform/com/ErrorInfo.h"

namespace orv::com {

HRESULT EventSink::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    for (const auto& [answered, other] : m_others) {
        if (answered == iid) return other->QueryInterface(IID_IDispatch, object);
    }
    if (std::find(m_eventIids.begin(), m_eventIids.end(), iid) == m_eventIids.end()) {
        return Object::QueryInterface(iid, object);
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT EventSink::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT EventSink::GetTypeInfo(std::uint32_t, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT EventSink::GetIDsOfNames(const IID&, const OLECHAR* const*, std::uint32_t, LCID, DISPID*) {
    return E_NOTIMPL;  // events are called by DISPID
}

HRESULT EventSink::Invoke(DISPID member, const IID&, LCID, std::uint16_t, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* exception, std::uint32_t*) {
    if (result) VariantInit(result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    try {
        return m_handler ? m_handler(member, params ? *params : none) : S_OK;
    } catch (...) {
        const ErrorParts parts = CurrentExceptionToError({IID_IDispatch, nullptr});
        if (exception) FillExcepInfo(parts, *exception);
        return DISP_E_EXCEPTION;
    }
}

}  // namespace orv::com
