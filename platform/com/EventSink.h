#pragma once
// The client's end of events: an object that a connection point accepts for any of a list of
// event interfaces and that hands each call to a function. It answers IDispatch and each
// listed IID (all with the same IDispatch), and hands a further sink for an IID given to
// Answer, for a client that hears a second event interface apart from the first.
#include <functional>
#include <utility>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace orv::com {

class EventSink final : public Object<IDispatch> {
public:
    // Called on the thread that calls the sink (the apartment's, Dispatcher.h); `params` holds
    // the arguments in the standard order and stays the caller's. What it returns goes back to
    // the relay, which ignores failures; an exception it throws becomes DISP_E_EXCEPTION.
    using Handler = std::function<HRESULT(DISPID id, DISPPARAMS& params)>;

    EventSink(std::vector<IID> eventIids, Handler handler)
        : m_eventIids(std::move(eventIids)), m_handler(std::move(handler)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override;
    // Asked for `iid`, the sink hands `other` (set up before the sink is advised).
    void Answer(const IID& iid, ComPtr<IDispatch> other) { m_others.emplace_back(iid, std::move(other)); }

    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, std::uint32_t count, LCID locale,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argumentError) override;

private:
    const std::vector<IID> m_eventIids;
    Handler m_handler;
    std::vector<std::pair<IID, ComPtr<IDispatch>>> m_others;
};

}  // namespace orv::com
