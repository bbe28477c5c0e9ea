#pragma once
// A pointer to a component that becomes null when the component goes (Component.h). It belongs
// to whoever holds it and may live in any object, component or not; like the components it
// points to, it is used from one thread at a time.
#include "platform/Component.h"

#include <type_traits>

namespace orv {

class ComponentLinkBase {
public:
    ComponentLinkBase(const ComponentLinkBase&) = delete;
    ComponentLinkBase& operator=(const ComponentLinkBase&) = delete;

protected:
    ComponentLinkBase() = default;
    ~ComponentLinkBase() { Attach(nullptr); }

    void Attach(Component* target);
    Component* Target() const { return m_target; }

private:
    friend class Component;

    Component* m_target = nullptr;
};

// T may be incomplete where the link is declared; it must be complete where the link is used.
template <class T>
class ComponentLink final : private ComponentLinkBase {
public:
    ComponentLink() = default;
    explicit ComponentLink(T* target) { Attach(target); }

    ComponentLink& operator=(T* target) {
        Attach(target);
        return *this;
    }

    T* Get() const {
        static_assert(std::is_base_of_v<Component, T>, "a link points to a component");
        return static_cast<T*>(Target());
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Target() != nullptr; }
};

}  // namespace orv
