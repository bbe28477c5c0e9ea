// The session profile: the Connection document a Telnet session writes and reads, its
// passwords, the byte form, and the profile operations through the profile store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/ConnectionXml.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/PasswordProtection.h"
#include "engine/profiles/PrinterSettings.h"
#include "engine/profiles/XmlVirtualSettings.h"
#include "platform/Format.h"
#include "tests/engine/profiles/DialectSession.h"
#include "tests/engine/profiles/ProfileTestSupport.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/engine/profiles/XmlLint.h"

namespace orv {
namespace {

using test::TDialectSession;
constexpr auto kTn3270Dialect = ConnectionDialect::Tn3270;

// Binary mode keeps line ends as they are, which the byte comparison with the golden file needs. A
// file that cannot be opened gives an empty string, so the comparison fails instead of raising.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a session factory and a folder for its files. The password key, key file and
// warning handler are set through free functions and not on a session, so they would outlast a
// test if they were not set up and put back around it.
class SessionProfileTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        m_dir = test::TestFolder("profile");
        std::filesystem::create_directories(m_dir);
        // The key file lies inside the test folder, so the folder is created first.
        SetPasswordKeyFile(m_dir + "/password.key");
        SetPasswordKey("");
    }
    void TearDown() override {
        // The handler goes first because a test may have installed a lambda that refers to one of
        // its local variables, and those are gone by the time TearDown runs.
        SetPasswordWarningHandler({});
        SetPasswordKeyFile("");
        std::filesystem::remove_all(m_dir);
        MainThreadTest::TearDown();
    }

    // Round trips read into a new session from here and not into the one that wrote, because a
    // load keeps some values the document does not mention and would hide their loss.
    static std::unique_ptr<TDialectSession> Session() {
        auto s = TOrvComApi::Make<TDialectSession>(kTn3270Dialect);
        s->SetSessionType("3270");
        return s;
    }

    // A session with every setting of the Telnet part away from its default.
    static std::unique_ptr<TDialectSession> FullSession() {
        auto s = Session();
        // The values are fixed, the profile Id included, so two sessions built separately by this
        // function give equal snapshots.
        test::SetEveryTelnetSetting(*s, "IBM-3278-4");
        return s;
    }

    std::string m_dir;
};

TEST_F(SessionProfileTest, EveryTelnetSettingSurvivesWriteAndRead) {
    // The snapshot holds the passwords in clear while the document must not, so the test covers
    // both directions: the search below proves they were protected on writing, and the equal
    // snapshots prove they were recovered on reading.
    auto written = FullSession();
    const std::string xml = written->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    for (const char* secret : {"tls-secret", "gw-secret", "socks-secret"}) {
        EXPECT_EQ(std::string::npos, xml.find(secret)) << secret << " stored in clear";
    }
    auto read = Session();
    read->SetXml(xml);
    EXPECT_EQ(test::TelnetProfileSnapshot(*written), test::TelnetProfileSnapshot(*read));
    // Writing what was read gives the same document, passwords apart (their nonce differs).
    auto again = Session();
    again->SetXml(read->GetXml());
    EXPECT_EQ(test::TelnetProfileSnapshot(*written), test::TelnetProfileSnapshot(*again));
}

TEST_F(SessionProfileTest, DocumentMatchesTheGoldenFileByteForByte) {
    auto s = FullSession();
    // A protected password is stored differently on every write, so all three are emptied to make
    // the document repeatable. The profile Id needs no such care because FullSession fixes it.
    s->SetSSLCertPassword("");
    s->SetGatewayPassword("");
    s->GetSocksInfo().Password.clear();
    const std::string xml = s->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    // Compared as raw bytes, so attribute order, white space, line ends and encoding count as well
    // as the values.
    EXPECT_EQ(ReadWhole(std::string(ORV_TEST_DATA_DIR) + "/profiles/telnet-session.xml"), xml);
}

