#pragma once
// The trace control: a session's traffic and calls into trace files, to viewers over TCP, or
// into the library's own viewer window (TOrvTrace). TelnetControl links the session control
// to trace; a sync control links this one through its TraceControl and its waits are traced.
//
// While the container designs the control, Active is a flag of the control alone: a form
// being laid out must neither write files nor hold a port.
//
// The viewer is a window: ShowTrace and Visible True fail without a display, before Port or
// Active change. HideTrace and Visible False work anywhere.
//
// Threads: members on the apartment thread.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "automation/OrvTrace.h"

namespace orv::activex {

class TOrvXTrace final : public OrvXControl<TOrvXTrace, orvlib::IOrvXTrace, TOrvTrace> {
public:
    static constexpr const char* kAboutLine = "Orvane Trace ActiveX Control";
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXTraceCoclass(); }

    // A new control starts with no viewer showing.
    void BindEvents() { Own().SetVisible(false); }

    // Nothing while inactive, and no error either.
    void Trace(const std::string& msg) override { Current().WriteRecord(msg, trText, kTraceKind); }
    // Only the record types a program may write; readers take the others (fields, bytes) as
    // what they are, so E_INVALIDARG and nothing written for them.
    void TraceEx(std::int32_t kind, const std::string& msg) override;
    std::string GetDirectory() override { return Current().Directory(); }
    void SetDirectory(const std::string& value) override { Current().SetDirectory(value); }
    std::int32_t GetPort() override { return Current().Port(); }
    void SetPort(std::int32_t value) override { Current().SetPort(value); }
    bool GetActive() override { return DesignMode() ? m_designActive : Current().Active(); }
    void SetActive(bool value) override;
    bool GetHidePasswordFields() override { return Current().HidePasswordFields(); }
    void SetHidePasswordFields(bool value) override { Current().SetHidePasswordFields(value); }
    bool GetPurgeTraceFiles() override { return Current().PurgeTraceFiles(); }
    void SetPurgeTraceFiles(bool value) override { Current().SetPurgeTraceFiles(value); }
    // Null or anything but a control or a handle unlinks.
    void SetTelnetControl(const com::Variant& value) override;
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    bool GetVisible() override { return Current().Visible(); }
    void SetVisible(bool value) override;
    void ShowTrace() override;
    void HideTrace() override { Current().HideTrace(); }

private:
    bool m_designActive = false;
};

}  // namespace orv::activex
