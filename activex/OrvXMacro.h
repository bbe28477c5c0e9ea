#pragma once
// The macro control: records what is typed and sent on a linked session as a named macro and
// plays macros back (TOrvMacro). TelnetControl links the session control, ProfilesControl
// the store the macros are kept in; without a store a macro name is a file path.
//
// Events go to every sink, newest first. Those a client's own call causes arrive during that
// call; those of a playing or recording macro are handed to the apartment's thread.
//
// Threads: members on the apartment thread.
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "automation/macro/OrvMacro.h"

namespace orv::activex {

// DISPIDs of the macro events (IOrvXMacroEvents).
enum MacroEventId : com::DISPID {
    kOnStartRecording = 1,
    kOnStopRecording = 2,
    kOnStartPlaying = 3,
    kOnStopPlaying = 4,
};

class TOrvXMacro final : public OrvXControl<TOrvXMacro, orvlib::IOrvXMacro, TOrvMacro> {
public:
    static constexpr const char* kAboutLine = "Orvane Macro Sequences";
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXMacroCoclass(); }

    void BindEvents();
    ~TOrvXMacro() override;

    std::string GetAutoStartMacro() override { return Current().AutoStartMacro(); }
    void SetAutoStartMacro(const std::string& value) override { Current().SetAutoStartMacro(value); }
    void StartPlaying(const std::string& value) override { Current().StartPlaying(value); }
    void StartRecording() override { Current().StartRecording(); }
    // With nothing recorded the user is told and nothing is saved; that is no error.
    void StopRecording(const std::string& value) override { Current().StopRecording(value); }
    // Only stopped, recording or playing: the engine knows no other state.
    orvlib::ORVMacroState GetState() override {
        return static_cast<orvlib::ORVMacroState>(static_cast<std::int32_t>(Current().State()));
    }
    void SetProfilesControl(const com::Variant& value) override;
    void SetTelnetControl(const com::Variant& value) override;
    std::string GetMacroName() override { return Current().MacroName(); }
    // A name that cannot be loaded fails with the load's error and keeps the name before it.
    void SetMacroName(const std::string& value) override;
    void StopPlaying() override { Current().StopPlaying(); }
    std::string GetSubKey() override { return Current().GetProfileSection(); }
    void SetSubKey(const std::string& value) override { Current().SetSubKey(value); }
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }

private:
    std::shared_ptr<EventRelay> m_relay;
};

}  // namespace orv::activex
