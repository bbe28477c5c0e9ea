/*
 * Connects the macro engine to its client: four engine events leave through one shared relay,
 * variants are resolved to the linked session and profile store, and a failed change of macro name
 * is rolled back.
 */
#include "activex/OrvXMacro.h"

#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"

namespace orv::activex {

void TOrvXMacro::BindEvents() {
    m_relay = std::make_shared<EventRelay>(EventPoint());
    TOrvMacro& macro = Own();
    macro.OnStartRecording = FireOf<TOrvMacro>(m_relay, kOnStartRecording);
    macro.OnStopRecording = FireOf<TOrvMacro>(m_relay, kOnStopRecording);
    macro.OnStartPlaying = FireOf<TOrvMacro>(m_relay, kOnStartPlaying);
    macro.OnStopPlaying = FireOf<TOrvMacro>(m_relay, kOnStopPlaying);
}

TOrvXMacro::~TOrvXMacro() {
    if (m_relay) m_relay->Detach();
}

void TOrvXMacro::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

void TOrvXMacro::SetTelnetControl(const com::Variant& value) {
    Current().SetOrvCom(LinkedComponent<TOrvComApi>(value));
}

void TOrvXMacro::SetMacroName(const std::string& value) {
    TOrvMacro& macro = Current();
    const std::string previous = macro.MacroName();
    try {
        macro.SetMacroName(value);
    } catch (...) {
        // Back to the macro named before, reloaded as it was loaded then.
        try {
            macro.SetMacroName(previous);
        } catch (...) {
        }
        // The client gets the error of the name it asked for; a second failure, while restoring,
        // is swallowed so that it cannot replace the first.
        throw;
    }
}

}  // namespace orv::activex
