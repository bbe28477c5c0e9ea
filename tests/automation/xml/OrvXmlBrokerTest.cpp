// The broker on a session whose screens the test supplies, and the client, alone and
// mirroring a broker's session through documents.
#include "automation/xml/OrvXmlBroker.h"
#include "automation/xml/ISessionBinding.h"
#include "automation/xml/OrvXmlClient.h"

#include "tests/support/TestTempPath.h"

#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270Field.h"
#include "tests/automation/xml/XmlDocumentCheck.h"
#include "tests/support/FakeSession.h"
#include "tests/support/TelnetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orv {
namespace {

using test::FakeField;
using test::NotificationLog;
using test::PassesSchema;
using test::TFakeSession;

// A sign-on screen: a title and two input fields, the cursor in the first.
void ShowSignOn(TFakeSession& session) {
    session.SetConnected(true);
    session.PushScreen(24, 80, {{1, 30, 7, "SIGN ON", false}, {3, 10, 8, "", true}, {4, 10, 8, "", true}});
    // Positions count from 1 along the rows, so row 3, column 10 of an 80-column screen is 2 * 80
    // + 10 = 170, the first cell of the first input field.
    session.GetHostFields()->SetCursorPos(2 * 80 + 10);
}

// The cursor position 330 is 4 * 80 + 10, that is row 5, column 10. It differs from the 170 that
// ShowSignOn sets, so a test that reads 330 back knows the document moved the cursor. The fields
// text is pasted in without escaping and has to be well-formed XML itself.
std::string InputDocument(const char* direction, const char* key, const char* fields) {
    return std::string("<ORVANE><status><direction>") + direction + "</direction><cursor_pos>330</cursor_pos><key>" + key +
           "</key></status><screen><fields>" + fields + "</fields></screen></ORVANE>";
}

// Both names match the input fields of ShowSignOn by row and column. Just the first is marked
// modified, so BOB should reach the session while IGNORED must not; the pair shows whether a load
// honours mdt.
constexpr char kTypedFields[] = R"(<field name="R03C10"><attr mdt="y"/><value>BOB</value></field>
    <field name="R04C10"><attr mdt="n"/><value>IGNORED</value></field>)";

class XmlBrokerTest : public MainThreadTest {};

