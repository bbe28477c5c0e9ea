#pragma once
// A 3270 control in an apartment on the benchmark's thread, pointed at a session that rebuilds
// as a connected one, with no host behind it: an unconnected session keeps no fields.
#include <memory>

#include "activex/ORV3270X.h"
#include "bench/SessionFeed.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"

namespace orv::bench {

class LiveControl {
public:
    LiveControl() : m_session(TOrvComApi::Make<ConnectedSession<TOrv3270E>>()) {
        com::CoInitialize(nullptr);
        m_control = activex::TORV3270X::Create(nullptr).As<com::IDispatch>();
        static_cast<orvlib::IORV3270X*>(m_control.Get())->SetControlHandle(ComponentHandles::HandleOf(*m_session));
    }
    ~LiveControl() {
        m_control.Reset();
        com::CoUninitialize();
    }
    LiveControl(const LiveControl&) = delete;
    LiveControl& operator=(const LiveControl&) = delete;

    com::IDispatch& Object() const { return *m_control; }
    TOrv3270E& Session() const { return *m_session; }

private:
    std::unique_ptr<ConnectedSession<TOrv3270E>> m_session;
    com::ComPtr<com::IDispatch> m_control;
};

}  // namespace orv::bench
