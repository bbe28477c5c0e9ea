/*
 * Guards the trace component behind the control's members: record types a program may not write
 * are refused, viewer requests need the Qt hook, and activation during design stays in the
 * control. Each check comes before the component is changed, so a refused call leaves it as it
 * was.
 */
#include "activex/OrvXTrace.h"

#include <algorithm>
#include <array>

#include "automation/TraceRecord.h"
#include "engine/session/OrvComApi.h"

namespace orv::activex {
namespace {

constexpr std::array<std::int32_t, 9> kClientRecordTypes{trText,      trPageStart, trPageEnd,
                                                          trCallEntered, trCallLeft, trEvent,
                                                          trHost,      trConnectionName, trAid};

// The viewer is a Qt window; without the Qt side plugged there is nothing to show.
void NeedViewer() {
    if (!TOrvTrace::ViewerHookInstalled()) throw com::OleError(E_FAIL, com::kNeedsDisplayText);
}

}  // namespace

void TOrvXTrace::TraceEx(std::int32_t kind, const std::string& msg) {
    if (std::find(kClientRecordTypes.begin(), kClientRecordTypes.end(), kind) == kClientRecordTypes.end()) {
        // The check uses the full 32-bit number because WriteText gets it cut to eight bits: 256
        // more than a listed type would otherwise pass as that type.
        throw com::OleError(E_INVALIDARG, "Record type " + std::to_string(kind) + " cannot be written by a program");
    }
    Current().WriteText(static_cast<std::uint8_t>(kind), msg);
}

void TOrvXTrace::SetActive(bool value) {
    if (DesignMode()) {
        m_designActive = value;
        return;
    }
    Current().SetActive(value);
}

void TOrvXTrace::SetTelnetControl(const com::Variant& value) {
    Current().SetOrvCom(LinkedComponent<TOrvComApi>(value));
}

void TOrvXTrace::SetVisible(bool value) {
    TOrvTrace& trace = Current();
    // Only the step from hidden to shown needs the hook, so repeating True on a visible viewer or
    // setting False never throws.
    if (value && !trace.Visible()) NeedViewer();
    trace.SetVisible(value);
}

void TOrvXTrace::ShowTrace() {
    TOrvTrace& trace = Current();
    NeedViewer();
    trace.ShowTrace();
}

}  // namespace orv::activex
