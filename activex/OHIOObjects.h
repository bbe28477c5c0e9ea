#pragma once
// The OHIO host-access object model for clients of the library: the manager control
// (OHIOManager over its own TOrvOhioManager), the session list, the session, the position
// and the root object.
//
// Lifetime: no object reaches a freed engine object. The manager control shares a link with
// the objects it hands out and clears it when it goes. A session object holds its engine
// session's fan-out weakly: the fan-out lives in the engine session's eight handlers, so it
// goes with the session; the object also checks that the session is still listed by the
// manager. A session object whose session is closed, or whose manager control went, stands
// for no session: Connected False, type and state 0, empty texts and references, and
// Connect, Disconnect and CloseSession do nothing.
//
// Events: the engine session has one handler per event; its fan-out passes each event to the
// sinks of every session object living over it, then the engine raises the manager's event,
// which the manager control passes to its sinks with a new session object for the session
// (an empty reference when it is no longer listed).
//
// Threads: the apartment thread, like every member; the engine subscribes synchronously.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "automation/ohio/OrvOhioManager.h"
#include "platform/com/DispatchObject.h"

namespace orv::activex {

class TOHIOManager;

// The manager control while it lives; it clears the link when it goes.
struct OhioManagerLink {
    TOHIOManager* control = nullptr;
};

// The living session objects over one engine session.
class OhioSessionFanOut final {
public:
    explicit OhioSessionFanOut(TOrvOhioSession& session) : m_session(session) {}

    // The fan-out of session, set as its eight handlers on the first ask.
    static std::shared_ptr<OhioSessionFanOut> Of(TOrvOhioSession& session);
    // The fan-out session's handlers hold, or null; never sets any.
    static OhioSessionFanOut* Installed(const TOrvOhioSession& session);

    TOrvOhioSession& Session() const { return m_session; }
    void Add(std::shared_ptr<EventRelay> relay) { m_relays.push_back(std::move(relay)); }
    void Remove(const EventRelay* relay);
    // To every relay added, oldest first; one removed meanwhile is still called, detached.
    void Fire(com::DISPID id);

private:
    TOrvOhioSession& m_session;
    std::vector<std::shared_ptr<EventRelay>> m_relays;
};

// The five members every OHIO interface but the position's has.
template <class Derived, class Primary, class... Others>
class OhioObject : public com::DispatchObject<Derived, Primary, Others...> {
public:
    std::string GetVendorName() override { return TOrvOhio::kVendorName; }
    std::string GetVendorProductVersion() override { return TOrvOhio::kVendorProductVersion; }
    std::string GetOhioVersion() override { return TOrvOhio::kOhioVersion; }
    com::ComPtr<com::IDispatch> createOhioPosition(std::int32_t row, std::int32_t col) override;
};

// A row and column with the width they count with; standing for none, every member fails.
class TOHIOPosition final : public com::DispatchObject<TOHIOPosition, orvlib::IOHIOPosition> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOPositionCoclass(); }
    TOHIOPosition() = default;  // for none
    explicit TOHIOPosition(std::shared_ptr<TOrvOhioPosition> position) : m_position(std::move(position)) {}

    std::int32_t GetRow() override { return Position().Row(); }
    void SetRow(std::int32_t value) override { Position().SetRow(value); }
    std::int32_t GetCol() override { return Position().Col(); }
    void SetCol(std::int32_t value) override { Position().SetCol(value); }
    std::int32_t GetPos() override { return Position().Pos(); }
    void SetPos(std::int32_t value) override { Position().SetPos(value); }

private:
    TOrvOhioPosition& Position() const;

    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<TOrvOhioPosition> m_position;
};

// The root object: the common members alone.
class TOHIO final : public OhioObject<TOHIO, orvlib::IOHIO> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOCoclass(); }
    com::Variant GetVendorObject() override;

private:
    com::ModuleReference m_hold{OrvLibModule()};
};

