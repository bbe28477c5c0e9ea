#pragma once
// Handles of components: the positive 32-bit numbers by which controls name the components
// they link (a control's GetControlHandle, a linking property, SetControlHandle). A handle is
// an entry of one process-wide table of self-clearing links, never an address: resolving a
// handle of a component that has gone, or one never given, finds nothing and touches no
// memory of it. Handles are never reused, so a stale one cannot denote a newer component.
// Engine objects that are not components but are held by shared pointers (an LPD queue)
// take numbers from the same table, kept as weak pointers of their exact type.
//
// Threads: like the components themselves, used from the main thread.
#include <cstdint>
#include <memory>
#include <typeinfo>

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

    // The handle of a shared object, given on the first ask and the same while it lives.
    template <class T>
    static std::int32_t HandleOfObject(const std::shared_ptr<T>& object) {
        return HandleOfShared(std::static_pointer_cast<void>(object), typeid(T));
    }
    // The live T a handle denotes; null for a gone object, a component or another type.
    template <class T>
    static std::shared_ptr<T> ResolveObject(std::int32_t handle) {
        return std::static_pointer_cast<T>(ResolveShared(handle, typeid(T)));
    }

private:
    static std::int32_t HandleOfShared(const std::shared_ptr<void>& object, const std::type_info& type);
    static std::shared_ptr<void> ResolveShared(std::int32_t handle, const std::type_info& type);
};

}  // namespace orv