TEST_F(SessionProfileTest, DefaultsOfAMinimalDocument) {
    // Starting from a full session shows what happens to each value the document lacks: some are
    // kept (KeepAlive), some fall back to a default (port 992 becomes 23) and some are cleared
    // (the conversion table).
    auto s = FullSession();
    s->SetXml(R"(<Connection Type="3270"><Host Address="h" GatewayIP="http://agent" GatewayPort="9000"/>)"
              R"(<SSL Method=""/><Socks Version="svSocks6" Host="ignored"/></Connection>)");
    EXPECT_FALSE(s->SSL()) << "an empty Method turns TLS off";
    EXPECT_EQ("cert.pem", s->SSLCertFile()) << "and leaves the other TLS settings";
    EXPECT_EQ(23, s->GetPort());
    EXPECT_EQ(1u, s->Hosts().size()) << "no Backups: the main host only";
    EXPECT_EQ("9000", s->GatewayPort()) << "read back for an HTTP gateway too";
    EXPECT_TRUE(s->IsHTTPGateway());
    EXPECT_EQ("gw-secret", s->GatewayPassword()) << "a missing password keeps the session's";
    EXPECT_TRUE(s->KeepAlive()) << "missing: the current value";
    EXPECT_FALSE(s->Extended());
    EXPECT_EQ("IBM-3278-4", s->GetTerminalTypeName()) << "a missing Terminal sets nothing";
    EXPECT_EQ("United States [CP037/2]", s->CodePage());
    EXPECT_EQ("", s->GetConversionTable());
    // svSocks6 is not a version the reader knows, so it counts as no Socks and reading stops
    // there, which is why Host below is still the old one.
    EXPECT_EQ(SocksVersion::svNoSocks, s->GetSocksInfo().Version);
    EXPECT_EQ("proxy", s->GetSocksInfo().Host) << "nothing more of Socks is read";
    EXPECT_FALSE(s->QelmSettings().IsQelmClient);
    EXPECT_EQ("", s->QelmSettings().QelmAgentID) << "agent texts are cleared";
}

