#pragma once
// Handles of components: the positive 32-bit numbers by which controls name the components
// they link (a control's GetControlHandle, a linking property, SetControlHandle). A handle is
// an entry of one process-wide table of self-clearing links, never an address: resolving a
// handle of a component that has gone, or one never given, finds nothing and touches no
// memory of it. Handles are never reused, so a stale one cannot denote a newer component.
//
// Threads: like the components themselves, used from the main thread.
#include <cstdint>

#include "platform/Component.h"

namespace orv {

class ComponentHandles final {
public:
    // The handle of `component`, given on the first ask and the same while it lives.
    // std::overflow_error once 2^31 - 1 handles were given.
    static std::int32_t HandleOf(Component& component);
    // The live component `handle` denotes; null for any other number.
    static Component* Resolve(std::int32_t handle);
    // The same, when it is a T; null for a component of another kind.
    template <class T>
    static T* ResolveAs(std::int32_t handle) {
        return dynamic_cast<T*>(Resolve(handle));
    }
};

}  // namespace orv
