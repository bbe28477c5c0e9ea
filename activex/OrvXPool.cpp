/*
 * Hands out session controls over pooled sessions and takes the sessions back. Acquire picks the
 * control and session classes by m_type, and PooledControl ties the two together through a
 * component handle. ReleaseMember goes the other way, from the control's handle to its session,
 * and returns that session to its pool.
 */
#include "activex/OrvXPool.h"

#include "activex/ORV3270X.h"
#include "activex/ORV5250X.h"
#include "platform/ComponentHandles.h"
#include "platform/Format.h"

namespace orv::activex {
namespace {

// A control of class Control over a session of the pool, or null when the pool gives none.
template <class Control, class Session>
com::ComPtr<orvlib::IOrvXCom> PooledControl(const std::string& poolId, const std::string& sessionId,
                                            std::int32_t timeOut) {
    // Made before a session is taken, so a failure here has acquired nothing from the pool; when
    // the pool gives none, the unused control is simply released.
    com::ComPtr<com::IUnknown> made = Control::Create(nullptr);
    Session* session = Session::AcquireFromPool(poolId, sessionId, timeOut, UnknownIdRule::GiveNone);
    if (!session) return {};
    auto control = made.As<orvlib::IOrvXCom>();
    control->SetControlHandle(ComponentHandles::HandleOf(*session));
    return control;
}

}  // namespace

com::ComPtr<com::IUnknown> TOrvXPool::Create(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "The pool object is not aggregated");
    com::ComPtr<com::IDispatch> made(com::New<TOrvXPool>());
    return com::ComPtr<com::IUnknown>(made);
}

com::ComPtr<com::IDispatch> TOrvXPool::Acquire(const std::string& sessionId) {
    com::ComPtr<orvlib::IOrvXCom> control =
        m_type == orvlib::ct3270 ? PooledControl<TORV3270X, TOrv3270E>(m_id, sessionId, m_timeOut)
                                 : PooledControl<TORV5250X, TOrv5250>(m_id, sessionId, m_timeOut);
    if (!control) {
        throw com::OleError(E_UNEXPECTED, Format("The session pool \"%s\" is exhausted: it gives no session for \"%s\"",
                                                 m_id.c_str(), sessionId.c_str()));
    }
    return control;
}

void TOrvXPool::ReleaseMember(const com::ComPtr<com::IDispatch>& tn) {
    com::ComPtr<orvlib::IOrvXCom> control = tn.As<orvlib::IOrvXCom>();
    auto* returnable = dynamic_cast<PoolReturnable*>(control.Get());
    if (!returnable) throw com::OleError(E_NOINTERFACE, kInterfaceNotSupportedText);
    // A detached control fails here with the text that says where its session went.
    auto* session = ComponentHandles::ResolveAs<TOrvComApi>(control->GetControlHandle());
    // A handle that resolves to no session ends the call quietly, with the control left unmarked.
    if (!session) return;
    session->ReleaseToPool();
    // Comes last: if ReleaseToPool throws, the control has not yet been told that its session is
    // gone.
    returnable->ReturnedToPool();
}

}  // namespace orv::activex
