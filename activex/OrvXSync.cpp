/*
 * Ties the wait object to the session and trace component named by client variants, and keeps
 * those that are controls so that they can be read back.
 */
#include "activex/OrvXSync.h"

#include "activex/SessionControlRules.h"
#include "engine/session/IOrvTrace.h"
#include "engine/session/OrvComApi.h"

namespace orv::activex {
namespace {

// Only a control is kept: a handle or anything else leaves nothing to give back.
com::Variant KeptValue(const com::Variant& value) {
    return value.Type() == com::VT_DISPATCH ? value : com::Variant();
}

}  // namespace

TOrvXSync::~TOrvXSync() {
    m_telnetControl = com::Variant();
    m_traceControl = com::Variant();
}

TOrvSync& TOrvXSync::Linked() const {
    TOrvSync& sync = Current();
    // Checked on each call, as the link can be set or dropped between waits.
    if (!sync.OrvCom()) throw com::OleError(E_UNEXPECTED, kNoSessionLinkedText);
    return sync;
}

void TOrvXSync::SetTelnetControl(const com::Variant& value) {
    m_telnetControl = KeptValue(value);
    Current().SetOrvCom(LinkedComponent<TOrvComApi>(value));
}

void TOrvXSync::SetTraceControl(const com::Variant& value) {
    m_traceControl = KeptValue(value);
    Current().SetOrvTrace(LinkedComponent<IOrvTrace>(value));
}

std::int32_t TOrvXSync::WaitForEx(const std::string& values, std::int32_t timeOut) {
    // For "A;;B" the texts are "A", an empty one and "B", so a match on "B" gives 2.
    return Linked().WaitForAny(SplitWaitTexts(values), timeOut, false);
}

}  // namespace orv::activex
