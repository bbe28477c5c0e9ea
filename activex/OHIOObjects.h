#pragma once
// The OHIO host-access object model for clients of the library: the manager control
// (OHIOManager over its own TOrvOhioManager), the session list, the session, its screen,
// field lists, fields and OIA, the position and the root object.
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
// Below the session: a screen or OIA object holds its session object and reaches the engine
// screen through it at every call, so it stands for none once the session does. A field
// list owns its engine list; field objects share its fields, so they outlive refreshes and
// the list. The screen's cursor object reads the engine screen's own cursor position.
//
// Threads: the apartment thread, like every member; the engine subscribes synchronously.
#include <cstdint>
#include <functional>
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
    // Asked at every member for the position it stands for; null for none.
    using Source = std::function<TOrvOhioPosition*()>;
    TOHIOPosition() = default;  // for none
    explicit TOHIOPosition(std::shared_ptr<TOrvOhioPosition> position) : m_position(std::move(position)) {}
    explicit TOHIOPosition(Source source) : m_source(std::move(source)) {}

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
    Source m_source;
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
    // A new screen object over the session's own screen; an empty reference for no session.
    com::ComPtr<com::IDispatch> GetScreen() override;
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
    TOrvOhioScreen* EngineScreen() const {
        TOrvOhioSession* session = Engine();
        return session ? &session->Screen() : nullptr;
    }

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

// The screen of a session object; once that stands for no session, so does the screen:
// empty texts and references, 0, False, and members that act do nothing.
class TOHIOScreen final : public OhioObject<TOHIOScreen, orvlib::IOHIOScreen> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOScreenCoclass(); }
    TOHIOScreen() = default;  // for none
    explicit TOHIOScreen(com::ComPtr<TOHIOSession> session) : m_session(std::move(session)) {}

    com::Variant GetVendorObject() override;
    // Over the screen's own cursor: it shows later moves of it.
    com::ComPtr<com::IDispatch> GetCursorObj() override;
    void SetCursorObj(const com::ComPtr<com::IDispatch>& value) override;
    std::string GetString() override;
    std::int32_t GetRows() override;
    std::int32_t GetColumns() override;
    com::ComPtr<com::IDispatch> GetOIA() override;
    com::ComPtr<com::IDispatch> GetFields() override;
    // A string for the text plane, bytes from lower bound 0 for the others.
    com::Variant GetData(const com::Variant& startPos, const com::Variant& endPos, orvlib::OHIO_PLANE plane) override;
    com::ComPtr<com::IDispatch> FindString(const std::string& targetString, const com::Variant& start, std::int32_t length,
                                           orvlib::OHIO_DIRECTION direction, bool ignoreCase) override;
    // Location -1 (or left out) types at the cursor.
    void SendKeys(const std::string& text, const com::Variant& location) override;
    void SendAid(std::int32_t aidKey) override;
    void SetString(const std::string& text, const com::Variant& location) override;
    com::ComPtr<com::IDispatch> GetManager() override;
    std::int32_t GetCursor() override;
    void SetCursor(std::int32_t value) override;
    bool WaitForScreen(std::int32_t timeOut) override;
    bool WaitForUnlock(std::int32_t timeOut) override;
    bool WaitForNewUnlock(std::int32_t timeOut) override;
    bool WaitForNewScreen(std::int32_t timeOut) override;
    bool Wait(std::int32_t timeOut) override;
    // Values with ";" waits for any of its pieces and answers the index; else a Boolean.
    com::Variant WaitFor(const std::string& values, std::int32_t timeOut, bool resetWait) override;

private:
    TOrvOhioScreen* Engine() const { return m_session ? m_session->EngineScreen() : nullptr; }
    // After a wait: the fields show what the session shows.
    bool CaughtUp(bool result);

    com::ModuleReference m_hold{OrvLibModule()};
    com::ComPtr<TOHIOSession> m_session;
};