// Without a session SetXml ignores its text, even text that is not XML, although a broker with a
// session throws for a broken document. SaveToFile still creates its file, with zero bytes,
// because the document it writes is empty.
TEST_F(XmlBrokerTest, WithoutASessionNothingIsProducedOrApplied) {
    TOrvXmlBroker broker;
    EXPECT_EQ("", broker.GetXml());
    EXPECT_NO_THROW(broker.SetXml("not even xml"));
    const std::string path = TestTempPath("broker", "empty.xml");
    broker.SaveToFile(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(0u, std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

TEST_F(XmlBrokerTest, ASessionWithoutAScreenGivesAScreenWithoutFields) {
    auto session = TOrvComApi::Make<TFakeSession>();
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    const std::string document = broker.GetXml();
    EXPECT_NE(std::string::npos, document.find("<status>"));
    EXPECT_NE(std::string::npos, document.find("<session>LU-LU</session>") + document.find("<session>NONE</session>"));
    EXPECT_EQ(std::string::npos, document.find("<field "));
    // The transaction joins the session's id, a dash and the screen number in four digits. No
    // screen has been pushed, so the number is 0000.
    EXPECT_NE(std::string::npos, document.find("<transaction>" + session->SessionId() + "-0000</transaction>"));
    EXPECT_TRUE(PassesSchema(document));
    broker.SetIncludeStatus(false);
    const std::string bare = broker.GetXml();
    EXPECT_EQ(std::string::npos, bare.find("<status>"));
    EXPECT_NE(std::string::npos, bare.find("<screen>"));
    EXPECT_TRUE(PassesSchema(bare));
}

// Seen from outside, SetXml types the fields marked modified, moves the cursor and sends the key.
// The direction is in lower case here and in capitals in FilesRoundTrip, and both count as input,
// so its case does not matter.
TEST_F(XmlBrokerTest, AnInputDocumentTypesItsModifiedFieldsAndSendsItsKey) {
    auto session = TOrvComApi::Make<TFakeSession>();
    ShowSignOn(*session);
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    broker.SetScreenName("SIGNON");
    broker.SetXml(InputDocument("input", "PF3", kTypedFields));
    const auto fields = session->GetHostFields();
    // Item 0 is the protected title, so the two input fields are items 1 and 2.
    EXPECT_EQ("BOB", fields->Items(1)->GetData());
    EXPECT_EQ("", fields->Items(2)->GetData());
    EXPECT_EQ(330, fields->CursorPos());
    EXPECT_EQ((std::vector<std::string>{"PF3"}), session->AidsSent());
    // The next OUTPUT documents carry the key.
    const std::string output = broker.GetXml();
    EXPECT_NE(std::string::npos, output.find("<key>PF3</key>"));
    EXPECT_NE(std::string::npos, output.find("<xmlscreen name=\"SIGNON\" />"));
    // len counts the characters typed and maxlen the width of the field, so BOB gives 3 of 8.
    EXPECT_NE(std::string::npos, output.find("<value maxlen=\"8\" len=\"3\">BOB</value>"));
    EXPECT_TRUE(PassesSchema(output));
}

// A missing or unknown direction still loads the modified fields but holds the key back. The
// second case carries ENTER in its status, so an empty AidsSent there is due to the direction and
// not to a missing key.
TEST_F(XmlBrokerTest, DocumentsOtherThanInputTypeButSendNothing) {
    struct Case {
        const char* name;
        std::string document;
    };
    const Case kCases[] = {
        {"no status", std::string("<ORVANE><screen><fields>") + kTypedFields + "</fields></screen></ORVANE>"},
        {"another direction", InputDocument("SIDEWAYS", "ENTER", kTypedFields)},
    };
    for (const Case& c : kCases) {
        // A new session per case: typed text and sent keys stay in a session, and the second case
        // could otherwise pass on the first one's BOB.
        auto session = TOrvComApi::Make<TFakeSession>();
        ShowSignOn(*session);
        TOrvXmlBroker broker;
        broker.SetOrvCom(session.get());
        broker.SetXml(c.document);
        EXPECT_EQ("BOB", session->GetHostFields()->Items(1)->GetData()) << c.name;
        EXPECT_TRUE(session->AidsSent().empty()) << c.name;
    }
}

// The broker's own document describes a whole screen and has the direction OUTPUT. Loading it back
// would replace the host's fields instead of typing into them, so it is refused with an exception.
// The checks afterwards show that the field list, its texts and the sent keys are as before.
TEST_F(XmlBrokerTest, AnOutputDocumentIsRefusedAndChangesNothing) {
    auto session = TOrvComApi::Make<TFakeSession>();
    ShowSignOn(*session);
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    const std::string before = broker.GetXml();
    std::string full = before;
    // The title has a text and a maxlen of 7, so the first match is the empty field at row 3, item
    // 1 below. The 28 is the length of the searched text and has to change with it.
    full.replace(full.find("<value maxlen=\"8\" len=\"0\" />"), 28, "<value maxlen=\"8\">EVE</value>");
    EXPECT_THROW(broker.SetXml(full), EOrvException);
    EXPECT_EQ(3, session->GetHostFields()->Count());
    EXPECT_EQ("", session->GetHostFields()->Items(1)->GetData());
    EXPECT_TRUE(session->AidsSent().empty());
    EXPECT_THROW(broker.SetXml("<ORVANE>"), EXmlBindingError);
}

TEST_F(XmlBrokerTest, TheJoinedListIsShownWhenAsked) {
    auto session = TOrvComApi::Make<TFakeSession>();
    session->SetConnected(true);
    // An input field that runs from the end of row 1 into row 2, and its continuation.
    session->PushScreen(24, 80, {{1, 75, 10, "ABCDEFGHIJ", true}});
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    // Columns 75 to 80 of row 1 hold six of the ten characters and row 2 the other four. The
    // joined list names the field after the cell where it starts, R01C75.
    broker.SetFieldsType(ftFields);
    EXPECT_EQ(ftFields, broker.FieldsType());
    const std::string joined = broker.GetXml();
    EXPECT_NE(std::string::npos, joined.find("<field name=\"R01C75\">"));
    EXPECT_TRUE(PassesSchema(joined));
}

// The XML half is empty and SetSession records what the broker passes in, so a test can read back
// through GetSession which session the producer was last told of, null included.
class RecordingProducer final : public IXmlProducer, public ISessionBinding {
public:
    std::string GetXml() override { return {}; }
    void SetXml(const std::string&) override {}
    bool SelectTemplate() override { return false; }
    std::string GetScreenName() override { return {}; }
    void SetSession(TOrvComApi* session) override { m_session = session; ++m_calls; }
    TOrvComApi* GetSession() const override { return m_session; }
    int Calls() const { return m_calls; }

private:
    // Not owned: the test holds the session, and this pointer is valid until the broker passes
    // null when the session goes away.
    TOrvComApi* m_session = nullptr;
    int m_calls = 0;
};

// The broker passes its session on when a producer is attached, when SetOrvCom changes the
// session, and when the session is destroyed. The last one matters because the producer holds a
// plain pointer, which would dangle if it were not told.
TEST_F(XmlBrokerTest, TheSessionIsHandedToTheAttachedProducer) {
    auto session = TOrvComApi::Make<TFakeSession>();
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    auto producer = std::make_shared<RecordingProducer>();
    broker.SetProducer(producer);
    EXPECT_EQ(session.get(), producer->GetSession());
    broker.SetOrvCom(nullptr);
    EXPECT_EQ(nullptr, producer->GetSession());
    // Linked again so that the next step starts from a live session; without this the null checks
    // below would already hold from the call before.
    broker.SetOrvCom(session.get());
    session.reset();  // the link clears itself, and the producer hears of it
    EXPECT_EQ(nullptr, broker.OrvCom());
    EXPECT_EQ(nullptr, producer->GetSession());
    // Once its session is gone, the broker gives an empty document, as one that was not given a
    // session does.
    EXPECT_EQ("", broker.GetXml());
}

// LoadFromFile has the effect of SetXml on the file's text, so the key in the document is sent to
// the session. A missing file is an exception, not an empty document.
TEST_F(XmlBrokerTest, FilesRoundTrip) {
    auto session = TOrvComApi::Make<TFakeSession>();
    ShowSignOn(*session);
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());
    const std::string out = TestTempPath("broker", "out.xml");
    broker.SaveToFile(out);
    EXPECT_TRUE(PassesSchema(ReadDocumentFile(out)));
    const std::string in = TestTempPath("broker", "in.xml");
    WriteDocumentFile(in, InputDocument("INPUT", "ENTER", kTypedFields));
    broker.LoadFromFile(in);
    EXPECT_EQ((std::vector<std::string>{"ENTER"}), session->AidsSent());
    EXPECT_THROW(broker.LoadFromFile(in + ".missing"), std::runtime_error);
    std::filesystem::remove(out);
    std::filesystem::remove(in);
}

// ---- Client ----

// An OUTPUT document of rows × cols with one 3270 input field at row 2, column 5.
std::string ClientScreen(int rows, int cols, const char* status = "<status><direction>OUTPUT</direction>"
                                                                   "<session>LU-LU</session><state>UNLOCKED</state></status>") {
    // The size goes into the document but the field stays at row 2, column 5, which lies inside
    // the 24 × 80, 27 × 132 and 30 × 90 screens asked for below. Its byte C0 has no bit set for
    // protected, hidden or modified, in agreement with the flags beside it.
    return std::string("<ORVANE>") + status + "<screen><rows>" + std::to_string(rows) + "</rows><cols>" +
           std::to_string(cols) + "</cols><type>3270</type><fields><field name=\"R02C05\"><name>USER</name>"
           "<attr byte=\"C0\" display=\"y\" prot=\"n\" intense=\"n\" mdt=\"n\"/><value maxlen=\"8\">OLD</value>"
           "</field></fields></screen></ORVANE>";
}

class XmlClientTest : public MainThreadTest {};

// The connection decides before the content does: even text that is not XML passes without an
// exception, a notification or a field.
TEST_F(XmlClientTest, DocumentsAreIgnoredWhileDisconnected) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    NotificationLog log(*client, false);
    client->SetXml(ClientScreen(24, 80));
    client->SetXml("broken");
    EXPECT_EQ(0, client->GetHostFields()->Count());
    EXPECT_TRUE(log.Codes().empty());
}

TEST_F(XmlClientTest, AnOutputDocumentBecomesTheScreen) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    client->Connect();
    // Connect has to come before SetXml, or the document is ignored. The log is attached after it,
    // so whatever connecting announces stays out of the expected codes.
    NotificationLog log(*client, false);
    client->SetXml(ClientScreen(24, 80));
    EXPECT_EQ("TN3270", client->GetSessionType());
    EXPECT_EQ(ssLuLu, client->GetSessionState());
    ASSERT_EQ(1, client->GetEditFields()->Count());
    EXPECT_EQ("OLD", client->GetEditFields()->Items(0)->GetData());
    EXPECT_EQ("USER", client->GetHostFields()->Items(0)->GetName());
    // The field starts at column 5, so four blanks stand before OLD, and seven characters cover
    // both.
    EXPECT_EQ("    OLD", client->GetRowText(2, false, false).substr(0, 7));
    EXPECT_EQ((std::vector<int>{ceScreenChanged, ceSessionState}), log.Codes());
}

