// The OHIO session list and manager: names, lookups, sessions by type, over a caller's
// component and from configuration resources.
#include "automation/ohio/OrvOhioManager.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ModuleInfo.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace orv {
namespace {

// Puts root into both the opening and the closing tag, so a wrong root still gives well-formed
// XML. hostAttributes goes in as it stands: the caller writes the quotes, and leaves an attribute
// out by not naming it, as the profile without a Port does.
std::string ProfileText(const std::string& root, const std::string& type, const std::string& hostAttributes) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<" + root + " Name=\"p\" Type=\"" + type +
           "\">\r\n  <Host " + hostAttributes + " />\r\n</" + root + ">\r\n";
}

// Turns a raised error into text that EXPECT_EQ can compare. Only EOrvException is caught; another
// exception type goes on to the test framework and fails the test there.
template <class Call>
std::string RaisedText(Call call) {
    try {
        call();
    } catch (const EOrvException& e) {
        return e.what();
    }
    // A marker instead of an empty string, so a call that wrongly succeeds shows plainly in the
    // failure output.
    return "<nothing raised>";
}

// Each test gets a fresh manager and so an empty list. Sessions are opened and closed through the
// manager and looked up through List(), which refers to that same manager's list, so every change
// shows at once. None of these tests connects to a host.
class OhioSessionsTest : public MainThreadTest {
protected:
    TOrvOhioSessions& List() { return m_manager.Sessions(); }
    TOrvOhioManager m_manager;
};

TEST_F(OhioSessionsTest, NamesFillTheFirstGap) {
    ASSERT_NE(nullptr, m_manager.OpenSessionOfType(0, "Session 1"));
    ASSERT_NE(nullptr, m_manager.OpenSessionOfType(1, "Session 3"));
    // Asking for a name does not reserve it: the session opened next still gets "Session 2".
    EXPECT_EQ("Session 2", List().NewSessionName());
    // An empty name makes OpenSession take the generated one. With 1 and 3 in use that is "Session
    // 2"; once it is taken there is no gap left and the next name is "Session 4".
    TOrvOhioSession* added = m_manager.OpenSession("host1;TYPE=3270", "");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ("Session 2", added->sessionName());
    EXPECT_EQ("Session 4", List().NewSessionName());
}

TEST_F(OhioSessionsTest, ItemFindsByNameInAnyCaseAndByIndex) {
    TOrvOhioSession* first = m_manager.OpenSessionOfType(0, "Session 1");
    TOrvOhioSession* second = m_manager.OpenSessionOfType(1, "Session 2");
    EXPECT_EQ(second, List().Item("session 2"));
    EXPECT_EQ(first, List().Item("SESSION 1"));
    EXPECT_EQ(nullptr, List().Item(""));
    EXPECT_EQ(nullptr, List().Item("Session 3"));
    // Indexes count from 0 in the order of opening.
    EXPECT_EQ(first, List().Item(0));
    EXPECT_EQ(second, List().Item(1));
    // An index outside the list, above or below, gives null and raises nothing, so callers must
    // test the result.
    EXPECT_EQ(nullptr, List().Item(5));
    EXPECT_EQ(nullptr, List().Item(-1));
    EXPECT_EQ(2, List().Count());
    // Without a resource AddSession only looks the name up.
    EXPECT_EQ(second, List().AddSession("", "SESSION 2"));
    // An unknown name gives null; no session called "other" is made.
    EXPECT_EQ(nullptr, List().AddSession("", "other"));
}

// The two ways of opening report trouble differently: OpenSessionOfType returns null for a bad
// name but raises for a bad type, while OpenSession raises for a name in use.
TEST_F(OhioSessionsTest, SessionsByTypeRefuseBadNamesAndTypes) {
    TOrvOhioSession* s3270 = m_manager.OpenSessionOfType(0, "A");
    TOrvOhioSession* s5250 = m_manager.OpenSessionOfType(1, "B");
    ASSERT_NE(nullptr, s3270);
    ASSERT_NE(nullptr, s5250);
    EXPECT_NE(nullptr, dynamic_cast<TOrv3270E*>(&s3270->VendorObject()));
    EXPECT_NE(nullptr, dynamic_cast<TOrv5250*>(&s5250->VendorObject()));
    EXPECT_EQ(0, s3270->SessionType());
    EXPECT_EQ(1, s5250->SessionType());
    EXPECT_FALSE(s3270->External());
    EXPECT_EQ("", s3270->configurationResource());
    // The session puts its own trace object on its component. Closing has to take it off again,
    // which the tests over a caller's component check.
    EXPECT_EQ(&s3270->Trace(), dynamic_cast<TOrvTrace*>(s3270->VendorObject().OrvTrace()));
    EXPECT_TRUE(s3270->VendorObject().SynchronizeEvents());

    EXPECT_EQ(nullptr, m_manager.OpenSessionOfType(0, ""));
    // "a" is refused because "A" is open: names are unique regardless of case.
    EXPECT_EQ(nullptr, m_manager.OpenSessionOfType(0, "a"));
    EXPECT_EQ("Bad Connection Type.", RaisedText([&] { m_manager.OpenSessionOfType(2, "C"); }));
    // The refused calls must not leave an entry behind, "C" included.
    EXPECT_EQ(2, List().Count());
    // The resource itself is good, so the name is the only reason to refuse.
    EXPECT_EQ("Already exists a session with that name.", RaisedText([&] { m_manager.OpenSession("h;TYPE=3270", "b"); }));
    EXPECT_EQ(2, List().Count());

    // "C" was never opened, and closing an unknown name raises instead of passing silently.
    EXPECT_EQ("Bad Session Name.", RaisedText([&] { m_manager.CloseSession("C"); }));
    m_manager.CloseSession("a");
    EXPECT_EQ(1, List().Count());
    EXPECT_EQ(nullptr, List().Item("A"));
}

