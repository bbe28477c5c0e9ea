#pragma once
// Events of objects: connection points, the container that finds them, and the relay that
// calls the connected sinks.
//
// A connection point keeps its sinks newest first and calls them in that order. A sink's
// failure is ignored (the relay goes on with the next sink). Firing from any thread is
// allowed: when a main thread is named (Dispatcher.h), the sinks run on it and the raising
// thread waits, so a by-reference value the sinks change comes back to the raiser.
//
// Advise, Unadvise and the enumerations may be called on any thread; a sink may Unadvise
// itself or another sink from inside an event, and a sink removed that way is not called
// again, not even later in the same firing.
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace orv::com {

inline constexpr IID IID_IConnectionPointContainer =
    MakeGuid(0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
inline constexpr IID IID_IEnumConnectionPoints =
    MakeGuid(0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
inline constexpr IID IID_IConnectionPoint =
    MakeGuid(0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
inline constexpr IID IID_IEnumConnections =
    MakeGuid(0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

class IConnectionPoint;
class IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;  // the caller releases it
    std::uint32_t dwCookie;
};

// The enumerators' shape: Next fills up to `count` items and answers S_FALSE when fewer came.
class IEnumConnections : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumConnections;
    using Base = IUnknown;
    virtual HRESULT Next(std::uint32_t count, CONNECTDATA* items, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

protected:
    ~IEnumConnections() = default;
};

class IEnumConnectionPoints : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumConnectionPoints;
    using Base = IUnknown;
    virtual HRESULT Next(std::uint32_t count, IConnectionPoint** items, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

class IConnectionPoint : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionPoint;
    using Base = IUnknown;
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionPointContainer;
    using Base = IUnknown;
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

enum class SinkPolicy {
    Many,  // any number of sinks
    One,   // a second Advise answers CONNECT_E_ADVISELIMIT until the first is removed
};

// One event interface of an object. The owning object holds it and detaches it when it goes,
// so that a client still holding the point gets no dangling container.
class ConnectionPoint final : public Object<IConnectionPoint> {
public:
    ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid, SinkPolicy policy)
        : m_container(container), m_eventIid(eventIid), m_policy(policy) {}

    HRESULT GetConnectionInterface(IID* iid) override;
    // E_UNEXPECTED once the owner has gone.
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // Asks the sink for the event interface; CONNECT_E_CANNOTCONNECT when it lacks it.
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    HRESULT Unadvise(std::uint32_t cookie) override;
    // The connections now, newest first; each item carries the sink as advised.
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // Calls member `id` on every sink, newest first, with `args` in the standard order (last
    // argument first). By-reference arguments point at one variable that every sink sees in
    // turn, so the last sink that wrote it wins. Sinks' failures are ignored.
    void Fire(DISPID id, std::span<VARIANT> args = {});
    // The same through a further event interface `iid`, which each sink is asked for at the
    // call: a sink without it is skipped. How many sinks answered.
    std::size_t FireThrough(const IID& iid, DISPID id, std::span<VARIANT> args = {});
    std::size_t SinkCount() const;
    // Owner only, when it goes: drops the container and every sink.
    void Detach();

private:
    struct Connection {
        std::uint32_t cookie;
        ComPtr<IUnknown> advised;
        ComPtr<IDispatch> events;
    };

    void FireHere(DISPID id, std::span<VARIANT> args);
    bool IsConnected(std::uint32_t cookie) const;

    mutable std::mutex m_lock;
    IConnectionPointContainer* m_container;  // not held: the container holds this point
    const IID m_eventIid;
    const SinkPolicy m_policy;
    std::vector<Connection> m_connections;  // newest first
    std::uint32_t m_nextCookie = 1;
};

// The connection points of one object, for its IConnectionPointContainer members to answer
// from. The object makes it with its own container interface and Detach()es it in its
// destructor.
class ConnectionPoints final {
public:
    explicit ConnectionPoints(IConnectionPointContainer* owner) : m_owner(owner) {}
    ConnectionPoints(const ConnectionPoints&) = delete;
    ConnectionPoints& operator=(const ConnectionPoints&) = delete;
    ~ConnectionPoints() { Detach(); }

    ConnectionPoint& Add(const IID& eventIid, SinkPolicy policy);
    // The point of `eventIid`, or null.
    ConnectionPoint* Find(const IID& eventIid) const;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) const;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) const;
    void Detach();

private:
    IConnectionPointContainer* m_owner;
    std::vector<ComPtr<ConnectionPoint>> m_points;
};

}  // namespace orv::com