// Without a status there is no state text to follow, so the client takes the LU-LU state and flips
// the keyboard lock. The first screen left it unlocked, hence one typed document locks and the
// same one again unlocks. The screen and state codes are sent both times, although the second load
// changes neither the text nor the state.
TEST_F(XmlClientTest, ADocumentWithoutStatusSetsStateTwoAndTogglesTheLock) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    client->Connect();
    client->SetXml(ClientScreen(24, 80));
    NotificationLog log(*client, false);
    // It gives no rows or cols: the modified field is applied to the screen already loaded, so the
    // size is not needed.
    const std::string typed = R"(<ORVANE><screen><fields><field name="R02C05"><attr mdt="y"/><value>NEW</value></field>
        </fields></screen></ORVANE>)";
    client->SetXml(typed);
    EXPECT_EQ(ssLuLu, client->GetSessionState());
    EXPECT_TRUE(client->GetIsLocked());
    EXPECT_EQ("NEW", client->GetEditFields()->Items(0)->GetData());
    client->SetXml(typed);
    EXPECT_FALSE(client->GetIsLocked());
    EXPECT_EQ((std::vector<int>{ceScreenChanged, ceSessionState, ceKbdLocked, ceScreenChanged, ceSessionState, ceKbdUnLocked}),
              log.Codes());
}