// One field of a field list; it keeps its field, so it reads its own screen however long it
// lives. Standing for no field, every member fails.
class TOHIOField final : public OhioObject<TOHIOField, orvlib::IOHIOField> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOFieldCoclass(); }
    TOHIOField() = default;  // for none
    explicit TOHIOField(std::shared_ptr<TOrvOhioField> field) : m_field(std::move(field)) {}

    com::Variant GetVendorObject() override;
    // Bytes from lower bound 0 on every plane; empty for a plane that is none of the four.
    com::Variant GetData(orvlib::OHIO_PLANE targetPlane) override;
    std::string GetString() override { return Field().String(); }
    void SetString(const std::string& value) override { Field().SetString(value); }
    com::ComPtr<com::IDispatch> GetStartObj() override;
    com::ComPtr<com::IDispatch> GetEndObj() override;
    std::int32_t GetLength() override { return Field().Length(); }
    std::int32_t GetAttribute() override { return Field().Attribute(); }
    bool GetModified() override { return Field().Modified(); }
    bool GetProtected() override { return Field().Protected(); }
    bool GetNumeric() override { return Field().Numeric(); }
    bool GetHighIntensity() override { return Field().HighIntensity(); }
    bool GetPenSelectable() override { return Field().PenSelectable(); }
    bool GetHidden() override { return Field().Hidden(); }
    std::int32_t GetStart() override { return Field().Start(); }
    std::int32_t GetEnd() override { return Field().End(); }

private:
    TOrvOhioField& Field() const;

    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<TOrvOhioField> m_field;
};

// A field list of its own, made from the session's fields when the object is made; over no
// session it is empty.
class TOHIOFields final : public OhioObject<TOHIOFields, orvlib::IOHIOFields> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOFieldsCoclass(); }
    TOHIOFields() = default;  // for none
    explicit TOHIOFields(std::shared_ptr<TOrvOhioFields> fields) : m_fields(std::move(fields)) {}

    com::Variant GetVendorObject() override;
    std::int32_t GetCount() override { return m_fields ? m_fields->Count() : 0; }
    void Refresh() override {
        if (m_fields) m_fields->Refresh();
    }
    com::ComPtr<com::IDispatch> FindByString(const std::string& targetString, const com::Variant& startPos,
                                             std::int32_t length, orvlib::OHIO_DIRECTION direction,
                                             bool ignoreCase) override;
    com::ComPtr<com::IDispatch> FindByPosition(const com::Variant& targetPosition) override;
    // From 0; outside the list, the list's error.
    com::ComPtr<com::IDispatch> GetItem(std::int32_t fieldIndex) override;
    std::int32_t GetColumns() override { return m_fields ? m_fields->Columns() : 0; }

private:
    com::ModuleReference m_hold{OrvLibModule()};
    std::shared_ptr<TOrvOhioFields> m_fields;
};

// The OIA of a session object's screen as its last refresh left it; for none 0 and False.
class TOHIOOIA final : public OhioObject<TOHIOOIA, orvlib::IOHIOOIA> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OHIOOIACoclass(); }
    TOHIOOIA() = default;  // for none
    explicit TOHIOOIA(com::ComPtr<TOHIOSession> session) : m_session(std::move(session)) {}

    com::Variant GetVendorObject() override;
    bool GetAlphanumeric() override;
    std::int32_t GetCommCheckCode() override { return 0; }
    orvlib::OHIO_INPUTINHIBITED GetInputInhibited() override;
    std::int32_t GetMachineCheckCode() override { return 0; }
    bool GetNumeric() override;
    orvlib::OHIO_OWNER GetOwner() override;
    std::int32_t GetProgCheckCode() override { return 0; }

private:
    const TOrvOhioOIA* Engine() const;

    com::ModuleReference m_hold{OrvLibModule()};
    com::ComPtr<TOHIOSession> m_session;
};

// The row and column a position argument stands for on a screen rows by columns (0 columns
// count as 80): a position object's Row and Col read by name, or a linear position. Outside
// the screen E_INVALIDARG; any other kind of value DISP_E_TYPEMISMATCH.
TOrvOhioPosition OhioPositionArgument(const com::Variant& value, std::int32_t rows, std::int32_t columns);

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
