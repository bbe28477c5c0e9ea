#pragma once
// The sync control: waits for host conditions on a linked session control, through a wait
// object of its own (TOrvSync) beside the one every session owns. TelnetControl links any
// session control (the display sessions, the printer sessions, the XML ones); TraceControl
// links a component that takes trace records (IOrvTrace).
//
// Without a linked session the waits, SendKeys, Connect and Disconnect fail with an
// automation error that names the missing link: the wait object logs through its session, and
// a wait that quietly answered False would look like a time-out. IsConnected answers False.
//
// Threads: members on the apartment thread; a wait there keeps running the calls queued for
// it (TOrvSync), so the linked session's events still arrive.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "engine/session/OrvSync.h"

namespace orv::activex {

inline constexpr const char* kNoSessionLinkedText =
    "The sync control has no session: link a session control through TelnetControl first";

class TOrvXSync final : public OrvXControl<TOrvXSync, orvlib::IOrvXSync, TOrvSync> {
public:
    static constexpr const char* kAboutLine = "Orvane Synchro ActiveX Control";
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXSyncCoclass(); }

    bool IsConnected() override { return Current().IsConnected(); }
    bool WaitForNewUnlock(std::int32_t timeOut) override { return Linked().WaitForNewUnlock(timeOut); }
    bool WaitForNewScreen(std::int32_t timeOut) override { return Linked().WaitForNewScreen(timeOut); }
    bool WaitForScreen(std::int32_t timeOut) override { return Linked().WaitForScreen(timeOut, false); }
    bool WaitForUnlock(std::int32_t timeOut) override { return Linked().WaitForUnlock(timeOut); }
    bool WaitForConnect(std::int32_t timeOut) override { return Linked().WaitForConnect(timeOut); }
    std::int32_t GetWaitTimeout() override { return Current().WaitTimeout(); }
    void SetWaitTimeout(std::int32_t value) override { Current().SetWaitTimeout(value); }
    bool Wait(std::int32_t timeOut) override { return Linked().Wait(timeOut); }
    // Stops at the first wait that fails; that is no error.
    void SendKeys(const std::string& keys) override { Linked().SendKeys(keys); }
    bool WaitForDisconnect(std::int32_t timeOut) override { return Linked().WaitForDisconnect(timeOut); }
    bool Connect(std::int32_t timeOut) override { return Linked().Connect(timeOut); }
    bool Disconnect(std::int32_t timeOut) override { return Linked().Disconnect(timeOut); }
    std::int32_t GetEmptyScreenDelay() override { return Current().EmptyScreenDelay(); }
    void SetEmptyScreenDelay(std::int32_t value) override { Current().SetEmptyScreenDelay(value); }
    // The value last given, when it was a control (VT_DISPATCH); empty otherwise.
    com::Variant GetTelnetControl() override { return m_telnetControl; }
    // Keeps the value, then links the session it names; anything but a control, a handle or
    // null unlinks, and unlinking the session also unlinks the trace.
    void SetTelnetControl(const com::Variant& value) override;
    com::Variant GetTraceControl() override { return m_traceControl; }
    void SetTraceControl(const com::Variant& value) override;
    bool WaitFor(const std::string& value, std::int32_t timeOut) override {
        return Linked().WaitFor(value, timeOut, false, 0);
    }
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    bool WaitForStartDoc(std::int32_t timeOut) override { return Linked().WaitForStartDoc(timeOut); }
    bool WaitForEndDoc(std::int32_t timeOut) override { return Linked().WaitForEndDoc(timeOut); }
    bool WaitForData(std::int32_t timeOut) override { return Linked().WaitForData(timeOut); }
    // The 0-based index of the first text of `values` (cut at every ";", empty pieces kept)
    // that stood on the screen, -1 when none came in time.
    std::int32_t WaitForEx(const std::string& values, std::int32_t timeOut) override;

    // Lets go of the kept controls before the wait object goes.
    ~TOrvXSync() override;

private:
    // The wait object, when a session is linked.
    TOrvSync& Linked() const;

    com::Variant m_telnetControl;
    com::Variant m_traceControl;
};

}  // namespace orv::activex
