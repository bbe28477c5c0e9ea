/*
 * Adapts the engine's OHIO sessions, screens, fields and status area to the automation objects
 * that scripts hold. A session object keeps no engine pointer: a call finds the engine session
 * again through the manager's link and the session's fan-out, and the screen, cursor and status
 * objects go through that session object, so they answer empty or fail cleanly once the session is
 * closed. Events travel two ways, from the session's handlers through the fan-out to the session
 * objects' relays, and from the manager's handlers to the manager's relay. Positions from scripts,
 * as objects or numbers, are checked and converted in one place before the engine sees them.
 */
#include "activex/OHIOObjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "activex/ORV3270X.h"
#include "activex/ORV5250X.h"
#include "activex/OrvXFields.h"
#include "activex/OrvXTrace.h"
#include "engine/base/OrvExceptions.h"
#include "automation/ohio/OrvOhioConsts.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/com/DispatchClient.h"
#include "platform/ComponentHandles.h"
#include "platform/com/OleError.h"

namespace orv::activex {
namespace {

constexpr const char* kNoPositionText = "This object stands for no position";
constexpr const char* kNoFieldText = "This object stands for no field";

// One engine event has a separate dispatch id on each of the two source interfaces, so a handler
// must take the id from the column of the sink it serves.
struct OhioEventIds {
    OhioEvent event;
    com::DISPID session;  // IOHIOSessionEvents
    com::DISPID manager;  // IOHIOManagerEvents
};

// The columns don't run in parallel: ScreenChange is 205 for a session's sink but 210 for a
// manager's, while the two lock events share 207 and 208. The ids can't be computed from one
// another.
constexpr std::array<OhioEventIds, kOhioEventCount> kOhioEventIds{{
    {OhioEvent::Connect, 201, 212},
    {OhioEvent::Disconnect, 202, 213},
    {OhioEvent::ConnectionFail, 203, 214},
    {OhioEvent::SessionState, 204, 215},
    {OhioEvent::ScreenChange, 205, 210},
    {OhioEvent::SendAid, 206, 211},
    {OhioEvent::SystemLock, 207, 207},
    {OhioEvent::SystemUnLock, 208, 208},
}};

// What the engine session's handlers are: the fan-out lives as long as they do.
struct OhioFanOutHandler {
    // Being a named type, unlike a lambda, the handler can be found again inside the session's
    // std::function with target(), which gives back the fan-out already installed.
    std::shared_ptr<OhioSessionFanOut> fanOut;
    com::DISPID id;
    void operator()(TOrvOhioSession&) const { fanOut->Fire(id); }
};

template <class T>
com::ComPtr<com::IDispatch> AsDispatch(const com::ComPtr<T>& made) {
    return com::ComPtr<com::IDispatch>(static_cast<com::IDispatch*>(made.Get()));
}

// A new control of the library bound with SetControlHandle to component.
template <class Control, class Interface>
com::ComPtr<com::IDispatch> BoundControl(Component& component) {
    // Control is the class to make and Interface the one that carries SetControlHandle. The
    // binding goes by component handle, so the new control works on the engine's existing
    // component instead of one of its own.
    const com::ComPtr<Interface> control = Control::Create(nullptr).template As<Interface>();
    control->SetControlHandle(ComponentHandles::HandleOf(component));
    return com::ComPtr<com::IDispatch>(control.Get());
}

// The number a VARIANT holds, when it is a number at all.
std::optional<double> NumberOf(const com::Variant& value) {
    // Other types give no number, text included: "2" stays a name or a resource for the callers,
    // and a VT_R4 or VT_BOOL falls through to their non-numeric branch.
    switch (value.Type()) {
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_UI1:
    case com::VT_R8: return value.ToR8();
    default: return std::nullopt;
    }
}

}  // namespace

// ---- OhioSessionFanOut ----

std::shared_ptr<OhioSessionFanOut> OhioSessionFanOut::Of(TOrvOhioSession& session) {
    // The Connect handler stands for all eight, which are set together below. Finding it here
    // makes the session objects over one engine session share one fan-out.
    if (const auto* handler = session.Handler(OhioEvent::Connect).target<OhioFanOutHandler>()) return handler->fanOut;
    auto fanOut = std::make_shared<OhioSessionFanOut>(session);
    // The handlers hold the shared pointers that keep the fan-out alive. Session objects hold it
    // weakly, so for them it expires when the engine session and its handlers go.
    for (const auto& ids : kOhioEventIds) session.SetHandler(ids.event, OhioFanOutHandler{fanOut, ids.session});
    return fanOut;
}

// The same test as in Of, but it installs nothing: a session without a fan-out gives null. The
// pointer is good only while the handler stays on the session.
OhioSessionFanOut* OhioSessionFanOut::Installed(const TOrvOhioSession& session) {
    const auto* handler = session.Handler(OhioEvent::Connect).target<OhioFanOutHandler>();
    return handler ? handler->fanOut.get() : nullptr;
}

// Matched by address, since the caller is a session object being destroyed that still owns the
// relay. A relay that isn't in the list changes nothing.
void OhioSessionFanOut::Remove(const EventRelay* relay) {
    std::erase_if(m_relays, [relay](const std::shared_ptr<EventRelay>& held) { return held.get() == relay; });
}

void OhioSessionFanOut::Fire(com::DISPID id) {
    // A copy: a sink may release a session object, or take a new one, while it runs.
    const std::vector<std::shared_ptr<EventRelay>> relays = m_relays;
    // A relay removed during this loop is still in the copy, but its session object detached it
    // first, so firing it does nothing.
    for (const auto& relay : relays) relay->Fire(id);
}

// ---- TOHIOPosition, TOHIO ----

TOrvOhioPosition& TOHIOPosition::Position() const {
    // A source wins over a stored position and is asked again on each call, so a cursor object
    // follows its session and begins to fail here once that session is gone.
    TOrvOhioPosition* position = m_source ? m_source() : m_position.get();
    if (!position) throw com::OleError(E_UNEXPECTED, kNoPositionText);
    return *position;
}

com::Variant TOHIO::GetVendorObject() { return com::Variant(AsDispatch(com::New<TOHIO>()).Get()); }

// ---- TOHIOSession ----

TOHIOSession::TOHIOSession() {
    // An object made by this constructor alone has sinks but no manager link and no fan-out, so
    // Engine() answers null and the members give their no-session results.
    com::ConnectionPoint& point = m_points.Add(Coclass().sourceInterface->iid, com::SinkPolicy::Many);
    m_relay = std::make_shared<EventRelay>(com::ComPtr<com::ConnectionPoint>(&point));
}

TOHIOSession::TOHIOSession(std::shared_ptr<OhioManagerLink> manager, TOrvOhioSession& session)
    : TOHIOSession() {
    m_manager = std::move(manager);
    const std::shared_ptr<OhioSessionFanOut> fanOut = OhioSessionFanOut::Of(session);
    // The delegated constructor has already made m_relay, so the fan-out gets a usable relay. From
    // here on the session's events reach this object's sinks.
    fanOut->Add(m_relay);
    m_fanOut = fanOut;
}

TOHIOSession::~TOHIOSession() {
    // Detach comes before the removal because a Fire in progress may still hold the relay in its
    // copy of the list. If the engine session is already gone, the weak pointer yields nothing and
    // there is no list to leave.
    m_relay->Detach();
    if (const auto fanOut = m_fanOut.lock()) fanOut->Remove(m_relay.get());
}

com::ComPtr<com::IDispatch> TOHIOSession::For(const std::shared_ptr<OhioManagerLink>& manager, TOrvOhioSession* session) {
    // No session still gives an object, one that stands for none, not a null reference. With a
    // session, each call makes a new object, so two look-ups of one session give different objects
    // on the same fan-out.
    if (!session) return AsDispatch(com::New<TOHIOSession>());
    return AsDispatch(com::New<TOHIOSession>(manager, *session));
}

// Looks the engine session up afresh. Callers use the pointer within their own call and don't keep
// it, because closing the session or destroying the manager would leave it dangling.
TOrvOhioSession* TOHIOSession::Engine() const {
    const std::shared_ptr<OhioSessionFanOut> fanOut = m_fanOut.lock();
    // An expired fan-out means the engine session's handlers are gone; a null control means the
    // manager was destroyed and cleared the link.
    if (!fanOut || !m_manager || !m_manager->control) return nullptr;
    // Listed, and with this fan-out: not a later session that took a closed one's place.
    TOrvOhioSessions& list = m_manager->control->Own().Sessions();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TOrvOhioSession* listed = list.Item(i);
        if (listed == &fanOut->Session() && OhioSessionFanOut::Installed(*listed) == fanOut.get()) return listed;
    }
    return nullptr;
}