TEST_F(SessionProfileTest, ABadSocksPortKeepsTheDefaultWithAWarning) {
    const std::string folder = test::TestFolder("socks");
    test::ProcessLogScope logs(folder);
    // Logging is switched on before the load, since the load is what writes the warning looked for
    // below.
    SetLogLevel(1);
    auto s = Session();
    // The version is in lower case here and still reads as svSocks4A, so names are matched without
    // regard to case.
    s->SetXml(R"(<Connection Type="3270"><Socks Version="svsocks4a" Host="p" Port="x"/></Connection>)");
    const SocksInfo& socks = s->GetSocksInfo();
    EXPECT_EQ(SocksVersion::svSocks4A, socks.Version);
    EXPECT_EQ("p", socks.Host);
    // Compared with a new SocksInfo and not with a number, so the test follows the default if it
    // changes.
    EXPECT_EQ(SocksInfo{}.Port, socks.Port);
    EXPECT_EQ(SocksAuthentication::saUsernamePassword, socks.Authentication) << "no Authentication: with user";
    EXPECT_EQ("", socks.UserName);
    SetLogLevel(0);
    EXPECT_NE(std::string::npos, test::ReadLogs(folder, ".LOG").find("Socks Port \"x\" of the profile is no number"));
    s.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(SessionProfileTest, PlainPasswordsReadAsTheyStandAndAWrongKeyGivesEmpty) {
    auto s = Session();
    // None of the three passwords is in protected form. Each is taken literally, which lets a
    // profile written by hand load.
    s->SetXml(R"(<Connection><Host GatewayIP="g" GatewayPassword="plain-gw"/>)"
              R"(<SSL Method="TLS1" Password="plain-tls"/>)"
              R"(<Socks Version="svSocks5" Port="1" Authentication="saUsernamePassword" Password="plain-s"/>)"
              R"(</Connection>)");
    EXPECT_EQ("plain-gw", s->GatewayPassword());
    EXPECT_EQ("plain-tls", s->SSLCertPassword());
    EXPECT_EQ("plain-s", s->GetSocksInfo().Password);

    // The document has to be written before the key changes below, so that its passwords are
    // protected under one key and read under another.
    const std::string xml = FullSession()->GetXml();
    std::vector<std::string> warnings;
    // Installed only now, so the plain passwords read above cannot add to the count.
    SetPasswordWarningHandler([&warnings](const std::string& message) { warnings.push_back(message); });
    SetPasswordKey("another key");
    auto other = Session();
    other->SetXml(xml);
    EXPECT_EQ("", other->SSLCertPassword());
    EXPECT_EQ("", other->GatewayPassword());
    EXPECT_EQ("", other->GetSocksInfo().Password);
    EXPECT_EQ("gwuser", other->GatewayUserName()) << "the rest loads";
    // One warning for each password that could not be read: TLS, gateway and Socks. The load
    // itself does not raise.
    EXPECT_EQ(3u, warnings.size());
}

TEST_F(SessionProfileTest, SaveToXmlGivesAnIdOnceAndKeepsIt) {
    auto s = Session();
    // A new session has no Id. The first GetXml creates one and stores it in the session, so the
    // second call finds it and writes the same one.
    EXPECT_EQ("", s->ProfileId());
    const TXMLConnectionType first = ParseConnection(s->GetXml());
    // A GUID as text without braces: 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(36u, first.Id().size());
    EXPECT_EQ(first.Id(), ParseConnection(s->GetXml()).Id());
    EXPECT_EQ("3270", first.Type());
    EXPECT_EQ(1, first.Version());
}

TEST_F(SessionProfileTest, SetXmlTakesTextsWithAndWithoutDeclaration) {
    // The three forms are a bare element, a declaration with an encoding and a line break after
    // it, and a declaration without an encoding that runs straight into the element.
    for (const char* text :
         {R"(<Connection Name="a"/>)", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Connection Name=\"a\"/>",
          "<?xml version=\"1.0\"?><Connection Name=\"a\"/>"}) {
        SCOPED_TRACE(text);
        auto s = Session();
        s->SetXml(text);
        EXPECT_EQ("a", s->GetConnectionName());
    }
    auto s = Session();
    // A well-formed document is still refused when its root element is not Connection.
    EXPECT_THROW(s->SetXml("<Other/>"), EXmlBindingError);
}

TEST_F(SessionProfileTest, LoadConnectionReadsAFile) {
    const std::string path = m_dir + "/one.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadConnection opens it.
    std::ofstream(path, std::ios::binary) << FullSession()->GetXml();
    auto s = Session();
    s->LoadConnection(path);
    EXPECT_EQ(test::TelnetProfileSnapshot(*FullSession()), test::TelnetProfileSnapshot(*s));
}

// ---- Through the profile store ----

TEST_F(SessionProfileTest, XmlStoreSaveSelectAndRecordAsLastUsed) {
    // Declared before the sessions that are given its address, so it is destroyed after them. The
    // second store below follows the same order.
    TOrvProfiles store;
    store.SetFileName(m_dir + "/profiles.xml");
    auto writer = FullSession();
    writer->SetOrvProfiles(&store);
    writer->SaveProfile("Saved");
    // Saving also renames the session, which FullSession had given another name.
    EXPECT_EQ("Saved", writer->GetConnectionName());
    // SaveProfile alone is not relied on to reach the disk; the second store reads the file, so it
    // has to be written here.
    store.Save();

    // A second store on the same file proves that the profile comes from disk and not from the
    // first store's memory.
    TOrvProfiles reading;
    reading.SetFileName(m_dir + "/profiles.xml");
    auto s = Session();
    s->SetOrvProfiles(&reading);
    // With a store bound, setting the name also loads the profile of that name and records it as
    // the current one for the session's subkey.
    s->SetConnectionName("Saved");
    EXPECT_EQ("Saved", s->LoadedProfileName());
    EXPECT_EQ("main.example", s->GetHost());
    EXPECT_EQ("tls-secret", s->SSLCertPassword());
    EXPECT_EQ("Saved", reading.GetCurrent(s->GetSubKey()));
    EXPECT_EQ(0, s->ProfileLocationIndex());

    // A new session bound to the store takes the last used profile.
    auto next = Session();
    next->SetOrvProfiles(&reading);
    EXPECT_EQ("Saved", next->LoadedProfileName());
    EXPECT_EQ("main.example", next->GetHost());

    // The name already loaded does nothing: the change made since stays.
    s->SetHost("changed");
    s->SetConnectionName("Saved");
    EXPECT_EQ("changed", s->GetHost());
    // A name the store does not have loads nothing and raises nothing.
    EXPECT_NO_THROW(s->SetConnectionName("Missing"));
    EXPECT_EQ("changed", s->GetHost());

}

TEST_F(SessionProfileTest, CompoundStoreKeepsTheStringWithItsPasswordsProtected) {
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(m_dir + "/profiles.cfb");
    auto s = TOrvComApi::Make<TDialectSession>(ConnectionDialect::Tn5250);
    s->SetOrvProfiles(&store);
    // Contains two passwords, PWD for the sign-on and GWPWD for the gateway; both have to be
    // protected when the string is stored.
    s->SetConnectionString("h5250;USR=user;PWD=sign-on;GWIP=g;GWPWD=gw-pass");
    s->SaveProfile("Five");
    std::vector<std::uint8_t> bytes;
    // Reads the stored bytes directly from the store, past the session that would turn the
    // passwords back into clear text.
    store.ReadStream(s->GetSubKey(), "Five", bytes);
    const std::string stored(bytes.begin(), bytes.end());
    EXPECT_EQ(std::string::npos, stored.find("sign-on"));
    EXPECT_EQ(std::string::npos, stored.find("gw-pass"));

    auto r = TOrvComApi::Make<TDialectSession>(ConnectionDialect::Tn5250);
    // Uses the same store object without saving or reopening it, so this part checks the session's
    // conversion and not the file.
    r->SetOrvProfiles(&store);
    r->LoadProfile("Five", "");
    EXPECT_EQ("Five", r->GetConnectionName());
    EXPECT_EQ("sign-on", r->Password());
    EXPECT_EQ(s->GetConnectionString(), r->GetConnectionString()) << "read by a program in clear";
}

TEST_F(SessionProfileTest, WithoutAStoreProfilesCannotLoadOrSave) {
    auto s = Session();
    EXPECT_THROW(s->SaveProfile("x"), EOrvException);
    EXPECT_THROW(s->LoadProfile("x", ""), EOrvException);
    // Without a store the name is merely recorded: nothing is raised and nothing is loaded, yet
    // LoadedProfileName reports it.
    s->SetConnectionName("x");
    EXPECT_EQ("x", s->LoadedProfileName());
}

// ---- Printer and XML virtual-host parts ----

TEST_F(SessionProfileTest, PrinterPartsRoundTripAndReadBackTheirType) {
    PrinterSettings p3812;
    p3812.PrintToFolder = true;
    p3812.Folder = "out";
    p3812.MsgQueueName = "MYQ";
    p3812.MsgQueueLib = "LIB";
    p3812.HostFont = "12";
    p3812.FormFeed = OrvFormFeed::ffContinuous;
    // Needed for the model to be stored at all: with the transform off Model is not written, as
    // the next test shows, and the comparison would fail.
    p3812.IBMTransform = true;
    p3812.Model = "*HP4";
    p3812.Paper = "A4";
    p3812.Paper2 = "LETTER";
    p3812.Envelope = "*B5";
    p3812.WSCSTName = "W";
    p3812.WSCSTLib = "WL";
    p3812.Ascii889 = true;
    // Sets few fields on purpose. The whole structure is compared after reading, so the fields
    // left alone here must come back at their defaults.
    PrinterSettings p3287;
    p3287.PrintToFolder = true;
    p3287.Folder = "f";
    p3287.AttachMode = TOrvAttachMode::amAssociate;
    struct Case {
        PrinterKind kind;
        const char* type;
        const PrinterSettings* settings;
    };
    for (const Case& c : {Case{PrinterKind::Tn3812, "3812", &p3812}, Case{PrinterKind::Tn3287, "3287", &p3287}}) {
        SCOPED_TRACE(c.type);
        auto s = Session();
        s->SetSessionType(c.type);
        TXMLConnectionType written = NewConnection();
        // The session and the printer settings are written into one document, one after the other,
        // and read back from it in the same two steps.
        s->SaveToXml(written);
        SavePrinterToXml(written, c.kind, *c.settings, "PRT1");
        const std::string xml = ConnectionText(written);
        EXPECT_TRUE(testing::XmlLintAccepts(xml));
        EXPECT_NE(std::string::npos, xml.find("DeviceName=\"PRT1\""));
        auto r = Session();
        // The reader's type carries a TN prefix that the writer's lacks, and it must still have it
        // after the load.
        r->SetSessionType(std::string("TN") + c.type);
        const TXMLConnectionType read = ParseConnection(xml);
        r->LoadFromXml(read);
        EXPECT_EQ(std::string("TN") + c.type, r->GetSessionType());
        PrinterSettings back;
        LoadPrinterFromXml(read, c.kind, back);
        EXPECT_EQ(*c.settings, back);
    }
}

TEST_F(SessionProfileTest, FormsModeAndTheTransformSettings) {
    struct Case {
        const char* xml;
        OrvFormFeed formFeed;
        const char* paper;
    };
    // The letters are accepted in lower case. An unknown letter and a missing attribute differ: X
    // gives ffCut, while no FormsMode gives ffAutoCut. A missing Paper1 gives *NONE.
    const Case kCases[] = {
        {R"(<Printer FormsMode="a" IBMTransform="True" Paper1="A4"/>)", OrvFormFeed::ffAutoCut, "A4"},
        {R"(<Printer FormsMode="u" Paper1="A4"/>)", OrvFormFeed::ffCut, "A4"},  // read with the transform off too
        {R"(<Printer FormsMode="X"/>)", OrvFormFeed::ffCut, "*NONE"},
        {R"(<Printer FormsMode="c"/>)", OrvFormFeed::ffContinuous, "*NONE"},
        {R"(<Printer/>)", OrvFormFeed::ffAutoCut, "*NONE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.xml);
        PrinterSettings settings;
        LoadPrinterFromXml(ParseConnection(std::string("<Connection>") + c.xml + "</Connection>"),
                           PrinterKind::Tn3812, settings);
        EXPECT_EQ(c.formFeed, settings.FormFeed);
        EXPECT_EQ(c.paper, settings.Paper);
    }
    PrinterSettings defaults;
    defaults.Model = "*HP4";  // kept out: IBMTransform is off
    TXMLConnectionType written = NewConnection();
    SavePrinterToXml(written, PrinterKind::Tn3812, defaults, "");
    // The length 11 is exactly that of "<Printer />", so a single attribute written for a default
    // value would change the text compared. If the element were absent, substr would raise.
    EXPECT_EQ("<Printer />", std::string(ConnectionText(written)).substr(ConnectionText(written).find("<Printer"), 11));
}

TEST_F(SessionProfileTest, XmlVirtualHostKeepsItsStartFile) {
    TXMLConnectionType written = NewConnection();
    SaveXmlVirtualToXml(written, {"start.xml"});
    // No session takes part here, so the type can only come from SaveXmlVirtualToXml itself.
    EXPECT_EQ("XMLVirtual", written.Type());
    XmlVirtualSettings back;
    LoadXmlVirtualFromXml(ParseConnection(ConnectionText(written)), back);
    EXPECT_EQ("start.xml", back.StartFilename);
}

}  // namespace
}  // namespace orv
