#pragma once
// One subscription to a session's notifications, and the handler it calls.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeinfo>

namespace orv {

class Component;
class TOrvComApi;

// A handler called with the session as its sender.
using OrvNotifyEvent = std::function<void(TOrvComApi& sender)>;

// A notify method bound to its object. Two are equal when they name the same method of the
// same object, so a subscriber can remove exactly the entry it added.
class OrvNotifyMethod final {
public:
    OrvNotifyMethod() = default;

    template <class T>
    OrvNotifyMethod(T* object, void (T::*method)(TOrvComApi& sender))
        : m_object(object), m_type(&typeid(T)), m_call([object, method](TOrvComApi& sender) { (object->*method)(sender); }) {
        static_assert(sizeof(method) <= sizeof(m_method), "member pointers fit the identity bytes");
        std::memcpy(m_method.data(), &method, sizeof(method));
    }

    // False for a cleared handler.
    explicit operator bool() const { return static_cast<bool>(m_call); }
    void operator()(TOrvComApi& sender) const { m_call(sender); }
    const OrvNotifyEvent& Call() const { return m_call; }

    friend bool operator==(const OrvNotifyMethod& a, const OrvNotifyMethod& b) {
        const bool sameType = a.m_type == b.m_type || (a.m_type && b.m_type && *a.m_type == *b.m_type);
        return a.m_object == b.m_object && sameType && a.m_method == b.m_method;
    }

private:
    const void* m_object = nullptr;
    const std::type_info* m_type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> m_method{};
    OrvNotifyEvent m_call;
};

struct TOrvNotification {
    std::uint8_t Code = 0;
    // A cleared handler marks a dead entry; the next dispatch of its code that passes it drops it.
    OrvNotifyMethod Handler;
    // Run through the session's SyncCall.
    bool Synchronous = false;
    std::int32_t Priority = 0;  // higher runs earlier
    // The subscriber's thread class as given: 0 or one bit of a byte.
    std::uint8_t ThreadMode = 0;
    // The component that subscribed, when one did; its entries go with it.
    Component* Subscriber = nullptr;
};

}  // namespace orv
