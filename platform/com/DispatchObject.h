#pragma once
// The base of an object reached by name: it answers IDispatch for its primary (dual)
// interface from that interface's generated description, ISupportErrorInfo for all it
// implements, and the listed further interfaces.
//
// `Primary` is a generated interface (it names `Desc()` and `Library()`). When `Derived`
// names its coclass (`static const CoclassDesc& Coclass()`), errors carry the coclass's
// default interface and ProgID; otherwise the primary interface and no source. While the
// apartment exists (Activation.h), calls by name from another thread answer RPC_E_WRONG_THREAD.
#include "platform/com/Activation.h"
#include "platform/com/DispatchBinder.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Unknown.h"

namespace orv::com {

template <class Derived, class Primary, class... Others>
class DispatchObject : public Object<Primary, ISupportErrorInfo, Others...> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    HRESULT GetTypeInfo(std::uint32_t index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        try {
            *info = MakeInterfaceTypeInfo(Primary::Library(), Primary::Desc()).Detach();
            return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, std::uint32_t count, LCID,
                          DISPID* ids) override {
        if (IsWrongThread()) return RPC_E_WRONG_THREAD;
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return LookUpNames(Primary::Desc(), names, count, ids);
    }

    HRESULT Invoke(DISPID member, const IID& iid, LCID, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) override {
        if (IsWrongThread()) return RPC_E_WRONG_THREAD;
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return InvokeMember(Primary::Desc(), Source(), static_cast<Primary*>(this),
                            {member, flags, params, result, exception, argumentError});
    }

    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override { return ImplementsInterface(iid) ? S_OK : S_FALSE; }

    // Whether objects of this class answer `iid` (beside IUnknown, IDispatch and
    // ISupportErrorInfo): what a module checks its class table against when it loads.
    static bool ImplementsInterface(const IID& iid) {
        return detail::Implements<Primary>(iid) || (detail::Implements<Others>(iid) || ...);
    }

    // Who reports this object's errors.
    static ErrorSource Source() {
        if constexpr (requires { Derived::Coclass(); }) {
            const CoclassDesc& coclass = Derived::Coclass();
            return {coclass.defaultInterface->iid, coclass.progId};
        } else {
            return {Primary::kIid, nullptr};
        }
    }

protected:
    // Runs a member guarded, for callers of the typed members that need an HRESULT.
    template <class Body>
    static HRESULT Guarded(Body&& body) noexcept {
        return CallGuarded(Source(), std::forward<Body>(body));
    }
};

}  // namespace orv::com