com::Variant TOHIOSession::GetVendorObject() {
    TOrvOhioSession* session = Engine();
    if (!session) return {};
    // Whatever isn't a 3270 session gets the 5250 control. Both are bound to the session's
    // existing component, so the script reaches the same connection through them.
    if (session->SessionType() == TOrvOhioSession::kType3270) {
        return com::Variant(BoundControl<TORV3270X, orvlib::IORV3270X>(session->VendorObject()).Get());
    }
    return com::Variant(BoundControl<TORV5250X, orvlib::IORV5250X>(session->VendorObject()).Get());
}

void TOHIOSession::Connect() {
    if (TOrvOhioSession* session = Engine()) session->Connect();
}

void TOHIOSession::Disconnect() {
    if (TOrvOhioSession* session = Engine()) session->Disconnect();
}

std::string TOHIOSession::GetconfigurationResource() {
    TOrvOhioSession* session = Engine();
    return session ? session->configurationResource() : std::string();
}

std::string TOHIOSession::GetsessionName() {
    TOrvOhioSession* session = Engine();
    return session ? session->sessionName() : std::string();
}

std::int32_t TOHIOSession::GetSessionType() {
    TOrvOhioSession* session = Engine();
    // The engine counts types from 0 and the script from 1, so engine type 0 reads as 1.
    // TOHIOManager::OpenSession takes the 1 off again on the way in.
    return session ? session->SessionType() + 1 : orvlib::OHIO_TYPE_UNKNOWN;
}

