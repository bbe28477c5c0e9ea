#pragma once
// A reference to one member function of one object, as a subscription list holds its handler.
//
// Identity: two references are equal when they name the same object and the same member
// function, however they were made; so a subscriber removes exactly its own subscription even
// when another object of its class subscribed the same member. A default reference is cleared:
// it names nothing and equals only other cleared references.
//
// Lifetime: the reference does not keep its object alive; whoever holds it must let go (or
// stop calling it) before the object goes. Copies are cheap and share the same target.
#include <concepts>
#include <memory>
#include <utility>

namespace orv {

template <class... Args>
class MethodRef final {
public:
    MethodRef() = default;

    template <class T, class C>
        requires std::derived_from<T, C>
    MethodRef(T& object, void (C::*method)(Args...))
        : m_target(std::make_shared<const Member<C>>(static_cast<C&>(object), method)) {}

    explicit operator bool() const { return m_target != nullptr; }

    // Calls the member on its object; a cleared reference does nothing.
    void operator()(Args... args) const {
        if (m_target) m_target->Call(std::forward<Args>(args)...);
    }

    bool operator==(const MethodRef& other) const {
        if (!m_target || !other.m_target) return m_target == other.m_target;
        return m_target->Same(*other.m_target);
    }

    // The object the member is called on; null when cleared.
    const void* Object() const { return m_target ? m_target->Object() : nullptr; }

private:
    struct Target {
        virtual ~Target() = default;
        virtual void Call(Args... args) const = 0;
        virtual bool Same(const Target& other) const = 0;
        virtual const void* Object() const = 0;
    };

    template <class C>
    struct Member final : Target {
        Member(C& object, void (C::*method)(Args...)) : m_object(&object), m_method(method) {}

        void Call(Args... args) const override { (m_object->*m_method)(std::forward<Args>(args)...); }
        bool Same(const Target& other) const override {
            // Member pointers compare only within one class; another class is another member.
            const auto* member = dynamic_cast<const Member*>(&other);
            return member != nullptr && member->m_object == m_object && member->m_method == m_method;
        }
        const void* Object() const override { return m_object; }

        C* m_object;
        void (C::*m_method)(Args...);
    };

    std::shared_ptr<const Target> m_target;
};

}  // namespace orv
