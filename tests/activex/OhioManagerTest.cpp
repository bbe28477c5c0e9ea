// The OHIO manager control by name, as a script client uses it: sessions by type, from a
// resource and over a session control; the session list's names and indexes; closing; the
// objects that stand for no session once theirs went; identity of the manager; positions and
// the common members; and, against both demo hosts, the events of the session objects and
// the manager, the waits, the vendor control and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/DispatchClient.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;
using orv::test::kBoundMs;

constexpr const char* kOhioManagerProgId = "OrvLib.OHIOManager";

// The text of the error a call by name raised; empty when it raised none.
std::string OhioErrorOf(const std::function<void()>& call) {
    // Only DispatchError is turned into text. Another exception type leaves the helper and fails
    // the test that called it.
    try {
        call();
    } catch (const DispatchError& error) {
        return error.what();
    }
    return {};
}

// The object's identity.
IUnknown* IdentityOf(const ComPtr<IDispatch>& object) {
    // COM requires an object to answer the same pointer each time it is asked for IID_IUnknown, so
    // two references mean one object exactly when these pointers are equal. Pointers to other
    // interfaces of it may differ.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Out())), S_OK);
    // The ComPtr gives up its reference on return, so the result is an address to compare, not a
    // reference to use. The caller must hold the object for as long as the comparison matters.
    return unknown.Get();  // the object outlives the call
}

// The DISPIDs a sink heard, each with the session name of its argument ("" for none, "-" for
// an empty reference).
struct HeardEvents {
    std::vector<std::pair<DISPID, std::string>> events;

    // The handler keeps the address of this struct, so the struct must stay in place, neither
    // moved nor destroyed, while events can still arrive.
    EventSink::Handler Handler() {
        return [this](DISPID id, DISPPARAMS& params) {
            std::string name;
            // An event with no argument, or with more than one, is recorded with the empty name.
            if (params.cArgs == 1) {
                const VARIANT& arg = params.rgvarg[0];
                // The name is read by calling back into the session while its event is being
                // delivered, so it is the name at that moment and not at the time of the check.
                name = arg.vt == VT_DISPATCH && arg.pdispVal
                           ? DispatchClient(ComPtr<IDispatch>(arg.pdispVal)).Get("sessionName").ToAnsi()
                           : "-";
            }
            events.emplace_back(id, name);
            return S_OK;
        };
    }
    std::size_t Count(DISPID id) const {
        std::size_t count = 0;
        for (const auto& event : events) count += event.first == id ? 1 : 0;
        return count;
    }
};

class OhioManagerTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Registration comes before Create, which is given a ProgID: COM finds the class of a
        // ProgID through its registration.
        ASSERT_EQ(DllRegisterServer(), S_OK);
        manager = std::make_unique<DispatchClient>(Create(kOhioManagerProgId));
    }
    void TearDown() override {
        // The sinks go first, while the manager they listen to still exists; the manager goes
        // before the base class takes down what it set up.
        sinks.Clear();
        manager.reset();
        LibraryTest::TearDown();
    }

    // Asks the manager anew at each call and keeps nothing. A test that wants the manager to die
    // must not hold on to this result, since the list keeps the control alive.
    DispatchClient Sessions() { return DispatchClient(manager->Get("Sessions").Dispatch()); }
    ComPtr<IDispatch> Open(const Variant& resource, const std::string& name = "") {
        return manager->Call("OpenSession", {resource, Variant(name)}).Dispatch();
    }
    // A new object of an internal class, through the library's factory.
    static ComPtr<IDispatch> Internal(const char* clsid) {
        // The parse result is dereferenced unchecked, so clsid must be a well-formed GUID in
        // braces. A failure further on is recorded and gives back an empty pointer.
        const Guid id = *Guid::Parse(clsid);
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(DllGetClassObject(&id, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out())), S_OK);
        ComPtr<IDispatch> made;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(made.Out())), S_OK);
        }
        return made;
    }
    // What a session object answers for no session.
    static void ExpectNoSession(DispatchClient& session) {
        // Reads must give defaults instead of raising: false, 0, empty text, an empty reference,
        // and VT_EMPTY for the vendor object. An error from one of them would leave the helper and
        // fail the test.
        EXPECT_FALSE(session.Get("Connected").Bool());
        EXPECT_FALSE(session.Call("IsConnected").Bool());
        EXPECT_EQ(session.Get("SessionType").ToI4(), 0);
        EXPECT_EQ(session.Get("SessionState").ToI4(), 0);
        EXPECT_EQ(session.Get("sessionName").ToAnsi(), "");
        EXPECT_EQ(session.Get("configurationResource").ToAnsi(), "");
        EXPECT_FALSE(session.Get("Screen").Dispatch());
        EXPECT_FALSE(session.Get("Manager").Dispatch());
        EXPECT_FALSE(session.Get("Trace").Dispatch());
        EXPECT_EQ(session.Get("VendorObject").Type(), VT_EMPTY);
        // With no session there is no connection to lose, so the wait reports success.
        EXPECT_TRUE(session.Call("WaitForDisconnect", {Variant(kBoundMs)}).Bool());
        // These three must pass without an error and without effect; the last check shows that
        // Connect did not bring a session back.
        session.Call("Connect");
        session.Call("Disconnect");
        session.Call("CloseSession");
        EXPECT_FALSE(session.Get("Connected").Bool());
    }

    std::unique_ptr<DispatchClient> manager;
    AdvisedSinks sinks;
};