std::int32_t TOHIOSession::GetSessionState() {
    TOrvOhioSession* session = Engine();
    return session ? session->SessionState() : 0;
}

com::ComPtr<com::IDispatch> TOHIOSession::GetManager() {
    if (!Engine()) return {};
    // Engine() has just answered non-null, which it does only with a link whose control is set, so
    // neither pointer needs another test.
    return m_manager->control->Self();
}

bool TOHIOSession::IsConnected() {
    TOrvOhioSession* session = Engine();
    return session && session->IsConnected();
}

bool TOHIOSession::WaitForConnect(std::int32_t timeOut) {
    TOrvOhioSession* session = Engine();
    return session && session->WaitForConnect(timeOut);
}

bool TOHIOSession::WaitForDisconnect(std::int32_t timeOut) {
    TOrvOhioSession* session = Engine();
    // Without a session there is nothing left to disconnect, so the wait succeeds at once, where
    // WaitForConnect answers false.
    return !session || session->VendorObject().WaitForDisconnect(timeOut);
}

com::ComPtr<com::IDispatch> TOHIOSession::GetScreen() {
    if (!Engine()) return {};
    // The screen gets the session object, not the engine's screen, so it finds the engine again on
    // each use and notices when the session has closed.
    return AsDispatch(com::New<TOHIOScreen>(com::ComPtr<TOHIOSession>(this)));
}

com::ComPtr<com::IDispatch> TOHIOSession::GetTrace() {
    TOrvOhioSession* session = Engine();
    if (!session) return {};
    return BoundControl<TOrvXTrace, orvlib::IOrvXTrace>(session->Trace());
}

// ---- TOHIOSessions ----

TOrvOhioManager* TOHIOSessions::Engine() const {
    // Null once the manager control has been destroyed, even if a script still holds this
    // collection; the members then answer 0 or an empty reference.
    return m_manager && m_manager->control ? &m_manager->control->Own() : nullptr;
}

com::Variant TOHIOSessions::GetVendorObject() {
    return com::Variant(AsDispatch(com::New<TOHIOSessions>(m_manager, m_control)).Get());
}

std::int32_t TOHIOSessions::GetCount() {
    TOrvOhioManager* manager = Engine();
    return manager ? manager->Sessions().Count() : 0;
}

com::ComPtr<com::IDispatch> TOHIOSessions::GetItem(const com::Variant& session) {
    TOrvOhioManager* manager = Engine();
    if (!manager) return {};
    TOrvOhioSession* found = nullptr;
    if (const std::optional<double> index = NumberOf(session)) {
        // Indexes are zero-based whole numbers. With two sessions, 1 or 1.0 finds the second,
        // while 2, -1 and 1.5 find nothing and give an empty reference, not an error. The range is
        // checked before the cast to an integer.
        if (*index >= 0 && *index < manager->Sessions().Count() && std::trunc(*index) == *index) {
            found = manager->Sessions().Item(static_cast<std::int32_t>(*index));
        }
    } else if (session.Type() == com::VT_BSTR) {
        // The view selects the look-up by name. The temporary string behind it lives until the end
        // of the statement, long enough for the call.
        found = manager->Sessions().Item(std::string_view(session.ToAnsi()));
    }
    if (!found) return {};
    return TOHIOSession::For(m_manager, found);
}

com::ComPtr<com::IDispatch> TOHIOSessions::AddSession(const std::string& configurationResource, const std::string& sessionName) {
    TOrvOhioManager* manager = Engine();
    if (!manager) return {};
    TOrvOhioSession* opened = OpenOhioResource(manager->Sessions(), configurationResource, sessionName);
    if (!opened) return {};
    return TOHIOSession::For(m_manager, opened);
}

