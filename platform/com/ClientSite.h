#pragma once
// The container's client site: one per embedded control. The site answers the ambient
// UserMode through its IDispatch; a container that designs its controls sets it to false.
// The site never holds its control, so a control that keeps its site makes no cycle.
//
// Threads: the apartment's main thread, as the controls it serves.
#include <atomic>

#include "platform/com/Dispatch.h"
#include "platform/com/OleControl.h"

namespace orv::com {

class ClientSite final : public Object<IOleClientSite, IDispatch> {
public:
    explicit ClientSite(bool userMode) : m_userMode(userMode) {}

    bool UserMode() const { return m_userMode.load(std::memory_order_relaxed); }
    // Controls read the ambient when they need it, so a change shows at their next read.
    void SetUserMode(bool userMode) { m_userMode.store(userMode, std::memory_order_relaxed); }

    HRESULT SaveObject() override;
    HRESULT ShowObject() override;
    HRESULT OnShowWindow(bool showing) override;
    HRESULT RequestNewObjectLayout() override;

    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, std::uint32_t count, LCID locale,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) override;

private:
    std::atomic<bool> m_userMode;
};

// A site in run mode (userMode true) or in design mode (false).
ComPtr<ClientSite> MakeClientSite(bool userMode = true);

// Whether a control with this site is being designed: only when the site's IDispatch
// answers the ambient UserMode with a value that reads False. No site, no IDispatch, a
// failing call or a value that is no Boolean all mean run mode, the safe default: a control
// in run mode does its work.
bool InDesignMode(IOleClientSite* site);

}  // namespace orv::com