TEST_F(OhioManagerTest, OpenSessionByTypeTakesOneAndTwoAndNoOtherNumber) {
    struct Case {
        Variant resource;
        std::int32_t type;  // 0: fails
    };
    // The value counts, not the variant's type: a 16-bit 2 and the double 2.0 both open type 2. A
    // fraction is refused and not rounded, so 1.5 opens neither type 1 nor type 2.
    const Case cases[] = {{Variant(std::int32_t{1}), 1}, {Variant(std::int16_t{2}), 2}, {Variant(2.0), 2},
                          {Variant(std::int32_t{3}), 0}, {Variant(std::int32_t{0}), 0}, {Variant(1.5), 0}};
    std::int32_t opened = 0;
    for (const Case& c : cases) {
        if (c.type == 0) {
            EXPECT_EQ(OhioErrorOf([&] { Open(c.resource); }), "Bad Connection Type.") << c.resource.ToAnsi();
            continue;
        }
        DispatchClient session(Open(c.resource));
        // Counts successes only. The three good cases come first and get "Session 1" to "Session
        // 3"; the closing check of Count against 3 then shows that the refused numbers left
        // nothing in the list.
        ++opened;
        EXPECT_EQ(session.Get("SessionType").ToI4(), c.type);
        EXPECT_EQ(session.Get("sessionName").ToAnsi(), "Session " + std::to_string(opened)) << "an empty name is filled";
        EXPECT_EQ(session.Get("configurationResource").ToAnsi(), "");
        EXPECT_FALSE(session.Get("Connected").Bool());
        EXPECT_EQ(session.Get("SessionState").ToI4(), 0);
    }
    EXPECT_EQ(Sessions().Get("Count").ToI4(), opened);
}

