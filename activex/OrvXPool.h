#pragma once
// The session pool object: gives out 3270 or 5250 session controls over sessions of a named,
// process-wide pool (PoolList) and takes them back, so that a later client takes over a
// session an earlier one left, still connected and signed on, instead of connecting again.
// Everyone who knows a pool's Id shares its sessions.
//
// Every member that names a pool looks it up afresh by Id (ignoring case), making an empty
// one when there is none; two pool objects with one Id share one pool. A control that Release
// took the session from fails its members from then on with kReturnedToPoolText.
//
// Threads: members on the apartment thread; the pools themselves are safe between threads.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/OrvLibModule.h"
#include "engine/session/OrvPool.h"
#include "platform/com/DispatchObject.h"

namespace orv::activex {

inline constexpr const char* kDefaultPoolId = "default";
inline constexpr std::int32_t kDefaultPoolTimeOut = 5;  // minutes of inactivity
inline constexpr const char* kInterfaceNotSupportedText = "Interface not supported";

class TOrvXPool final : public com::DispatchObject<TOrvXPool, orvlib::IOrvXPool> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXPoolCoclass(); }
    static com::ComPtr<com::IUnknown> Create(com::IUnknown* outer);

    // A new session control (IOrvXCom) over a session of the pool: one in use under
    // sessionId is shared, else a free one is taken (any for an empty id), else one is made
    // while the pool has room and sessionId is not "???". Fails with an automation error
    // naming the pool when it gives none.
    com::ComPtr<com::IDispatch> Acquire(const std::string& sessionId) override;
    // Gives the session of control `tn` back to its pool and detaches the control. "Interface
    // not supported" for anything that is not a session control.
    void ReleaseMember(const com::ComPtr<com::IDispatch>& tn) override;
    std::string GetId() override { return m_id; }
    void SetId(const std::string& value) override { m_id = value; }
    orvlib::OrvXComType GetType() override { return m_type; }
    // Any value but ct3270 gives 5250 controls.
    void SetType(orvlib::OrvXComType value) override { m_type = value; }
    std::int32_t GetTimeOut() override { return m_timeOut; }
    void SetTimeOut(std::int32_t value) override { m_timeOut = value; }
    std::int32_t GetSize() override { return Pool().Size(); }
    void SetSize(std::int32_t value) override { Pool().SetSize(value); }
    std::int32_t GetCount() override { return Pool().Count(); }
    std::int32_t GetAcquiredCount() override { return Pool().AcquiredCount(); }
    std::int32_t GetReleasedCount() override { return Pool().ReleasedCount(); }
    void ReleaseAll() override { Pool().ReleaseAll(); }

private:
    TObjectPool& Pool() const { return PoolList().GetPool(m_id); }

    com::ModuleReference m_hold{OrvLibModule()};
    std::string m_id = kDefaultPoolId;
    orvlib::OrvXComType m_type = orvlib::ct3270;
    std::int32_t m_timeOut = kDefaultPoolTimeOut;
};

}  // namespace orv::activex
