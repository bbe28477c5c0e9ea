#pragma once
// Where the controls differ in the wrapping scheme, as data. A control the table does not
// name takes the first row's defaults without the page hooks: any number of sinks, its own
// component remembered by SetControlHandle.
//
// A sink's disconnect removes that sink alone for every control (the scheme's "clear every
// relay on a disconnect" silenced other clients, so it has no column here).
#include <array>
#include <string_view>

namespace orv::activex {

enum class HandleMode {
    Remember,  // SetControlHandle keeps the own component aside
    Replace,   // it replaces the current one and remembers nothing
    None,      // the control has no SetControlHandle
};

struct ControlVariant {
    std::string_view coclass;
    bool events;                  // has an event connection point
    bool pageHooks;               // OnStartPage and OnEndPage with their lock
    bool disableEventsWhenGoing;  // its own session's events stop before it is freed
    HandleMode handleMode;
    bool oneSink = false;         // a second advise is refused while one sink is connected
};

inline constexpr std::array kControlVariants{
    ControlVariant{"ORV3270X", true, true, true, HandleMode::Remember},
    ControlVariant{"ORV5250X", true, true, true, HandleMode::Remember},
    ControlVariant{"Orv3287X", true, false, false, HandleMode::Remember},
    ControlVariant{"Orv3812X", true, false, false, HandleMode::Remember},
    ControlVariant{"ORVXXmlClient", true, false, false, HandleMode::Remember},
    ControlVariant{"OrvXXmlVirtual", true, false, false, HandleMode::Replace},
    ControlVariant{"ORVXXmlBroker", false, false, false, HandleMode::None},
    ControlVariant{"OrvXAidHook", true, false, false, HandleMode::Remember, true},
    ControlVariant{"OrvXHotSpots", true, false, false, HandleMode::Remember, true},
    ControlVariant{"OrvXEmulator", true, false, false, HandleMode::Remember, true},
};

constexpr ControlVariant ControlVariantOf(std::string_view coclass) {
    for (const auto& variant : kControlVariants) {
        if (variant.coclass == coclass) return variant;
    }
    return {coclass, true, false, false, HandleMode::Remember};
}

}  // namespace orv::activex