void TOHIOSessions::CloseSession(const com::Variant& session) {
    TOrvOhioManager* manager = Engine();
    if (TOHIOSession* object = OhioSessionOf(session)) {
        // The engine session is looked up before the object's own CloseSession runs, so the result
        // doesn't depend on the state that call leaves. An object that stands for no session gives
        // null, and the list is then left alone.
        TOrvOhioSession* engine = object->Engine();
        object->CloseSession();
        if (manager && engine) manager->Sessions().CloseSessionOnComponent(engine->VendorObject());
        return;
    }
    // Anything that isn't one of this library's session objects is read as a session name.
    if (manager) manager->Sessions().CloseSession(session.ToAnsi());
}

// ---- TOHIOManager ----

void TOHIOManager::BindEvents() {
    m_link->control = this;
    m_relay = std::make_shared<EventRelay>(EventPoint());
    TOrvOhioManager& manager = Own();
    for (const auto& ids : kOhioEventIds) {
        // The link, not the control: the handler outlives neither, but reads only what lives.
        OhioNotifyEvent handler = [relay = m_relay, link = m_link, id = ids.manager](TOrvOhioSession& sender) {
            // The handler shares ownership of the link, so it can still read it after the manager
            // control went; the null then ends the event here.
            if (!link->control) return;
            TOrvOhioSessions& list = link->control->Own().Sessions();
            TOrvOhioSession* listed = nullptr;
            // The sender is compared by address with the listed sessions before an object is made
            // over it. A sender that isn't listed still raises the event, with a null session as
            // its argument.
            for (std::int32_t i = 0; i < list.Count() && !listed; ++i) {
                if (list.Item(i) == &sender) listed = list.Item(i);
            }
            const com::ComPtr<com::IDispatch> item = listed ? TOHIOSession::For(link, listed) : com::ComPtr<com::IDispatch>();
            com::Variant argument(item.Get());
            // The raw VARIANT refers to the object that argument and item hold, so both must stay
            // in scope until Fire returns.
            com::VARIANT raw = argument.Raw();
            relay->Fire(id, {&raw, 1});
        };
        // The manager has one setter per event, so a new event needs a case here as well as its
        // row in kOhioEventIds; without the case its handler would be dropped.
        switch (ids.event) {
        case OhioEvent::Connect: manager.setOnConnect(std::move(handler)); break;
        case OhioEvent::Disconnect: manager.setOnDisconnect(std::move(handler)); break;
        case OhioEvent::ConnectionFail: manager.setOnConnectionFail(std::move(handler)); break;
        case OhioEvent::SessionState: manager.setOnSessionState(std::move(handler)); break;
        case OhioEvent::ScreenChange: manager.setOnScreenChange(std::move(handler)); break;
        case OhioEvent::SendAid: manager.setOnSendAid(std::move(handler)); break;
        case OhioEvent::SystemLock: manager.setOnSystemLock(std::move(handler)); break;
        case OhioEvent::SystemUnLock: manager.setOnSystemUnLock(std::move(handler)); break;
        }
    }
}

TOHIOManager::~TOHIOManager() {
    // The sessions go with the engine manager after this: nothing of theirs reaches a sink,
    // and the objects over them stand for none from now on.
    m_link->control = nullptr;
    // BindEvents makes the relay, so a manager destroyed before that call has none.
    if (m_relay) m_relay->Detach();
}

com::ComPtr<com::IDispatch> TOHIOManager::OpenSession(const com::Variant& configurationResource, const std::string& sessionName) {
    TOrvOhioManager& manager = Own();
    TOrvOhioSession* opened = nullptr;
    // A resource string keeps the given session name even when it is empty; the component and type
    // branches below replace an empty name with a generated one.
    if (configurationResource.Type() == com::VT_BSTR) {
        opened = OpenOhioResource(manager.Sessions(), configurationResource.ToAnsi(), sessionName);
    } else {
        const std::string name = sessionName.empty() ? manager.Sessions().NewSessionName() : sessionName;
        if (configurationResource.Type() == com::VT_DISPATCH) {
            opened = manager.OpenSessionOnComponent(LinkedComponent<TOrvTelnet>(configurationResource), name);
        } else if (const std::optional<double> number = NumberOf(configurationResource)) {
            // Compared as a double, so 1.5 is refused instead of being cut to 1. Types 1 and 2 go
            // to the engine as 0 and 1.
            if (*number != 1 && *number != 2) throw EOrvException(TOrvOhioSessions::kBadConnectionType);
            opened = manager.OpenSessionOfType(static_cast<std::int32_t>(*number) - 1, name);
        } else {
            throw com::OleError(DISP_E_TYPEMISMATCH, "A session control, a configuration resource or a session type is needed");
        }
    }
    if (!opened) return {};
    return TOHIOSession::For(m_link, opened);
}