TEST_F(OhioManagerTest, ItemFindsByIndexAndNameAndAddSessionFillsTheFirstGap) {
    // The explicit names take numbers 1 and 3, so the empty name given to AddSession below has to
    // become "Session 2" and not "Session 4".
    Open(Variant(std::int32_t{1}), "Session 1");
    Open(Variant(std::int32_t{2}), "Session 3");
    DispatchClient sessions = Sessions();
    DispatchClient added(sessions.Call("AddSession", {Variant("127.0.0.1;TYPE=5250;PORT=992"), Variant("")}).Dispatch());
    EXPECT_EQ(added.Get("sessionName").ToAnsi(), "Session 2");
    EXPECT_EQ(added.Get("SessionType").ToI4(), 2);
    EXPECT_EQ(added.Get("configurationResource").ToAnsi(), "127.0.0.1;TYPE=5250;PORT=992");
    EXPECT_EQ(sessions.Get("Count").ToI4(), 3);

    struct Case {
        Variant key;
        std::string name;  // empty: an empty reference
    };
    // Indexes start at 0 and follow the order of opening, not the number in the name: index 2 is
    // "Session 2" because it was added third. Index 3 equals Count and is already outside. Names
    // match without regard to case, and an empty name finds nothing.
    const Case cases[] = {{Variant(std::int32_t{0}), "Session 1"}, {Variant(std::int32_t{2}), "Session 2"},
                          {Variant("session 3"), "Session 3"},     {Variant(std::int32_t{3}), ""},
                          {Variant(std::int32_t{-1}), ""},         {Variant("nobody"), ""},
                          {Variant(""), ""}};
    for (const Case& c : cases) {
        const ComPtr<IDispatch> item = sessions.Get("Item", {c.key}).Dispatch();
        if (c.name.empty()) {
            EXPECT_FALSE(item) << c.key.ToAnsi();
        } else {
            // Stops the test here, because the next line would call through an empty reference.
            ASSERT_TRUE(item) << c.key.ToAnsi();
            EXPECT_EQ(DispatchClient(item).Get("sessionName").ToAnsi(), c.name);
        }
    }

    // The clash is found without regard to case, as in the lookup by name: "SESSION 1" collides
    // with "Session 1".
    EXPECT_EQ(OhioErrorOf([&] { sessions.Call("AddSession", {Variant("127.0.0.1;TYPE=3270"), Variant("SESSION 1")}); }),
              "Already exists a session with that name.");
    // Resources that open nothing: an empty reference and nothing listed.
    for (const char* resource : {"127.0.0.1;TYPE=VT220", "127.0.0.1;TYPE=3270;PORT=65536", "no-such-profile.xml"}) {
        // The three are an unknown type, a port one above 65535 and a file that does not exist.
        // Unlike a bad type number, which raises "Bad Connection Type.", they raise nothing, so a
        // caller has to test the reference.
        EXPECT_FALSE(sessions.Call("AddSession", {Variant(resource), Variant("")}).Dispatch()) << resource;
        EXPECT_FALSE(Open(Variant(resource))) << resource;
    }
    EXPECT_EQ(sessions.Get("Count").ToI4(), 3);
    // An empty resource answers the session of that name.
    DispatchClient named(sessions.Call("AddSession", {Variant(""), Variant("Session 3")}).Dispatch());
    // Type 2 tells that this is the session opened as "Session 3" above.
    EXPECT_EQ(named.Get("SessionType").ToI4(), 2);
}

TEST_F(OhioManagerTest, ClosingBringsEveryObjectOverTheSessionToNoSession) {
    DispatchClient byName(Open(Variant(std::int32_t{1}), "A"));
    DispatchClient byObject(Open(Variant(std::int32_t{2}), "B"));
    // A second object over session A, found through the list in the other case. Closing A must
    // empty this one as well as byName.
    DispatchClient fromList(Sessions().Get("Item", {Variant("a")}).Dispatch());
    DispatchClient third(Open(Variant(std::int32_t{1}), "C"));

    // The manager raises an error for an unknown name, while the session list ignores it; both
    // behaviours are held here.
    EXPECT_EQ(OhioErrorOf([&] { manager->Call("CloseSession", {Variant("nobody")}); }), "Bad Session Name.");
    Sessions().Call("CloseSession", {Variant("nobody")});  // silently

    manager->Call("CloseSession", {Variant("A")});
    ExpectNoSession(byName);
    ExpectNoSession(fromList);
    // CloseSession takes a session object as well as a name, on the manager and on the list alike.
    manager->Call("CloseSession", {Variant(byObject.Object().Get())});
    ExpectNoSession(byObject);
    Sessions().Call("CloseSession", {Variant(third.Object().Get())});
    ExpectNoSession(third);
    EXPECT_EQ(Sessions().Get("Count").ToI4(), 0);

    // A session that takes a closed one's name is another session.
    DispatchClient again(Open(Variant(std::int32_t{1}), "A"));
    EXPECT_EQ(again.Get("sessionName").ToAnsi(), "A");
    // The old object is not tied to its session by name: with a new "A" in the list it still
    // stands for none.
    ExpectNoSession(byName);
}

TEST_F(OhioManagerTest, ManagerIsTheControlItselfAndItsSessionsGoWithIt) {
    DispatchClient session(Open(Variant(std::int32_t{1}), "A"));
    // A bare address without a reference, good for comparing only while the manager member holds
    // the control, which it does until the reset below.
    IUnknown* control = IdentityOf(manager->Object());
    EXPECT_EQ(IdentityOf(Sessions().Get("Manager").Dispatch()), control);
    EXPECT_EQ(IdentityOf(session.Get("Manager").Dispatch()), control);
    // The list's vendor object is a list too: it counts the one open session and names the same
    // manager.
    DispatchClient vendorList(Sessions().Get("VendorObject").Dispatch());
    EXPECT_EQ(vendorList.Get("Count").ToI4(), 1);
    EXPECT_EQ(IdentityOf(vendorList.Get("Manager").Dispatch()), control);

    // The session list keeps the control; the session object does not.
    vendorList = DispatchClient(ComPtr<IDispatch>());
    // This must be the last reference to the control. The vendor list was let go just before, and
    // the lists from Sessions() were temporaries; with one of them still held the control would
    // live on and the session with it.
    manager.reset();
    ExpectNoSession(session);
}

