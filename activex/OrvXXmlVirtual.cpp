/*
 * Relays the session's new-screen callback to the control's sinks and pages the session itself
 * when FireThrough reports 0.
 */
#include "activex/OrvXXmlVirtual.h"

namespace orv::activex {

void TOrvXXmlVirtual::BindEvents() {
    Base::BindEvents();
    TOrvXmlVirtual& session = Own();
    session.OnNewScreen = [relay = Relay(), &session](TOrvComApi&) {
        if (relay->FireThrough(orvlib::IOrvXXmlVirtualEventsDesc().iid, kOnNewScreen) == 0) {
            session.PageAfter(session.GetAidString());
        }
    };
}

}  // namespace orv::activex