void TOHIOManager::CloseSession(const com::Variant& session) {
    TOrvOhioManager& manager = Own();
    if (TOHIOSession* object = OhioSessionOf(session)) {
        TOrvOhioSession* engine = object->Engine();
        object->CloseSession();
        if (engine) manager.Sessions().CloseSessionOnComponent(engine->VendorObject());
        return;
    }
    manager.CloseSession(session.ToAnsi());
}

com::ComPtr<com::IDispatch> TOHIOManager::GetSessions() {
    return AsDispatch(com::New<TOHIOSessions>(m_link, Self()));
}

// ---- position arguments ----

TOrvOhioPosition OhioPositionArgument(const com::Variant& value, std::int32_t rows, std::int32_t columns) {
    // A screen that reports 0 columns is reckoned as 80 wide. The substitute serves the arithmetic
    // and the checks here; the position itself is given the original column count below.
    const std::int32_t width = columns == 0 ? 80 : columns;
    std::int32_t row = 0;
    std::int32_t col = 0;
    if (value.Type() == com::VT_DISPATCH && value.Dispatch()) {
        // Row and Col are read by name through IDispatch, so an object from elsewhere with those
        // two properties works too. A null object fails the test above and ends as a type
        // mismatch.
        com::DispatchClient position(value.Dispatch());
        row = position.Get("Row").ToI4();
        col = position.Get("Col").ToI4();
    } else if (const std::optional<double> number = NumberOf(value)) {
        // The checks run in double, before the cast, so a huge value can't overflow the integer
        // and the product of rows and width can't either. A NaN passes both range tests but
        // differs from itself, so the last test refuses it.
        if (*number < 1 || *number > static_cast<double>(rows) * width || std::trunc(*number) != *number) {
            throw com::OleError(E_INVALIDARG, "The position lies outside the screen");
        }
        const auto pos = static_cast<std::int32_t>(*number);
        // Linear positions start at 1 and run along the rows. At 24 by 80, 81 gives 80 / 80 + 1 =
        // row 2 and 80 % 80 + 1 = column 1; 1920 gives row 24, column 80, and 1921 was refused
        // above.
        row = (pos - 1) / width + 1;
        col = (pos - 1) % width + 1;
    } else {
        throw com::OleError(DISP_E_TYPEMISMATCH, "A position object or a linear position is needed");
    }
    // Needed for positions that came as objects, whose row and column nobody has checked yet; a
    // linear position meets it already.
    if (row < 1 || row > rows || col < 1 || col > width) {
        throw com::OleError(E_INVALIDARG, "The position lies outside the screen");
    }
    TOrvOhioPosition position(row, col);
    position.SetRows(rows);
    position.SetWidth(columns);
    return position;
}

namespace {

com::ComPtr<com::IDispatch> PositionObjectOf(const TOrvOhioPosition& position) {
    // A copy: the script's object keeps the place as it was when asked for and doesn't follow the
    // field afterwards.
    return AsDispatch(com::New<TOHIOPosition>(std::make_shared<TOrvOhioPosition>(position)));
}

// Over the session's screen cursor, as long as the session object stands for a session.
com::ComPtr<com::IDispatch> ScreenCursorObject(const com::ComPtr<TOHIOSession>& session) {
    // The lambda holds the session object and asks for the screen at each use. When it answers
    // null, TOHIOPosition::Position turns that into an error.
    return AsDispatch(com::New<TOHIOPosition>(TOHIOPosition::Source([session]() -> TOrvOhioPosition* {
        TOrvOhioScreen* screen = session->EngineScreen();
        return screen ? &screen->CursorPosition() : nullptr;
    })));
}

// The fallback of 80 must match the one in OhioPositionArgument, or the last column used here
// would be refused there.
std::int32_t ScreenWidth(TOrvOhioScreen& screen) { return screen.Columns() == 0 ? 80 : screen.Columns(); }

}  // namespace

// ---- TOHIOScreen ----

com::Variant TOHIOScreen::GetVendorObject() { return m_session && Engine() ? m_session->GetVendorObject() : com::Variant(); }