// The document's size reaches both field lists, while GetRows and GetCols of the client keep
// answering 24 × 80. Bounds for field positions therefore come from the lists.
TEST_F(XmlClientTest, ALargerScreenResizesTheListsOnly) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    client->Connect();
    client->SetXml(ClientScreen(27, 132));
    EXPECT_EQ(27, client->GetHostFields()->Rows());
    EXPECT_EQ(132, client->GetHostFields()->Cols());
    EXPECT_EQ(27, client->GetEditFields()->Rows());
    EXPECT_EQ(24, client->GetRows());
    EXPECT_EQ(80, client->GetCols());
}

TEST_F(XmlClientTest, ABrokenDocumentLeavesTheScreenAsItWas) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    client->Connect();
    client->SetXml(ClientScreen(24, 80));
    NotificationLog log(*client, false);
    EXPECT_THROW(client->SetXml("<ORVANE><screen>"), EXmlBindingError);
    // The size 30 × 90 differs from the loaded 24 × 80, so the row check below would reveal a size
    // taken over before the bad name was met. A stream loading straight into a list empties it
    // before it fails, as OrvXmlStreamTest shows; the client keeps its former fields and announces
    // nothing.
    std::string badName = ClientScreen(30, 90);
    badName.replace(badName.find("R02C05"), 6, "ROWCOL");
    EXPECT_THROW(client->SetXml(badName), EXmlConversionError);
    ASSERT_EQ(1, client->GetHostFields()->Count());
    EXPECT_EQ(24, client->GetHostFields()->Rows());
    EXPECT_EQ("OLD", client->GetHostFields()->Items(0)->GetData());
    EXPECT_TRUE(log.Codes().empty());
}

// No document has been loaded, so MYHOST is the type the client starts with. The key element is
// left out altogether because no key was sent.
TEST_F(XmlClientTest, TheInputDocumentOfAFreshClientNamesItsType) {
    auto client = TOrvComApi::Make<TOrvXmlClient>();
    const std::string document = BuildInputXml(*client);
    EXPECT_NE(std::string::npos, document.find("<type>MYHOST</type>"));
    EXPECT_NE(std::string::npos, document.find("<direction>INPUT</direction>"));
    EXPECT_EQ(std::string::npos, document.find("<key>"));
    EXPECT_TRUE(PassesSchema(document));
}

TEST_F(XmlClientTest, AClientMirrorsABrokersSession) {
    auto session = TOrvComApi::Make<TFakeSession>();
    ShowSignOn(*session);
    // TN3270 here becomes 3270 in the broker's document, and the client gives the same type back
    // in its input document below.
    session->SetSessionType("TN3270");
    TOrvXmlBroker broker;
    broker.SetOrvCom(session.get());

    auto client = TOrvComApi::Make<TOrvXmlClient>();
    client->Connect();
    client->SetXml(broker.GetXml());
    ASSERT_EQ(2, client->GetEditFields()->Count());
    // The edit list leaves out the protected title, so its item 0 is item 1 of the host list
    // checked at the end.
    client->GetEditFields()->Items(0)->SetData("ALICE");
    // The client keeps the key for its input document; the fake session receives it when the
    // broker loads that document.
    client->SendAid("ENTER");
    const std::string input = BuildInputXml(*client);
    EXPECT_NE(std::string::npos, input.find("<key>ENTER</key>"));
    EXPECT_NE(std::string::npos, input.find("<type>3270</type>"));
    // Typing marked the field modified, as a 3270 field does.
    EXPECT_NE(std::string::npos, input.find("mdt=\"y\" />\r\n        <value maxlen=\"8\" len=\"5\">ALICE</value>")) << input;
    // The untouched field is written too, but with mdt n, so the broker skips it.
    EXPECT_NE(std::string::npos, input.find("mdt=\"n\" />\r\n        <value maxlen=\"8\" len=\"0\" />")) << input;
    EXPECT_TRUE(PassesSchema(input));

    broker.SetXml(input);
    EXPECT_EQ("ALICE", session->GetHostFields()->Items(1)->GetData());
    EXPECT_EQ((std::vector<std::string>{"ENTER"}), session->AidsSent());
}

}  // namespace
}  // namespace orv
