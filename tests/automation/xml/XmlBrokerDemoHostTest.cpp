// A broker on a 3270 session against the demo host: its OUTPUT document lists the fields s3270
// reads from the same screen, an INPUT document signs on, and an OUTPUT document is refused.
#include "tests/support/TestTempPath.h"

#include "automation/xml/OrvXmlBroker.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::NotificationLog;

struct ShownField {
    int row;
    int col;
    bool prot;
    bool intense;
    bool hidden;
    bool numeric;
    std::string text;
    bool operator==(const ShownField&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownField& f) {
    return out << "R" << f.row << "C" << f.col << (f.prot ? " prot" : "") << (f.intense ? " intense" : "")
               << (f.hidden ? " hidden" : "") << (f.numeric ? " numeric" : "") << " \"" << f.text << "\"";
}

std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// The fields of s3270's ReadBuffer(Ascii) of a 24 × 80 screen: "SF(c0=XX,...)" starts a field
// at the next cell, any other cell is a character in hexadecimal.
std::vector<ShownField> S3270Fields(std::uint16_t port) {
    const std::string commands = "Connect(127.0.0.1:" + std::to_string(port) +
                                 ")\nWait(10,InputField)\nReadBuffer(Ascii)\nDisconnect()\nQuit()\n";
    const int input = ChildProcess::TemporaryFileWith(commands);
    ChildProcess s3270({"s3270", "-model", "3278-2"}, input);
    ::close(input);
    EXPECT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    EXPECT_TRUE(s3270.Wait(std::chrono::seconds(30))) << s3270.Describe();
    std::vector<ShownField> fields;
    std::istringstream lines(s3270.Output());
    int cell = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("data: ", 0) != 0) continue;
        std::istringstream cells(line.substr(6));
        for (std::string token; cells >> token; ++cell) {
            if (token.rfind("SF(", 0) == 0) {
                const auto at = token.find("c0=");
                const int attr = at == std::string::npos ? 0 : std::stoi(token.substr(at + 3, 2), nullptr, 16);
                const int start = (cell + 1) % 1920;
                fields.push_back({start / 80 + 1, start % 80 + 1, (attr & 0x20) != 0, (attr & 0x0C) == 0x08,
                                  (attr & 0x0C) == 0x0C, (attr & 0x10) != 0, ""});
            } else if (!fields.empty()) {
                const int code = std::stoi(token, nullptr, 16);
                fields.back().text += code == 0 ? ' ' : static_cast<char>(code);
            }
        }
    }
    for (auto& f : fields) f.text = TrimEnd(f.text);
    return fields;
}

std::vector<ShownField> DocumentFields(const std::string& document) {
    const TXMLORVANEType root = ParseOrvaneDocument(document);
    const TXMLFieldsType elements = root.Screen().Fields();
    std::vector<ShownField> fields;
    for (std::size_t i = 0; i < elements.Count(); ++i) {
        const TXMLFieldType field = elements.Items(i);
        const auto position = ParseFieldPositionName(field.GetPositionName());
        const TXMLAttrType attr = field.Attr();
        fields.push_back({position->first, position->second, attr.GetText("prot") == "y", attr.GetText("intense") == "y",
                          attr.GetText("display") == "n", attr.GetText("numeric") == "y", TrimEnd(field.Value().NodeValue())});
    }
    return fields;
}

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