com::ComPtr<com::IDispatch> TOHIOScreen::GetCursorObj() {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return {};
    // Called for its effect on the engine, with the result dropped; the object returned next reads
    // CursorPosition() when it is used.
    screen->CursorObj();
    return ScreenCursorObject(m_session);
}

void TOHIOScreen::SetCursorObj(const com::ComPtr<com::IDispatch>& value) {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return;
    // A null object is a type mismatch here, but without a session the call has already returned
    // and the argument goes unchecked.
    screen->SetCursorObj(OhioPositionArgument(com::Variant(value.Get()), screen->Rows(), screen->Columns()));
}

std::string TOHIOScreen::GetString() {
    TOrvOhioScreen* screen = Engine();
    // Without rows there is no valid last position. Otherwise the whole text plane is read, from
    // row 1, column 1 to the last cell: 1920 positions at 24 by 80.
    if (!screen || screen->Rows() <= 0) return {};
    const std::vector<std::uint8_t> text = screen->GetData(
        TOrvOhioPosition(1, 1), TOrvOhioPosition(screen->Rows(), ScreenWidth(*screen)), orvlib::OHIO_PLANE_TEXT);
    return {text.begin(), text.end()};
}

std::int32_t TOHIOScreen::GetRows() {
    TOrvOhioScreen* screen = Engine();
    return screen ? screen->Rows() : 0;
}

std::int32_t TOHIOScreen::GetColumns() {
    TOrvOhioScreen* screen = Engine();
    return screen ? screen->Columns() : 0;
}

com::ComPtr<com::IDispatch> TOHIOScreen::GetOIA() {
    TOrvOhioScreen* screen = Engine();
    // Scripts get an object that stands for no status area, whose members answer false or 0, where
    // the cursor property gives an empty reference.
    if (!screen) return AsDispatch(com::New<TOHIOOIA>());
    screen->OIA();
    return AsDispatch(com::New<TOHIOOIA>(m_session));
}

com::ComPtr<com::IDispatch> TOHIOScreen::GetFields() {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return AsDispatch(com::New<TOHIOFields>());
    // Each read makes a new collection and refreshes it at once, so a script that keeps an older
    // one isn't handed this refresh.
    auto fields = std::make_shared<TOrvOhioFields>(screen->Link());
    fields->Refresh();
    return AsDispatch(com::New<TOHIOFields>(std::move(fields)));
}

