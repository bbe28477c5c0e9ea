#include "platform/com/ConnectionPoint.h"

#include <algorithm>

#include "platform/Dispatcher.h"

namespace orv::com {
namespace {

// An enumerator over a copy taken when it was made: a list that changes meanwhile does not
// move under the client.
template <class Interface, class Item, class Hold>
class SnapshotEnumerator final : public Object<Interface> {
public:
    explicit SnapshotEnumerator(std::vector<Hold> items, std::size_t position = 0)
        : m_items(std::move(items)), m_position(position) {}

    HRESULT Next(std::uint32_t count, Item* items, std::uint32_t* fetched) override {
        if (!items || (count > 1 && !fetched)) return E_POINTER;
        std::uint32_t given = 0;
        for (; given < count && m_position < m_items.size(); ++given, ++m_position) {
            items[given] = Give(m_items[m_position]);
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(std::uint32_t count) override {
        const std::size_t left = m_items.size() - m_position;
        m_position += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** copy) override {
        if (!copy) return E_POINTER;
        *copy = New<SnapshotEnumerator>(m_items, m_position).Detach();
        return S_OK;
    }

private:
    static CONNECTDATA Give(const std::pair<std::uint32_t, ComPtr<IUnknown>>& item) {
        return {ComPtr<IUnknown>(item.second).Detach(), item.first};
    }
    static IConnectionPoint* Give(const ComPtr<ConnectionPoint>& item) {
        return ComPtr<IConnectionPoint>(item).Detach();
    }

    std::vector<Hold> m_items;
    std::size_t m_position;
};

using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, std::pair<std::uint32_t, ComPtr<IUnknown>>>;
using PointEnumerator = SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<ConnectionPoint>>;

}  // namespace

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = m_eventIid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    std::scoped_lock hold(m_lock);
    *container = m_container;
    if (!m_container) return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    // Asked outside the lock: the sink's QueryInterface is foreign code that may call back.
    ComPtr<IDispatch> events;
    if (Failed(sink->QueryInterface(m_eventIid, reinterpret_cast<void**>(events.Out()))) || !events) {
        return CONNECT_E_CANNOTCONNECT;
    }
    std::scoped_lock hold(m_lock);
    if (!m_container) return E_UNEXPECTED;
    if (m_policy == SinkPolicy::One && !m_connections.empty()) return CONNECT_E_ADVISELIMIT;
    const std::uint32_t given = m_nextCookie++;
    if (m_nextCookie == 0) m_nextCookie = 1;  // 0 is never a cookie
    m_connections.insert(m_connections.begin(), Connection{given, ComPtr<IUnknown>(sink), std::move(events)});
    *cookie = given;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    Connection removed;  // released after the lock: the last release may run the sink's code
    {
        std::scoped_lock hold(m_lock);
        const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                        [cookie](const Connection& c) { return c.cookie == cookie; });
        if (found == m_connections.end()) return CONNECT_E_NOCONNECTION;
        removed = std::move(*found);
        m_connections.erase(found);
    }
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections) return E_POINTER;
    std::vector<std::pair<std::uint32_t, ComPtr<IUnknown>>> items;
    {
        std::scoped_lock hold(m_lock);
        for (const auto& connection : m_connections) items.emplace_back(connection.cookie, connection.advised);
    }
    *connections = New<ConnectionEnumerator>(std::move(items)).Detach();
    return S_OK;
}

void ConnectionPoint::Fire(DISPID id, std::span<VARIANT> args) {
    try {
        Dispatcher::InvokeBlocking([&] { FireHere(id, args); });
    } catch (const DispatcherShutDown&) {
        // The process is going: nobody is left to hear the event.
    }
}

void ConnectionPoint::FireHere(DISPID id, std::span<VARIANT> args) {
    std::vector<std::pair<std::uint32_t, ComPtr<IDispatch>>> sinks;
    {
        std::scoped_lock hold(m_lock);
        for (const auto& connection : m_connections) sinks.emplace_back(connection.cookie, connection.events);
    }
    DISPPARAMS params{args.data(), nullptr, static_cast<std::uint32_t>(args.size()), 0};
    for (const auto& [cookie, sink] : sinks) {
        if (!IsConnected(cookie)) continue;  // removed by an earlier sink of this firing
        EXCEPINFO error{};
        // The guard: what one sink answers never keeps the others from the event.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &error, nullptr);
        ClearExcepInfo(error);
    }
}

std::size_t ConnectionPoint::FireThrough(const IID& iid, DISPID id, std::span<VARIANT> args) {
    std::size_t answered = 0;
    try {
        Dispatcher::InvokeBlocking([&] {
            std::vector<std::pair<std::uint32_t, ComPtr<IUnknown>>> sinks;
            {
                std::scoped_lock hold(m_lock);
                for (const auto& connection : m_connections) sinks.emplace_back(connection.cookie, connection.advised);
            }
            DISPPARAMS params{args.data(), nullptr, static_cast<std::uint32_t>(args.size()), 0};
            for (const auto& [cookie, advised] : sinks) {
                if (!IsConnected(cookie)) continue;
                ComPtr<IDispatch> sink;
                if (advised->QueryInterface(iid, reinterpret_cast<void**>(sink.Out())) != S_OK || !sink) continue;
                ++answered;
                EXCEPINFO error{};
                sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &error, nullptr);
                ClearExcepInfo(error);
            }
        });
    } catch (const DispatcherShutDown&) {
    }
    return answered;
}

bool ConnectionPoint::IsConnected(std::uint32_t cookie) const {
    std::scoped_lock hold(m_lock);
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [cookie](const Connection& c) { return c.cookie == cookie; });
}

std::size_t ConnectionPoint::SinkCount() const {
    std::scoped_lock hold(m_lock);
    return m_connections.size();
}

void ConnectionPoint::Detach() {
    std::vector<Connection> dropped;
    {
        std::scoped_lock hold(m_lock);
        m_container = nullptr;
        dropped.swap(m_connections);
    }
}

ConnectionPoint& ConnectionPoints::Add(const IID& eventIid, SinkPolicy policy) {
    m_points.push_back(New<ConnectionPoint>(m_owner, eventIid, policy));
    return *m_points.back();
}

ConnectionPoint* ConnectionPoints::Find(const IID& eventIid) const {
    for (const auto& point : m_points) {
        IID iid;
        point->GetConnectionInterface(&iid);
        if (iid == eventIid) return point.Get();
    }
    return nullptr;
}

HRESULT ConnectionPoints::EnumConnectionPoints(IEnumConnectionPoints** points) const {
    if (!points) return E_POINTER;
    *points = New<PointEnumerator>(m_points).Detach();
    return S_OK;
}

HRESULT ConnectionPoints::FindConnectionPoint(const IID& iid, IConnectionPoint** point) const {
    if (!point) return E_POINTER;
    *point = nullptr;
    ConnectionPoint* found = Find(iid);
    if (!found) return CONNECT_E_NOCONNECTION;
    *point = ComPtr<IConnectionPoint>(found).Detach();
    return S_OK;
}

void ConnectionPoints::Detach() {
    for (const auto& point : m_points) point->Detach();
    m_points.clear();
}

}  // namespace orv::com
