#pragma once
// A self-clearing link (ComponentLink.h) to a component known by an interface it implements,
// as sessions know their trace and hotspot components.
#include "platform/ComponentLink.h"

#include <stdexcept>

namespace orv {

template <class I>
class InterfaceLink final {
public:
    // Raises std::invalid_argument, changing nothing, when object is not a component.
    void Set(I* object) {
        auto* component = dynamic_cast<Component*>(object);
        if (object && !component) throw std::invalid_argument("the linked object must be a component");
        m_link = component;
    }
    I* Get() const { return dynamic_cast<I*>(m_link.Get()); }
    Component* GetComponent() const { return m_link.Get(); }

private:
    ComponentLink<Component> m_link;
};

}  // namespace orv