TEST_F(OhioManagerTest, PositionsAndTheCommonMembers) {
    // Positions count from 1 over rows of 80 columns, so Pos is (Row - 1) * 80 + Col. Row 2,
    // column 5 gives 80 + 5 = 85; 161 = 2 * 80 + 1 goes back to row 3, column 1; row 24, column 80
    // gives 23 * 80 + 80 = 1920.
    DispatchClient session(Open(Variant(std::int32_t{1})));
    DispatchClient position(session.Call("createOhioPosition", {Variant(std::int32_t{2}), Variant(std::int32_t{5})}).Dispatch());
    EXPECT_EQ(position.Get("Row").ToI4(), 2);
    EXPECT_EQ(position.Get("Col").ToI4(), 5);
    EXPECT_EQ(position.Get("Pos").ToI4(), 85);
    position.Put("Pos", Variant(std::int32_t{161}));
    EXPECT_EQ(position.Get("Row").ToI4(), 3);
    EXPECT_EQ(position.Get("Col").ToI4(), 1);
    position.Put("Row", Variant(std::int32_t{24}));
    position.Put("Col", Variant(std::int32_t{80}));
    EXPECT_EQ(position.Get("Pos").ToI4(), 1920);

    // A position made through the factory was never given a place, and reading it raises an error.
    // A session object without a session answers defaults instead.
    DispatchClient none(Internal("{FB4A2F69-CE23-479E-AC92-D724428DF6B4}"));
    for (const char* member : {"Row", "Col", "Pos"}) {
        EXPECT_EQ(OhioErrorOf([&] { none.Get(member); }), "This object stands for no position") << member;
    }

    DispatchClient root(Internal("{F8C274C9-CA53-4065-BC5B-414CE5201366}"));
    DispatchClient rootsVendor(root.Get("VendorObject").Dispatch());
    DispatchClient noSession(Internal("{4F146D55-C607-49CE-B5EE-7B3330E6084F}"));
    DispatchClient noList(Internal("{E128324E-8BC8-46B5-8AA5-3F0FDF113E7D}"));
    EXPECT_EQ(noList.Get("Count").ToI4(), 0);
    ExpectNoSession(noSession);
    DispatchClient sessions = Sessions();
    // The common members do not depend on an open session: the objects made through the factory
    // answer the same as those of the running manager, and each can make a position.
    for (DispatchClient* object : {&session, &sessions, &root, &rootsVendor, &noSession, &noList}) {
        EXPECT_EQ(object->Get("VendorName").ToAnsi(), "Arkwell Software Inc.");
        EXPECT_EQ(object->Get("VendorProductVersion").ToAnsi(), "Orvane Zendal");
        EXPECT_EQ(object->Get("OhioVersion").ToAnsi(), "OHIO 1.00");
        EXPECT_EQ(DispatchClient(object->Call("createOhioPosition", {Variant(std::int32_t{1}), Variant(std::int32_t{1})}).Dispatch())
                      .Get("Pos")
                      .ToI4(),
                  1);
    }
}

// The parameter is the terminal type as text. It picks the host's script, goes into TYPE= of the
// resource and decides the expected SessionType, 1 for "3270" and 2 for "5250".
class OhioManagerDemoTest : public OhioManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OhioManagerDemoTest, SessionAndManagerSinksHearTheSessionsEvents) {
    const std::string kind = GetParam();
    FakeHost host(FakeHostScript::Demo(kind));
    ASSERT_TRUE(host.Started()) << host.Report();
    const std::string resource = "127.0.0.1;TYPE=" + kind + ";PORT=" + std::to_string(host.Port());
    DispatchClient session(Open(Variant(resource), "Demo"));
    ASSERT_TRUE(session.Object());
    EXPECT_EQ(session.Get("SessionType").ToI4(), kind == "3270" ? 1 : 2);

