// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "activex/ORV5250X.h"

namespace orv::activex {
namespace {

constexpr std::int32_t kLastTerminalType = static_cast<std::int32_t>(TOrv5250TerminalType::tt5251m11);

}  // namespace

void TORV5250X::BindEvents() {
    // This method hides the base's BindEvents, so the shared session events are bound only through
    // this call.
    OrvXComControl::BindEvents();
    TOrv5250& session = Own();
    session.OnMessageWaitingOn = RelayOf(kOnMessageWaitingOn);
    session.OnMessageWaitingOff = RelayOf(kOnMessageWaitingOff);
}

orvlib::ORV5250XTT TORV5250X::GetTerminalType() {
    return static_cast<orvlib::ORV5250XTT>(Current().TerminalType());
}

void TORV5250X::SetTerminalType(orvlib::ORV5250XTT value) {
    // Checked before the cast, which would let any number through: 8 passes, 9 gives E_INVALIDARG.
    CheckEnumValue(value, 0, kLastTerminalType);
    Current().SetTerminalType(static_cast<TOrv5250TerminalType>(value));
}

void TORV5250X::SetFlag(TOrvSSLVerifyFlags flag, bool on) {
    TOrvSSLVerifyFlagsSet flags = Current().SSLVerifyFlags();
    if (on) {
        flags.Include(flag);
    } else {
        flags.Exclude(flag);
    }
    // The set above is a local copy with one flag changed; writing it back whole applies the
    // change and keeps the other flags.
    Current().SetSSLVerifyFlags(flags);
}

}  // namespace orv::activex
