// The XML broker control by name, as a script client uses it: linked to a 3270 control on the
// demo host it renders valid OUTPUT documents of the screen, signs on with an INPUT document,
// refuses documents it cannot apply, and links only controls with a handle.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "platform/com/DispatchClient.h"
#include "tests/automation/xml/DemoScreenFields.h"
#include "tests/automation/xml/XmlDocumentCheck.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;
using orv::test::kBoundMs;

constexpr const char* kSignOnDocument =
    R"(<ORVANE><status><direction>INPUT</direction><key>ENTER</key></status><screen><fields>
<field name="R07C41"><attr mdt="y"/><value>joe</value></field>
<field name="R08C41"><attr mdt="y"/><value>demo</value></field></fields></screen></ORVANE>)";

class XmlBrokerControlTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        session = Create("OrvLib.ORV3270X");
        broker = std::make_unique<DispatchClient>(Create("OrvLib.ORVXXmlBroker"));
    }
    void TearDown() override {
        broker.reset();
        session.Reset();
        LibraryTest::TearDown();
    }
    DispatchClient Session() { return DispatchClient(session); }
    // The session on the demo host's sign-on screen, ready for input.
    void SignOnScreen(const FakeHost& host) {
        Session().Put("Host", Variant("127.0.0.1"));
        Session().Put("Port", Variant(std::int32_t{host.Port()}));
        Session().Call("Connect");
        ASSERT_TRUE(Session().Call("WaitFor", {Variant("Sign On"), Variant(kBoundMs)}).Bool());
        ASSERT_TRUE(Session().Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());
    }

    ComPtr<IDispatch> session;
    std::unique_ptr<DispatchClient> broker;
};

TEST_F(XmlBrokerControlTest, TheDemoHostsSignOnScreenIsAValidDocumentAndAnInputDocumentSignsOn) {
    FakeHost peer(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(peer.Started()) << peer.Report();
    const auto theirs = orv::test::S3270Fields(peer.Port());
    EXPECT_TRUE(peer.Finish()) << peer.Report();
    ASSERT_FALSE(theirs.empty());

    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    EXPECT_EQ(broker->Get("XML").ToAnsi(), "") << "no session linked";
    broker->Put("TelnetControl", Variant(session.Get()));
    SignOnScreen(host);

    const std::string signOn = broker->Get("XML").ToAnsi();
    EXPECT_TRUE(orv::test::PassesSchema(signOn));
    EXPECT_NE(signOn.find("<direction>OUTPUT</direction>"), std::string::npos) << signOn;
    EXPECT_EQ(broker->Get("FieldsType").ToI4(), 0);
    broker->Put("FieldsType", Variant(std::int32_t{1}));
    EXPECT_EQ(broker->Get("FieldsType").ToI4(), 1);
    EXPECT_EQ(orv::test::DocumentFields(broker->Get("XML").ToAnsi()), theirs) << "wrapped fields joined, as s3270 shows them";

    EXPECT_EQ(signOn.find("DEMO-SIGNON"), std::string::npos);
    broker->Put("ScreenName", Variant("DEMO-SIGNON"));
    EXPECT_EQ(broker->Get("ScreenName").ToAnsi(), "DEMO-SIGNON");
    EXPECT_NE(broker->Get("XML").ToAnsi().find("DEMO-SIGNON"), std::string::npos);

    TestFolder folder("orv-xmlbroker");
    const std::string input = folder.Path("signon.xml");
    {
        std::ofstream(input, std::ios::binary) << kSignOnDocument;
    }
    broker->Call("LoadFromFile", {Variant(input)});
    ASSERT_TRUE(Session().Call("WaitFor", {Variant("Signed on as JOE"), Variant(kBoundMs)}).Bool())
        << Session().Get("Text").ToAnsi();
    ASSERT_TRUE(Session().Call("WaitForUnlock", {Variant(kBoundMs)}).Bool());

    const std::string saved = folder.Path("menu.xml");
    broker->Call("SaveToFile", {Variant(saved)});
    const std::string written = ReadFileBytes(saved);
    EXPECT_NE(written.find("Main Menu"), std::string::npos) << written;
    EXPECT_EQ(orv::test::WithoutTimestamp(written), orv::test::WithoutTimestamp(broker->Get("XML").ToAnsi()));
    EXPECT_TRUE(orv::test::PassesSchema(written));

    Session().Call("Disconnect");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(XmlBrokerControlTest, RefusedDocumentsFailWithTheEnginesTextAndChangeNothing) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    broker->Put("TelnetControl", Variant(session.Get()));
    SignOnScreen(host);
    const std::string screen = Session().Get("Text").ToAnsi();
    const std::int32_t screenId = Session().Get("ScreenId").ToI4();

    std::string typedOutput = broker->Get("XML").ToAnsi();
    const auto empty = typedOutput.find("<value maxlen=\"10\" len=\"0\" />");
    ASSERT_NE(empty, std::string::npos) << typedOutput;
    typedOutput.replace(empty, 29, "<value maxlen=\"10\">EVE</value>");
    const std::string broken = std::string(kSignOnDocument).substr(0, 80);
    const std::string missing = m_folder.Path("no-such-document.xml");

    struct Case {
        const char* what;
        const char* member;
        std::string argument;
        const char* inMessage;
    };
    const Case cases[] = {
        {"an OUTPUT document", "XML", typedOutput, "OUTPUT"},
        {"a document that does not parse", "XML", broken, ""},
        {"a missing file", "LoadFromFile", missing, "no-such-document.xml"},
    };
    for (const Case& row : cases) {
        try {
            if (std::string(row.member) == "XML") {
                broker->Put("XML", Variant(row.argument));
            } else {
                broker->Call(row.member, {Variant(row.argument)});
            }
            ADD_FAILURE() << row.what << " was applied";
        } catch (const DispatchError& error) {
            EXPECT_NE(std::string(error.what()).find(row.inMessage), std::string::npos) << row.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()), "") << row.what;
        }
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(Session().Get("Text").ToAnsi(), screen) << row.what;
        EXPECT_EQ(Session().Get("ScreenId").ToI4(), screenId) << row.what;
        EXPECT_EQ(broker->Get("XML").ToAnsi().find("EVE"), std::string::npos) << row.what;
    }
    Session().Call("Disconnect");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(XmlBrokerControlTest, TelnetControlLinksOnlyWhatHasAHandle) {
    // Another broker answers no "GetControlHandle".
    const ComPtr<IDispatch> other = Create("OrvLib.ORVXXmlBroker");
    for (const Variant& value : {Variant(other.Get()), Variant(std::int32_t{0x7FFF0000})}) {
        try {
            broker->Put("TelnetControl", value);
            ADD_FAILURE() << "linked something that is no session";
        } catch (const DispatchError& error) {
            EXPECT_EQ(error.Code(), activex::kBadLinkCode);
        }
    }
    try {
        broker->Put("FieldsType", Variant(std::int32_t{2}));
        ADD_FAILURE() << "a field list that does not exist";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_INVALIDARG);
    }
    EXPECT_EQ(broker->Get("FieldsType").ToI4(), 0);

    // Linked, then unlinked with an empty value: the document is empty again.
    broker->Put("TelnetControl", Variant(session.Get()));
    EXPECT_NE(broker->Get("XML").ToAnsi(), "");
    broker->Put("TelnetControl", Variant());
    EXPECT_EQ(broker->Get("XML").ToAnsi(), "");
}

}  // namespace