com::Variant TOHIOScreen::GetData(const com::Variant& startPos, const com::Variant& endPos, orvlib::OHIO_PLANE plane) {
    TOrvOhioScreen* screen = Engine();
    std::vector<std::uint8_t> bytes;
    // Without a session the positions aren't checked and the data stays empty, but the result
    // keeps the type its plane calls for: a string for text, bytes for the others.
    if (screen) {
        const TOrvOhioPosition start = OhioPositionArgument(startPos, screen->Rows(), screen->Columns());
        const TOrvOhioPosition end = OhioPositionArgument(endPos, screen->Rows(), screen->Columns());
        bytes = screen->GetData(start, end, plane);
    }
    if (plane == orvlib::OHIO_PLANE_TEXT) return com::Variant(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return com::Variant(std::span<const std::uint8_t>(bytes), 0);
}

com::ComPtr<com::IDispatch> TOHIOScreen::FindString(const std::string& targetString, const com::Variant& start,
                                                    std::int32_t length, orvlib::OHIO_DIRECTION direction,
                                                    bool ignoreCase) {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return {};
    const TOrvOhioPosition from = OhioPositionArgument(start, screen->Rows(), screen->Columns());
    if (!screen->FindString(targetString, from, length, direction, ignoreCase)) return {};
    // A hit is answered with the live cursor object, not a copy, so a script that wants to keep
    // the place must read it before the cursor moves.
    return ScreenCursorObject(m_session);
}

void TOHIOScreen::SendKeys(const std::string& text, const com::Variant& location) {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return;
    const std::optional<double> number = NumberOf(location);
    // An omitted location, an empty one and -1 all mean that no position is given. This must be
    // settled before the conversion below, which would refuse them; 0 isn't in the list and fails
    // there as outside the screen.
    if (location.IsMissing() || location.Type() == com::VT_EMPTY || (number && *number == -1)) {
        screen->SendKeys(text);
        return;
    }
    const TOrvOhioPosition at = OhioPositionArgument(location, screen->Rows(), screen->Columns());
    screen->SendKeys(text, &at);
}

void TOHIOScreen::SendAid(std::int32_t aidKey) {
    if (TOrvOhioScreen* screen = Engine()) screen->SendAid(aidKey);
}

void TOHIOScreen::SetString(const std::string& text, const com::Variant& location) {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return;
    screen->SetString(text, OhioPositionArgument(location, screen->Rows(), screen->Columns()));
}

com::ComPtr<com::IDispatch> TOHIOScreen::GetManager() { return m_session ? m_session->GetManager() : nullptr; }

std::int32_t TOHIOScreen::GetCursor() {
    TOrvOhioScreen* screen = Engine();
    // The 0 for no session isn't a position: passing it back to SetCursor on a live screen fails,
    // since linear positions start at 1.
    return screen ? screen->CursorObj().Pos() : 0;
}

void TOHIOScreen::SetCursor(std::int32_t value) {
    TOrvOhioScreen* screen = Engine();
    if (!screen) return;
    screen->SetCursorObj(OhioPositionArgument(com::Variant(value), screen->Rows(), screen->Columns()));
}

bool TOHIOScreen::CaughtUp(bool result) {
    // The argument is evaluated first, so the wait is over by now. The engine is looked up again
    // because the session may have closed meanwhile, and Fields() is called after a timeout as
    // well as after a success.
    if (TOrvOhioScreen* screen = Engine()) screen->Fields();
    return result;
}

bool TOHIOScreen::WaitForScreen(std::int32_t timeOut) {
    TOrvOhioScreen* screen = Engine();
    return CaughtUp(screen && screen->WaitForScreen(timeOut));
}

bool TOHIOScreen::WaitForUnlock(std::int32_t timeOut) {
    TOrvOhioScreen* screen = Engine();
    return CaughtUp(screen && screen->WaitForUnlock(timeOut));
}

bool TOHIOScreen::WaitForNewUnlock(std::int32_t timeOut) {
    TOrvOhioScreen* screen = Engine();
    return CaughtUp(screen && screen->WaitForNewUnlock(timeOut));
}

bool TOHIOScreen::WaitForNewScreen(std::int32_t timeOut) {
    TOrvOhioScreen* screen = Engine();
    return CaughtUp(screen && screen->WaitForNewScreen(timeOut));
}

bool TOHIOScreen::Wait(std::int32_t timeOut) {
    TOrvOhioScreen* screen = Engine();
    return CaughtUp(screen && screen->Wait(timeOut));
}

com::Variant TOHIOScreen::WaitFor(const std::string& values, std::int32_t timeOut, bool resetWait) {
    TOrvOhioScreen* screen = Engine();
    // The separator decides the result's type: a single text answers a Boolean, a list answers the
    // number that WaitForAny gives, or -1.
    if (values.find(';') == std::string::npos) {
        return com::Variant(CaughtUp(screen && screen->WaitFor(values, timeOut, resetWait)));
    }
    std::vector<std::string> texts;
    for (std::size_t from = 0;;) {
        const std::size_t semicolon = values.find(';', from);
        // For "A;BC" the rounds take substr(0, 1) = "A", then "BC" from 2. In the last round npos
        // - from is a huge count, which substr cuts to the end of the string. A trailing semicolon
        // adds an empty text.
        texts.push_back(values.substr(from, semicolon - from));
        if (semicolon == std::string::npos) break;
        from = semicolon + 1;
    }
    const int index = screen ? screen->WaitForAny(texts, timeOut, resetWait) : -1;
    // Called for the catch-up alone; the script gets the index, so the Boolean is dropped.
    CaughtUp(index >= 0);
    return com::Variant(std::int32_t{index});
}

// ---- TOHIOField, TOHIOFields, TOHIOOIA ----

TOrvOhioField& TOHIOField::Field() const {
    // A field object without a field raises an error, unlike the session and screen objects, which
    // answer with empty values.
    if (!m_field) throw com::OleError(E_UNEXPECTED, kNoFieldText);
    return *m_field;
}

com::Variant TOHIOField::GetVendorObject() {
    TOrvOhioField& field = Field();
    // The link may be absent or lead to no session; the field control is then made with a null
    // session.
    TOrvTelnet* session = field.Link() ? field.Link()->Get() : nullptr;
    return com::Variant(AsDispatch(com::New<TORVXField>(nullptr, field.VendorObject(), session)).Get());
}

com::Variant TOHIOField::GetData(orvlib::OHIO_PLANE targetPlane) {
    const std::vector<std::uint8_t> bytes = Field().GetData(targetPlane);
    // Bytes for each plane, the text plane included, where the screen's GetData answers text as a
    // string.
    return com::Variant(std::span<const std::uint8_t>(bytes), 0);
}

com::ComPtr<com::IDispatch> TOHIOField::GetStartObj() { return PositionObjectOf(Field().StartObj()); }
com::ComPtr<com::IDispatch> TOHIOField::GetEndObj() { return PositionObjectOf(Field().EndObj()); }

com::Variant TOHIOFields::GetVendorObject() {
    TOrvTelnet* session = m_fields ? m_fields->VendorObject() : nullptr;
    // Without a session the script still gets a collection, an empty one over no session.
    if (!session) return com::Variant(AsDispatch(com::New<TORVXFields>(std::make_shared<THostFields>(), nullptr)).Get());
    return com::Variant(AsDispatch(com::New<TORVXFields>(session->GetHostFields(), session)).Get());
}

com::ComPtr<com::IDispatch> TOHIOFields::FindByString(const std::string& targetString, const com::Variant& startPos,
                                                      std::int32_t length, orvlib::OHIO_DIRECTION direction,
                                                      bool ignoreCase) {
    if (!m_fields) return {};
    // The position is measured against the collection's own rows and columns, so the same linear
    // number names the cell its fields were laid out for.
    const TOrvOhioPosition start = OhioPositionArgument(startPos, m_fields->Rows(), m_fields->Columns());
    auto found = m_fields->FindByString(targetString, start, length, direction, ignoreCase);
    if (!found) return {};
    return AsDispatch(com::New<TOHIOField>(std::move(found)));
}

com::ComPtr<com::IDispatch> TOHIOFields::FindByPosition(const com::Variant& targetPosition) {
    if (!m_fields) return {};
    const TOrvOhioPosition at = OhioPositionArgument(targetPosition, m_fields->Rows(), m_fields->Columns());
    auto found = m_fields->FindByPosition(at);
    if (!found) return {};
    return AsDispatch(com::New<TOHIOField>(std::move(found)));
}

com::ComPtr<com::IDispatch> TOHIOFields::GetItem(std::int32_t fieldIndex) {
    // An item can't be answered with an empty reference as the two searches do, so a collection
    // that stands for nothing reports any index as out of bounds.
    if (!m_fields) throw std::out_of_range("List index out of bounds (" + std::to_string(fieldIndex) + ")");
    return AsDispatch(com::New<TOHIOField>(m_fields->Item(fieldIndex)));
}

const TOrvOhioOIA* TOHIOOIA::Engine() const {
    TOrvOhioScreen* screen = m_session ? m_session->EngineScreen() : nullptr;
    // The pointer leads into the engine's screen, so the members read it at once and ask again on
    // their next call.
    return screen ? &screen->LastOIA() : nullptr;
}

com::Variant TOHIOOIA::GetVendorObject() { return com::Variant(AsDispatch(com::New<TOHIOOIA>(m_session)).Get()); }

bool TOHIOOIA::GetAlphanumeric() {
    const TOrvOhioOIA* oia = Engine();
    return oia && oia->Alphanumeric();
}

bool TOHIOOIA::GetNumeric() {
    const TOrvOhioOIA* oia = Engine();
    return oia && oia->Numeric();
}

orvlib::OHIO_INPUTINHIBITED TOHIOOIA::GetInputInhibited() {
    const TOrvOhioOIA* oia = Engine();
    return static_cast<orvlib::OHIO_INPUTINHIBITED>(oia ? oia->InputInhibited() : 0);
}

orvlib::OHIO_OWNER TOHIOOIA::GetOwner() {
    const TOrvOhioOIA* oia = Engine();
    return static_cast<orvlib::OHIO_OWNER>(oia ? oia->Owner() : 0);
}

// ---- helpers ----

TOHIOSession* OhioSessionOf(const com::Variant& value) {
    if (value.Type() != com::VT_DISPATCH || !value.Dispatch()) return nullptr;
    const com::ComPtr<orvlib::IOHIOSession> typed = value.Dispatch().As<orvlib::IOHIOSession>();
    // Another implementation may answer the interface too, and the cast turns that away with null.
    // The reference taken here ends on return, so the pointer lasts only as long as the caller's
    // VARIANT holds the object.
    return dynamic_cast<TOHIOSession*>(typed.Get());
}

TOrvOhioSession* OpenOhioResource(TOrvOhioSessions& list, const std::string& resource, const std::string& name) {
    try {
        return list.AddSession(resource, name);
    } catch (const EOrvException& error) {
        // The messages are compared as text, and just this one becomes a null session, which
        // callers pass on as an empty reference. Other engine errors go on to the caller
        // unchanged.
        if (std::string_view(error.what()) != TOrvOhioSessions::kErrorInResource) throw;
        // The resource itself stays out of the log: a connection string may carry a password.
        LogText(1, "OHIO session \"" + name + "\" not opened: " + error.what());
        return nullptr;
    }
}

}  // namespace orv::activex
