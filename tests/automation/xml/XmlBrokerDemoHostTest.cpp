// A broker on a 3270 session against the demo host: its OUTPUT document lists the fields s3270
// reads from the same screen, an INPUT document signs on, and an OUTPUT document is refused.
#include "tests/support/TestTempPath.h"

#include "automation/xml/OrvXmlBroker.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/automation/xml/DemoScreenFields.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::DocumentFields;
using test::NotificationLog;
using test::S3270Fields;

// Until the broker's document holds text; false when it does not in time.
bool AwaitDocumentWith(TOrvXmlBroker& broker, NotificationLog& log, const std::string& text) {
    for (int screens = 1; screens < 10; ++screens) {
        // Counted before the look: a screen that comes between the two is not waited for again.
        const int seen = log.Count(ceScreenChanged);
        if (broker.GetXml().find(text) != std::string::npos) return true;
        if (!log.WaitFor(ceScreenChanged, seen + 1)) return false;
    }
    return false;
}

class XmlBrokerDemoHostTest : public MainThreadTest {};

TEST_F(XmlBrokerDemoHostTest, TheSignOnScreenListsTheFieldsS3270Reads) {
    FakeHost peerHost(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(peerHost.Started()) << peerHost.Report();
    const auto theirs = S3270Fields(peerHost.Port());
    EXPECT_TRUE(peerHost.Finish()) << peerHost.Report();

    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = TOrvComApi::Make<TOrv3270E>();
    NotificationLog log(*session, false);
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    session->Connect();
    ASSERT_TRUE(AwaitDocumentWith(broker, log, "Sign On"));
    ASSERT_TRUE(session->WaitForUnlock(10000));
    // The host list holds a field once a row; the joined list holds each field once, as
    // s3270 shows it.
    broker.SetFieldsType(ftFields);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(theirs, DocumentFields(broker.GetXml()));
    broker.SetFieldsType(ftHostFields);
    const std::string signOn = broker.GetXml();

    // An OUTPUT document is refused and changes nothing.
    std::string typedOutput = signOn;
    typedOutput.replace(typedOutput.find("<value maxlen=\"10\" len=\"0\" />"), 29, "<value maxlen=\"10\">EVE</value>");
    const int screens = log.Count(ceScreenChanged);
    EXPECT_THROW(broker.SetXml(typedOutput), EOrvException);
    EXPECT_EQ(0, log.Count(ceSendAid));
    EXPECT_EQ(screens, log.Count(ceScreenChanged));
    EXPECT_EQ(std::string::npos, broker.GetXml().find("EVE"));

    broker.SetXml(R"(<ORVANE><status><direction>INPUT</direction><key>ENTER</key></status><screen><fields>
        <field name="R07C41"><attr mdt="y"/><value>joe</value></field>
        <field name="R08C41"><attr mdt="y"/><value>demo</value></field></fields></screen></ORVANE>)");
    ASSERT_TRUE(AwaitDocumentWith(broker, log, "Signed on as JOE"));
    const std::string menu = broker.GetXml();
    EXPECT_NE(std::string::npos, menu.find("<key>ENTER</key>"));
    EXPECT_NE(std::string::npos, menu.find("Main Menu"));
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
}  // namespace orv