    HeardEvents own, second, managers;
    // Both sinks are advised before Connect, so that the first event of the connection is among
    // those heard; the checks on front() below depend on it.
    ASSERT_TRUE(sinks.Add(session.Object(), orvlib::IOHIOSessionEventsDesc().iid, own.Handler()));
    ASSERT_TRUE(sinks.Add(manager->Object(), orvlib::IOHIOManagerEventsDesc().iid, managers.Handler()));
    {
        // A second object over the session, heard and released: the first keeps its events.
        DispatchClient item(Sessions().Get("Item", {Variant("DEMO")}).Dispatch());
        ASSERT_TRUE(sinks.Add(item.Object(), orvlib::IOHIOSessionEventsDesc().iid, second.Handler()));
        // Takes off the sink added last, which is the one on the second object. The other two were
        // added earlier and stay.
        sinks.RemoveLast();
    }
    // The manager the list answers is the control whose sink was advised above.
    EXPECT_EQ(IdentityOf(Sessions().Get("Manager").Dispatch()), IdentityOf(manager->Object()));

    session.Call("Connect");
    ASSERT_TRUE(session.Call("WaitForConnect", {Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(session.Get("Connected").Bool());
    DispatchClient vendor(session.Get("VendorObject").Dispatch());
    ASSERT_TRUE(vendor.Call("WaitFor", {Variant("User ID"), Variant(kBoundMs)}).Bool());
    ASSERT_TRUE(vendor.Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    EXPECT_NE(vendor.Get("ScreenRow", {Variant(std::int32_t{1})}).ToAnsi().find_first_not_of(' '), std::string::npos);
    // Events may still be on their way when the waits return, so messages are pumped until both
    // sinks have heard the later events too. Only then are the counts compared.
    ASSERT_TRUE(PumpUntil([&] { return own.Count(205) > 0 && managers.Count(210) > 0; }));
    EXPECT_FALSE(session.Call("WaitForDisconnect", {Variant(std::int32_t{200})}).Bool()) << "still connected";

    ASSERT_FALSE(own.events.empty());
    EXPECT_EQ(own.events.front().first, 201);
    EXPECT_EQ(managers.events.front(), (std::pair<DISPID, std::string>{212, "Demo"}));
    // Each engine event reaches the session's sinks and the manager's under its own name.
    const std::pair<DISPID, DISPID> pairs[] = {{201, 212}, {202, 213}, {203, 214}, {204, 215},
                                               {205, 210}, {206, 211}, {207, 207}, {208, 208}};
    // Compares numbers heard, not order: three events 205 on the session need three events 210 on
    // the manager. A pair heard on neither side passes as 0 equals 0.
    for (const auto& [own_id, manager_id] : pairs) EXPECT_EQ(own.Count(own_id), managers.Count(manager_id)) << own_id;
    // Also rules out "-" and the empty name, so every manager event must have carried its session
    // as the single argument.
    for (const auto& [id, name] : managers.events) EXPECT_EQ(name, "Demo") << id;
    EXPECT_TRUE(second.events.empty()) << "its sink went with it";

    // The disconnect is asked of the vendor control and then awaited on the session, which shows
    // that both stand for one connection.
    vendor.Call("Disconnect");
    ASSERT_TRUE(session.Call("WaitForDisconnect", {Variant(kBoundMs)}).Bool());
    EXPECT_FALSE(session.Get("Connected").Bool());
    // Exactly one disconnect event is expected on each side; a second one already heard makes the
    // condition false and the pump runs to its bound.
    EXPECT_TRUE(PumpUntil([&] { return own.Count(202) == 1 && managers.Count(213) == 1; }));
    // Lets go of the vendor control only. The session belongs to the manager, so it must stay in
    // the list and keep its type.
    vendor = DispatchClient(ComPtr<IDispatch>());
    EXPECT_EQ(Sessions().Get("Count").ToI4(), 1) << "the vendor control frees only its own session";
    EXPECT_EQ(session.Get("SessionType").ToI4(), kind == "3270" ? 1 : 2);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(Kinds, OhioManagerDemoTest, ::testing::Values("3270", "5250"));

// A profile file and a session control as the resource; the session's trace control records it.
TEST_F(OhioManagerTest, AProfileAndASessionControlOpenSessionsAndTheTraceRecordsOne) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const std::string profile = m_folder.Path("demo.xml");
    // The stream is a temporary and closes at the end of this statement, so the profile is
    // complete on disk before OpenSession reads it.
    std::ofstream(profile) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Connection Name=\"p\" Type=\"TN3270\">\r\n"
                           << "  <Host Address=\"127.0.0.1\" Port=\"" << host.Port() << "\" />\r\n</Connection>\r\n";
    DispatchClient fromProfile(Open(Variant(profile)));
    ASSERT_TRUE(fromProfile.Object());
    // The resource is kept as an absolute, normalised path and not as the caller wrote it.
    EXPECT_EQ(fromProfile.Get("configurationResource").ToAnsi(), std::filesystem::absolute(profile).lexically_normal().string());

    const std::string traces = m_folder.Path("traces");
    std::filesystem::create_directories(traces);
    DispatchClient trace(fromProfile.Get("Trace").Dispatch());
    // The directory is set before the trace is switched on, and the trace is switched on before
    // Connect; otherwise the connect records looked for below could be missing.
    trace.Put("Directory", Variant(traces));
    trace.Put("PurgeTraceFiles", Variant(false));
    trace.Put("Active", Variant(true));
    fromProfile.Call("Connect");
    ASSERT_TRUE(fromProfile.Call("WaitForConnect", {Variant(kBoundMs)}).Bool());
    DispatchClient(fromProfile.Get("VendorObject").Dispatch()).Call("WaitFor", {Variant("User ID"), Variant(kBoundMs)});
    fromProfile.Call("Disconnect");
    ASSERT_TRUE(fromProfile.Call("WaitForDisconnect", {Variant(kBoundMs)}).Bool());
    // The trace is switched off before its files are read, so that nothing more is being recorded.
    trace.Put("Active", Variant(false));
    const auto files = orv::test::TraceFiles(traces);
    ASSERT_FALSE(files.empty());
    std::vector<std::string> lines;
    for (const auto& file : files) {
        // Lines of all the files are pooled, so the check does not depend on how the trace is
        // split into files or on the order of its records.
        for (auto& line : orv::test::TraceLines(orv::test::FileBytes(file))) lines.push_back(std::move(line));
    }
    for (const char* record : {"11:127.0.0.1", "8:OnConnect", "8:OnDisconnect"}) {
        // The record has to equal a whole line; a longer line that merely contains it does not
        // count.
        EXPECT_NE(std::find(lines.begin(), lines.end(), record), lines.end()) << record;
    }

    // Over a session control: the session is the control's, and goes when the control goes.
    ComPtr<IDispatch> control = Create("OrvLib.ORV3270X");
    DispatchClient terminal(control);
    terminal.Put("Host", Variant("127.0.0.1"));
    terminal.Put("Port", Variant(static_cast<std::int32_t>(host.Port())));
    DispatchClient over(Open(Variant(control.Get()), "Terminal"));
    ASSERT_TRUE(over.Object());
    EXPECT_EQ(over.Get("SessionType").ToI4(), 1);
    // A second session over the same control gives an empty reference and raises no error, even
    // under a free name.
    EXPECT_FALSE(Open(Variant(control.Get()), "Again")) << "one session over a control";
    over.Call("Connect");
    // Connect was called on the session and is awaited on the control; the disconnect below goes
    // the other way round. Each side must see what the other does.
    ASSERT_TRUE(terminal.Call("WaitForConnect", {Variant(kBoundMs)}).Bool());
    EXPECT_TRUE(over.Get("Connected").Bool());
    DispatchClient vendor(over.Get("VendorObject").Dispatch());
    // Equal handles show that the vendor object is the very control passed in and not a new one.
    EXPECT_EQ(vendor.Call("GetControlHandle").ToI4(), terminal.Call("GetControlHandle").ToI4());
    terminal.Call("Disconnect");
    ASSERT_TRUE(over.Call("WaitForDisconnect", {Variant(kBoundMs)}).Bool());
    // Three holders keep the control alive here: the vendor client, the terminal client and the
    // ComPtr. All must let go before the control, and with it the session, can disappear.
    vendor = DispatchClient(ComPtr<IDispatch>());
    terminal = DispatchClient(ComPtr<IDispatch>());
    control.Reset();
    ExpectNoSession(over);
    // The one left is the profile's session, which does not depend on the control.
    EXPECT_EQ(Sessions().Get("Count").ToI4(), 1);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