// The screen and its OIA can be read on a session that has never been connected; the owner is then
// 3.
TEST_F(OhioSessionsTest, DisconnectedSessionsAreUnowned) {
    TOrvOhioSession* session = m_manager.OpenSessionOfType(0, "A");
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(0, session->SessionState());
    EXPECT_EQ(3, session->Screen().OIA().Owner());
    EXPECT_EQ(0, session->Screen().OIA().InputInhibited());
    // Connect was never called, so the wait must give up with false.
    EXPECT_FALSE(session->WaitForConnect(10));
}

TEST_F(OhioSessionsTest, ResourcesOpenSessionsOrLeaveNothingBehind) {
    TestFolder folder("ohio");
    auto write = [&](const std::string& path, const std::string& text) { WriteFileBytes(path, text); };
    const std::string absolute5250 = folder.Path("five.xml");
    write(absolute5250, ProfileText("Connection", "5250", "Address=\"as400.example\" Port=\"2323\""));
    std::string backslashed = absolute5250;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // A relative resource is looked for beside the module.
    const std::string relative = "ohio-test-" + std::to_string(::getpid()) + ".xml";
    // The folder and the name are joined without a separator, so ModuleFolder() has to end in one.
    // The process id in the name keeps test runs going on at the same time apart in this shared
    // folder.
    const std::string besideModule = ModuleInfo::ModuleFolder() + relative;
    write(besideModule, ProfileText("Connection", "TN3270", "Address=\"mvs.example\" Port=\"623\""));
    const std::string rootOther = folder.Path("other.xml");
    // Type and host are good here, so only the root element's name can cause the refusal. The
    // profiles below likewise differ from a good one in a single point.
    write(rootOther, ProfileText("Profile", "3270", "Address=\"h\" Port=\"23\""));
    const std::string noType = folder.Path("notype.xml");
    write(noType, ProfileText("Connection", "VT220", "Address=\"h\" Port=\"23\""));
    const std::string noPort = folder.Path("noport.xml");
    write(noPort, ProfileText("Connection", "3270", "Address=\"h\""));
    const std::string port65535 = folder.Path("top.xml");
    write(port65535, ProfileText("Connection", "3270", "Address=\"h\" Port=\"65535\""));
    const std::string port65536 = folder.Path("over.xml");
    // 65535 is the highest port and 65536 the first too high; cut to 16 bits it would become 0
    // instead of being refused.
    write(port65536, ProfileText("Connection", "3270", "Address=\"h\" Port=\"65536\""));
    const std::string broken = folder.Path("broken.xml");
    write(broken, "<Connection Type=\"3270\"><Host");

    // The members after opens count only for resources that open; refused rows fill them with
    // placeholders. configuration is what the session must report, which for a file is the
    // resolved path with forward slashes, not the text passed in.
    struct Case {
        std::string resource;
        bool opens;
        int type;
        std::string host;
        int port;
        std::string configuration;
    };
    // A resource is either "host;TYPE=...;PORT=..." or the path of an XML profile. The two treat a
    // lacking port differently: "host2;TYPE=3270" opens on 23, whereas the profile without a Port
    // is refused.
    const Case cases[] = {
        {"host1;TYPE=5250;PORT=992", true, 1, "host1", 992, "host1;TYPE=5250;PORT=992"},
        {"host2;TYPE=3270", true, 0, "host2", 23, "host2;TYPE=3270"},
        {"host3;TYPE=3270;PORT=65535", true, 0, "host3", 65535, "host3;TYPE=3270;PORT=65535"},
        {relative, true, 0, "mvs.example", 623, besideModule},
        {absolute5250, true, 1, "as400.example", 2323, absolute5250},
        {backslashed, true, 1, "as400.example", 2323, absolute5250},
        {port65535, true, 0, "h", 65535, port65535},
        {"host4;TYPE=3270;PORT=65536", false, 0, "", 0, ""},
        {port65536, false, 0, "", 0, ""},
        {"host5;PORT=23", false, 0, "", 0, ""},
        {"host6;TYPE=VT100", false, 0, "", 0, ""},
        {";TYPE=3270", false, 0, "", 0, ""},
        {"missing-" + relative, false, 0, "", 0, ""},
        {rootOther, false, 0, "", 0, ""},
        {noType, false, 0, "", 0, ""},
        {noPort, false, 0, "", 0, ""},
        {broken, false, 0, "", 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The names S1, S2 and so on are all different, so no row can be refused for its name.
        const std::string name = "S" + std::to_string(++n);
        if (!c.opens) {
            EXPECT_EQ("Error in Configuration Resource.", RaisedText([&] { m_manager.OpenSession(c.resource, name); }))
                << c.resource;
            // The session must not stay in the list when its resource turns out bad.
            EXPECT_EQ(nullptr, List().Item(name)) << c.resource;
            continue;
        }
        TOrvOhioSession* session = nullptr;
        ASSERT_NO_THROW(session = m_manager.OpenSession(c.resource, name)) << c.resource;
        ASSERT_NE(nullptr, session) << c.resource;
        EXPECT_EQ(c.type, session->SessionType()) << c.resource;
        EXPECT_EQ(c.host, session->VendorObject().GetHost()) << c.resource;
        EXPECT_EQ(c.port, session->VendorObject().GetPort()) << c.resource;
        EXPECT_EQ(c.configuration, session->configurationResource()) << c.resource;
        EXPECT_FALSE(session->External()) << c.resource;
    }
    // The seven rows that open are still in the list; the ten refused ones added nothing.
    EXPECT_EQ(7, List().Count());
    // This file lies outside the test folder, so it is removed by hand.
    std::filesystem::remove(besideModule);
}

TEST_F(OhioSessionsTest, ACallersComponentIsNeverFreedAndItsEndClosesItsSession) {
    auto component = TOrvComApi::Make<TOrv5250>();
    // The count before any session exists is what closing must restore.
    const auto subscriptionsBefore = component->Notifications().size();
    TOrvOhioSession* session = m_manager.OpenSessionOnComponent(component.get(), "Ext");
    ASSERT_NE(nullptr, session);
    EXPECT_TRUE(session->External());
    // No type was passed: it follows from the component's class.
    EXPECT_EQ(1, session->SessionType());
    EXPECT_EQ(component.get(), &session->VendorObject());
    // A component carries one session at a time, so a second is refused even under a free name.
    EXPECT_EQ(nullptr, m_manager.OpenSessionOnComponent(component.get(), "Again"));
    EXPECT_EQ(nullptr, m_manager.OpenSessionOnComponent(nullptr, "None"));
    auto other = TOrvComApi::Make<TOrv3270E>();
    // Refused for the name alone, so the component stays free and can open as "Other" below.
    EXPECT_EQ(nullptr, m_manager.OpenSessionOnComponent(other.get(), "ext"));
    EXPECT_EQ(nullptr, m_manager.OpenSessionOnComponent(other.get(), ""));

    // Closing leaves the component whole, without the session's subscriptions and trace.
    m_manager.CloseSession("EXT");
    EXPECT_EQ(subscriptionsBefore, component->Notifications().size());
    EXPECT_EQ(nullptr, component->OrvTrace());
    // Uses the component after the close, which must not have freed it.
    component->SetHost("still.here");

    // The component's end closes the session over it.
    ASSERT_NE(nullptr, m_manager.OpenSessionOnComponent(component.get(), "Ext"));
    // A second session stands by to show that the end of one component closes only its own.
    ASSERT_NE(nullptr, m_manager.OpenSessionOnComponent(other.get(), "Other"));
    component.reset();
    EXPECT_EQ(nullptr, List().Item("Ext"));
    EXPECT_EQ(1, List().Count());
    other.reset();
    EXPECT_EQ(0, List().Count());
}

TEST_F(OhioSessionsTest, AManagerThatGoesLeavesTheCallersComponent) {
    auto component = TOrvComApi::Make<TOrv3270E>();
    const auto subscriptionsBefore = component->Notifications().size();
    {
        // The inner block ends the manager while the component is still alive. It goes with both
        // kinds of session open, one over the caller's component and one over its own.
        TOrvOhioManager manager;
        ASSERT_NE(nullptr, manager.OpenSessionOnComponent(component.get(), "Ext"));
        ASSERT_NE(nullptr, manager.OpenSessionOfType(1, "Own"));
    }
    EXPECT_EQ(subscriptionsBefore, component->Notifications().size());
    EXPECT_EQ(nullptr, component->OrvTrace());
}

}  // namespace
}  // namespace orv