class TOHIOSession final
    : public OhioObject<TOHIOSession, orvlib::IOHIOSession, com::IConnectionPointContainer> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOSessionCoclass(); }
    TOHIOSession();  // for no session
    TOHIOSession(std::shared_ptr<OhioManagerLink> manager, TOrvOhioSession& session);
    ~TOHIOSession() override;
    // A new object over session, or for none when it is null.
    static com::ComPtr<com::IDispatch> For(const std::shared_ptr<OhioManagerLink>& manager, TOrvOhioSession* session);

    com::HRESULT EnumConnectionPoints(com::IEnumConnectionPoints** points) override {
        return m_points.EnumConnectionPoints(points);
    }
    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override {
        return m_points.FindConnectionPoint(iid, point);
    }

    com::Variant GetVendorObject() override;
    void CloseSession() override { Disconnect(); }
    void Connect() override;
    void Disconnect() override;
    std::string GetconfigurationResource() override;
    bool GetConnected() override { return IsConnected(); }
    // Comes with the screen objects.
    com::ComPtr<com::IDispatch> GetScreen() override { return {}; }
    std::string GetsessionName() override;
    std::int32_t GetSessionType() override;
    std::int32_t GetSessionState() override;
    com::ComPtr<com::IDispatch> GetManager() override;
    bool IsConnected() override;
    bool WaitForConnect(std::int32_t timeOut) override;
    // True at once for no session.
    bool WaitForDisconnect(std::int32_t timeOut) override;
    com::ComPtr<com::IDispatch> GetTrace() override;

    // The engine session while it is listed by a living manager; else null.
    TOrvOhioSession* Engine() const;

private:
    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<OhioManagerLink> m_manager;
    std::weak_ptr<OhioSessionFanOut> m_fanOut;
    com::ConnectionPoints m_points{static_cast<com::IConnectionPointContainer*>(this)};
    std::shared_ptr<EventRelay> m_relay;
};

class TOHIOSessions final : public OhioObject<TOHIOSessions, orvlib::IOHIOSessions> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOSessionsCoclass(); }
    TOHIOSessions() = default;  // over no manager: empty
    TOHIOSessions(std::shared_ptr<OhioManagerLink> manager, com::ComPtr<com::IDispatch> control)
        : m_manager(std::move(manager)), m_control(std::move(control)) {}

    com::Variant GetVendorObject() override;
    void Refresh() override {}
    std::int32_t GetCount() override;
    com::ComPtr<com::IDispatch> GetManager() override { return m_control; }
    // An index from 0, or a name ignoring case; an empty reference when there is none.
    com::ComPtr<com::IDispatch> GetItem(const com::Variant& session) override;
    com::ComPtr<com::IDispatch> AddSession(const std::string& configurationResource, const std::string& sessionName) override;
    // A session object: its CloseSession; else a name, closed when there is such a session.
    void CloseSession(const com::Variant& session) override;

private:
    TOrvOhioManager* Engine() const;

    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<OhioManagerLink> m_manager;
    com::ComPtr<com::IDispatch> m_control;  // keeps the manager control
};

class TOHIOManager final : public OrvXControl<TOHIOManager, orvlib::IOHIOManager, TOrvOhioManager> {
public:
    static constexpr const char* kAboutLine = "Orvane OHIO Manager";
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOManagerCoclass(); }

    void BindEvents();
    ~TOHIOManager() override;

    // A session control (through "GetControlHandle"), a configuration resource text, or a
    // number n for type n - 1 ("Bad Connection Type." for any other). An empty name becomes
    // the list's next "Session N". A resource that opens nothing answers an empty reference.
    com::ComPtr<com::IDispatch> OpenSession(const com::Variant& configurationResource, const std::string& sessionName) override;
    // A session object: its CloseSession; else a name ("Bad Session Name." when none bears it).
    void CloseSession(const com::Variant& session) override;
    com::ComPtr<com::IDispatch> GetSessions() override;
    void AboutBox() override { OrvXControl::AboutBox(); }

    const std::shared_ptr<OhioManagerLink>& Link() const { return m_link; }
    com::ComPtr<com::IDispatch> Self() { return com::ComPtr<com::IDispatch>(static_cast<orvlib::IOHIOManager*>(this)); }

private:
    std::shared_ptr<OhioManagerLink> m_link = std::make_shared<OhioManagerLink>();
    std::shared_ptr<EventRelay> m_relay;
};

// The session object a VARIANT holds, or null for anything else.
TOHIOSession* OhioSessionOf(const com::Variant& value);
// AddSession of the list: a resource that does not open answers null, its reason logged.
TOrvOhioSession* OpenOhioResource(TOrvOhioSessions& list, const std::string& resource, const std::string& name);

}  // namespace orv::activex

namespace orv::activex {

template <class Derived, class Primary, class... Others>
com::ComPtr<com::IDispatch> OhioObject<Derived, Primary, Others...>::createOhioPosition(std::int32_t row, std::int32_t col) {
    com::ComPtr<TOHIOPosition> made =
        com::New<TOHIOPosition>(std::make_shared<TOrvOhioPosition>(TOrvOhio::createOhioPosition(row, col)));
    return com::ComPtr<com::IDispatch>(static_cast<com::IDispatch*>(made.Get()));
}

}  // namespace orv::activex
