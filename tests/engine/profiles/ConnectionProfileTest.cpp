/*
 * Checks the attribute tables of a connection profile and the functions that read and write one
 * attribute by its row. The tables are first compared with the properties of the XML binding, so
 * that the later tests can trust names and kinds. Reading is then tried with missing, malformed
 * and present values, and writing with the rules that leave an attribute out. Most tests work on a
 * bare Host element whatever table the row comes from, because the row's name alone finds the
 * attribute. The password tests also depend on the key file setting, which their fixture points to
 * a temporary folder before each test and resets afterwards.
 */
#include "engine/profiles/ConnectionProfile.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>

#include <gtest/gtest.h>

#include "engine/profiles/ConnectionXml.h"
#include "engine/profiles/PasswordProtection.h"
#include "tests/engine/profiles/ConnectionXmlProperties.h"
#include "tests/engine/profiles/XmlLint.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace orv::testing;
using K = ProfileValueKind;

// Every table with the binding class of its element; every row must be a property of
// that class with the same kind, and every property a row.
template <class N>
std::map<std::string, K> PropertyKinds(const std::vector<Property<N>>& properties) {
    std::map<std::string, K> kinds;
    for (const auto& p : properties) {
        // The order must follow the alternatives of access: index 0 is Text, 1 Integer, 2 Boolean
        // and 3 Character. Reordering them there without doing so here would give the properties
        // wrong kinds, and a further alternative needs an entry here.
        const K kinds4[] = {K::Text, K::Integer, K::Boolean, K::Character};
        kinds[p.name] = kinds4[p.access.index()];
    }
    return kinds;
}

// A password row counts as Text because the binding has no kind for it and hands out the stored
// text. The map sorts by name, so the order of rows in a table is free.
std::map<std::string, K> RowKinds(std::span<const ProfileAttribute> rows) {
    std::map<std::string, K> kinds;
    for (const auto& row : rows) {
        // emplace reports false when the name is already in the map, so a row listed twice in one
        // table fails here. Comparing the finished maps could not show it.
        EXPECT_TRUE(kinds.emplace(row.name, row.kind == K::Password ? K::Text : row.kind).second) << row.name;
    }
    return kinds;
}

// Comparing whole maps works in both directions: a row without a property, a property without a
// row and a differing kind all fail. The pairing of table and element is made by hand, so a new
// table needs a line here and an entry in kAllTables.
TEST(ConnectionProfileTest, TablesListEveryPropertyOfTheirElement) {
    EXPECT_EQ(RowKinds(ConnectionAttributes::kAll), PropertyKinds(ConnectionProperties()));
    EXPECT_EQ(RowKinds(HostAttributes::kAll), PropertyKinds(HostProperties()));
    EXPECT_EQ(RowKinds(BackupHostAttributes::kAll), PropertyKinds(BackupHostProperties()));
    EXPECT_EQ(RowKinds(DisplayAttributes::kAll), PropertyKinds(DisplayTerminalProperties()));
    EXPECT_EQ(RowKinds(SslAttributes::kAll), PropertyKinds(SSLProperties()));
    EXPECT_EQ(RowKinds(PreferencesAttributes::kAll), PropertyKinds(PreferencesProperties()));
    EXPECT_EQ(RowKinds(TableAttributes::kAll), PropertyKinds(CharacterTableProperties()));
    EXPECT_EQ(RowKinds(SocksAttributes::kAll), PropertyKinds(SocksProperties()));
    EXPECT_EQ(RowKinds(PrinterAttributes::kAll), PropertyKinds(PrinterProperties()));
    EXPECT_EQ(RowKinds(SshAttributes::kAll), PropertyKinds(SSHProperties()));
    EXPECT_EQ(RowKinds(VtOptionsAttributes::kAll), PropertyKinds(VTOptionsProperties()));
    EXPECT_EQ(RowKinds(FtpOptionsAttributes::kAll), PropertyKinds(FtpOptionsProperties()));
}

// Drives the test of missing and malformed values; a table that is not listed here is skipped
// there without notice.
const std::span<const ProfileAttribute> kAllTables[] = {
    ConnectionAttributes::kAll, HostAttributes::kAll,  BackupHostAttributes::kAll,  DisplayAttributes::kAll,
    SslAttributes::kAll,        SshAttributes::kAll,   PreferencesAttributes::kAll, TableAttributes::kAll,
    SocksAttributes::kAll,      PrinterAttributes::kAll, VtOptionsAttributes::kAll, FtpOptionsAttributes::kAll,
};

// An element of a fresh document to read from or write into.
XmlNode FreshElement() {
    // The connection is a temporary, so the returned node has to keep its document alive by
    // itself. A new Host carries no attributes, which the test of refused values relies on.
    return NewConnection().Host();
}

// Sets the text directly on the node instead of through WriteProfileAttribute, so a test can store
// malformed or empty values that the writer would refuse or leave out.
XmlNode ElementWith(const char* name, const std::string& text) {
    XmlNode element = FreshElement();
    element.SetText(name, text);
    return element;
}

TEST(ConnectionProfileTest, MissingAndMalformedValuesGiveTheDefault) {
    for (const auto table : kAllTables) {
        for (const ProfileAttribute& row : table) {
            // Rows with another read rule may need a current value or may throw, as KeepAlive and
            // the SOCKS port do, so the table's default cannot be expected of them.
            if (row.read != ProfileReadRule::Default) continue;
            SCOPED_TRACE(row.name);
            const Variant def = ProfileDefault(row);
            // An empty Variant here would mean a row that promises a default but has none, and the
            // comparisons below could then match by accident.
            ASSERT_FALSE(def.IsEmpty());
            EXPECT_EQ(ReadProfileAttribute(FreshElement(), row), def) << "missing";
            // Integers and booleans must be converted, so both "x1" and an empty text fall back to
            // the default. The remaining kinds have no malformed form: a present but empty
            // attribute reads as empty and does not turn into the default.
            if (row.kind == K::Integer || row.kind == K::Boolean) {
                EXPECT_EQ(ReadProfileAttribute(ElementWith(row.name, "x1"), row), def) << "malformed";
                EXPECT_EQ(ReadProfileAttribute(ElementWith(row.name, ""), row), def) << "empty";
            } else {
                EXPECT_EQ(ReadProfileAttribute(ElementWith(row.name, ""), row), Variant("")) << "empty text stays";
            }
        }
    }
}

struct DefaultCase {
    ProfileAttribute row;
    Variant expected;
};

// The expected values are spelled out, while the test above takes them from the table itself. A
// default changed in a table by mistake passes there and fails here.
TEST(ConnectionProfileTest, DefaultsOfTheDocument) {
    const DefaultCase kCases[] = {
        {ConnectionAttributes::kType, "TN5250"},
        {ConnectionAttributes::kVisible, true},
        {HostAttributes::kPort, 23},
        {HostAttributes::kIsHTTPGateway, true},
        {HostAttributes::kExtended, false},
        {BackupHostAttributes::kPort, 23},
        {DisplayAttributes::kSuffixType, 0},
        {DisplayAttributes::kHllApiAutoShortName, true},
        {DisplayAttributes::kHllApiPreferredShortName, "A"},
        {SslAttributes::kEnableDialogs, true},
        {SslAttributes::kAcceptInvalidCA, false},
        {TableAttributes::kCodePage, "United States [CP037/2]"},
        {PrinterAttributes::kMsgQueueName, "QSYSOPR"},
        {PrinterAttributes::kMsgQueueLib, "*LIBL"},
        {PrinterAttributes::kHostFont, "11"},
        {PrinterAttributes::kFormsMode, "A"},
        {PrinterAttributes::kModel, "*NONE"},
        {PrinterAttributes::kEnvelope, "*NONE"},
        {PrinterAttributes::kWSCSTLib, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReadProfileAttribute(FreshElement(), c.row), c.expected) << c.row.name;
    }
}

// A number must convert as a whole or the default applies: "2323" gives 2323, "abc" gives 23. Text
// comes back as stored, so the "c" of FormsMode keeps its case.
TEST(ConnectionProfileTest, PresentValuesConvertToTheRowKind) {
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Port", "2323"), HostAttributes::kPort), Variant(2323));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Port", "abc"), HostAttributes::kPort), Variant(23));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Extended", "true"), HostAttributes::kExtended), Variant(true));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Extended", "1"), HostAttributes::kExtended), Variant(true));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Extended", "maybe"), HostAttributes::kExtended), Variant(false));
    // Visible defaults to true, so false can only have come from the stored text.
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Visible", "False"), ConnectionAttributes::kVisible), Variant(false));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("FormsMode", "c"), PrinterAttributes::kFormsMode), Variant("c"));
}

// Some rows have no fixed default but fall back to the value passed as the third argument, the one
// the caller holds now. It is used when the attribute is missing or does not convert; a good value
// in the document wins over it, as "500" does over 60000.
TEST(ConnectionProfileTest, CurrentValueRules) {
    const auto& keepAlive = HostAttributes::kKeepAlive;
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), keepAlive, true), Variant(true));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), keepAlive, false), Variant(false));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("KeepAlive", "x"), keepAlive, true), Variant(true));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("KeepAlive", "False"), keepAlive, true), Variant(false));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("KeepAliveTime", "500"), HostAttributes::kKeepAliveTime, 60000),
              Variant(500));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), HostAttributes::kKeepAliveTime, 60000), Variant(60000));

    const auto& terminal = DisplayAttributes::kTerminal;
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), terminal, "IBM-3179-2"), Variant("IBM-3179-2"));
    // For the terminal an empty text counts as missing, unlike the rows with a fixed default,
    // where an empty text stays empty.
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Terminal", ""), terminal, "IBM-3179-2"), Variant("IBM-3179-2"));
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Terminal", "IBM-3477-FC"), terminal, "IBM-3179-2"),
              Variant("IBM-3477-FC"));

    // Both calls are mistakes of the caller and not of the document, hence logic_error. The
    // integer 1 is not taken for true: the current value must have the row's own kind.
    EXPECT_THROW(ReadProfileAttribute(FreshElement(), keepAlive), std::logic_error) << "no current value";
    EXPECT_THROW(ReadProfileAttribute(FreshElement(), keepAlive, 1), std::logic_error) << "current of another kind";
}

TEST(ConnectionProfileTest, BindingAndTextRules) {
    // A SOCKS port that is missing, empty or no number makes the read fail.
    for (const char* text : {"", "x"}) {
        // The conversion error of the binding comes through unchanged. The port of the Host row
        // differs: there "abc" quietly gives 23.
        EXPECT_THROW(ReadProfileAttribute(ElementWith("Port", text), SocksAttributes::kPort), EXmlConversionError);
    }
    EXPECT_THROW(ReadProfileAttribute(FreshElement(), SocksAttributes::kPort), EXmlConversionError);
    EXPECT_EQ(ReadProfileAttribute(ElementWith("Port", "1080"), SocksAttributes::kPort), Variant(1080));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), SocksAttributes::kHost), Variant(""));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), SslAttributes::kMethod), Variant(""));

    const auto& shortName = DisplayAttributes::kHllApiPreferredShortName;
    // The short name is a single character: missing and empty both give "A", and a longer text is
    // cut to its first character, so "QR" reads as "Q".
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), shortName), Variant("A"));
    EXPECT_EQ(ReadProfileAttribute(ElementWith(shortName.name, ""), shortName), Variant("A"));
    EXPECT_EQ(ReadProfileAttribute(ElementWith(shortName.name, "QR"), shortName), Variant("Q"));

    // The gateway port is kept as text: read as it stands.
    EXPECT_EQ(ReadProfileAttribute(ElementWith("GatewayPort", "8o8o"), HostAttributes::kGatewayPort), Variant("8o8o"));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), HostAttributes::kGatewayPort), Variant(""));

    // These two rows cannot be read through this function at all, so the call fails before any
    // value in the document matters. The version can still be written, as the write cases show.
    EXPECT_THROW(ReadProfileAttribute(FreshElement(), ConnectionAttributes::kVersion), std::logic_error);
    EXPECT_THROW(ReadProfileAttribute(FreshElement(), PrinterAttributes::kDeviceName), std::logic_error);
}

// The optional keeps two outcomes apart that look alike: an empty Id is stored as an empty
// attribute, while an empty Desc leaves no attribute behind.
struct WriteCase {
    ProfileAttribute row;
    Variant value;
    std::optional<std::string> stored;  // nullopt: left out
};

TEST(ConnectionProfileTest, WriteRules) {
    // Whether a value is left out depends on its row. ScreenStyle drops only the exact "Default"
    // and stores "default", whereas the message queue name ignores case and drops "qsysopr". The
    // code page drops two names that share CP037/2. KeepAlive and Port are stored whatever their
    // value, so 23 is written although reading would supply it.
    const WriteCase kCases[] = {
        {ConnectionAttributes::kId, "", ""},
        {ConnectionAttributes::kDesc, "", std::nullopt},
        {ConnectionAttributes::kDesc, "d", "d"},
        {ConnectionAttributes::kVersion, kConnectionFormatVersion, "1"},
        {HostAttributes::kPort, 23, "23"},
        {HostAttributes::kPort, std::int16_t{-1}, "-1"},
        {HostAttributes::kKeepAlive, false, "False"},
        {HostAttributes::kGatewayIP, "", std::nullopt},
        {DisplayAttributes::kHllApiPreferredShortName, "B", "B"},
        {DisplayAttributes::kSysReqDlg, false, std::nullopt},
        {DisplayAttributes::kSysReqDlg, true, "True"},
        {SslAttributes::kEnableDialogs, true, std::nullopt},
        {SslAttributes::kEnableDialogs, false, "False"},
        {PreferencesAttributes::kScreenStyle, "Default", std::nullopt},
        {PreferencesAttributes::kScreenStyle, "default", "default"},
        {PreferencesAttributes::kScreenStyle, "", ""},
        {PreferencesAttributes::kKeyboardMap, "", std::nullopt},
        {TableAttributes::kCodePage, "United States [CP037/2]", std::nullopt},
        {TableAttributes::kCodePage, "Canada [CP037/2]", std::nullopt},
        {TableAttributes::kCodePage, "Germany [CP273]", "Germany [CP273]"},
        {PrinterAttributes::kMsgQueueName, "qsysopr", std::nullopt},
        {PrinterAttributes::kMsgQueueName, "QPRT", "QPRT"},
        {PrinterAttributes::kHostFont, "11", std::nullopt},
        {PrinterAttributes::kFormsMode, "A", std::nullopt},
        {PrinterAttributes::kFormsMode, "U", "U"},
        {PrinterAttributes::kPaper1, "*none", std::nullopt},
        {PrinterAttributes::kPaper1, "A4", "A4"},
        {PrinterAttributes::kAscii889, false, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row.name);
        // Several cases share an attribute name, so each gets a new element; otherwise a value
        // stored by one could be seen by the next.
        XmlNode element = FreshElement();
        // The return value tells whether the attribute was stored and must agree with what the
        // element then holds.
        EXPECT_EQ(WriteProfileAttribute(element, c.row, c.value), c.stored.has_value());
        EXPECT_EQ(element.HasAttribute(c.row.name), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(element.GetText(c.row.name), *c.stored);
        }
    }
}

// A value of the wrong kind or range throws and is not converted. All calls share one element, so
// that the check at the end covers every one of them.
TEST(ConnectionProfileTest, WritingRefusesValuesOfAnotherKind) {
    XmlNode element = FreshElement();
    EXPECT_THROW(WriteProfileAttribute(element, HostAttributes::kPort, "23"), std::invalid_argument);
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold. It is refused
    // although its type is an integer, whereas the int16_t -1 of the write cases is accepted.
    EXPECT_THROW(WriteProfileAttribute(element, HostAttributes::kPort, std::uint32_t{0x80000000u}),
                 std::invalid_argument);
    EXPECT_THROW(WriteProfileAttribute(element, HostAttributes::kExtended, 1), std::invalid_argument);
    EXPECT_THROW(WriteProfileAttribute(element, ConnectionAttributes::kName, true), std::invalid_argument);
    // Writing is stricter than reading here: "AB" is refused, while a stored "QR" is read as "Q".
    EXPECT_THROW(WriteProfileAttribute(element, DisplayAttributes::kHllApiPreferredShortName, "AB"),
                 std::invalid_argument);
    // This row may not be written whatever the value is. Since invalid_argument derives from
    // logic_error, the checks above are the narrower ones.
    EXPECT_THROW(WriteProfileAttribute(element, DisplayAttributes::kRows, 24), std::logic_error);
    EXPECT_FALSE(element.Node().first_attribute());
}

// A TLS session with dialogs on, no verify flags and no files writes Method alone.
TEST(ConnectionProfileTest, TlsElementWithDefaultsHoldsOnlyTheMethod) {
    const TXMLConnectionType connection = NewConnection();
    const TXMLSSLType ssl = connection.SSL();
    for (const ProfileAttribute& row : SslAttributes::kAll) {
        // Writing such a row throws, as the Rows attribute shows.
        if (row.write == ProfileWriteRule::Never) continue;
        // Method gets a real value because it is the one attribute expected in the output. The
        // string_view makes the comparison go by content and not by pointer.
        const Variant value = row.name == std::string_view("Method") ? Variant("TLS1") : ProfileDefault(row);
        WriteProfileAttribute(ssl, row, value);
    }
    const std::string text = ConnectionText(connection);
    EXPECT_TRUE(XmlLintAccepts(text));
    // The search text includes the closing of the element, so one more attribute written for a
    // default would make it fail.
    EXPECT_NE(text.find("<SSL Method=\"TLS1\" />"), std::string::npos) << text;
}

// Every test gets its own key file, never the user's own.
class ConnectionPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and m_dir
        // can be taken from that string only after the call.
        std::string tmpl = (fs::temp_directory_path() / "orvprofXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        SetPasswordKeyFile((m_dir / "password.key").string());
        SetPasswordKey("");
    }

    void TearDown() override {
        // The key file setting outlives the fixture, so it is reset before the folder it names is
        // deleted.
        SetPasswordKeyFile("");
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
};

struct PasswordRow {
    const char* element;
    ProfileAttribute row;
};

// The node belongs to the given connection, so writing to it changes that document. A name not
// listed falls through to Socks; a new entry in kPasswordRows for another element needs a branch
// here.
XmlNode ElementOf(const TXMLConnectionType& connection, std::string_view name) {
    if (name == "Host") return connection.Host();
    if (name == "Display") return connection.Display();
    if (name == "SSL") return connection.SSL();
    return connection.Socks();
}

const PasswordRow kPasswordRows[] = {
    {"Host", HostAttributes::kGatewayPassword},
    {"Display", DisplayAttributes::kPassword},
    {"SSL", SslAttributes::kPassword},
    {"Socks", SocksAttributes::kPassword},
};

TEST_F(ConnectionPasswordTest, PasswordsAreStoredProtectedAndReadBackInClear) {
    // The secret mixes a byte outside ASCII, blanks and characters that XML must escape, so the
    // round trip shows that protection and markup both leave the bytes alone.
    const std::string secret = "s3cr\xE9t & <pw>";
    const TXMLConnectionType written = NewConnection();
    for (const auto& p : kPasswordRows) {
        ASSERT_TRUE(WriteProfileAttribute(ElementOf(written, p.element), p.row, secret)) << p.element;
    }
    const std::string text = ConnectionText(written);
    EXPECT_TRUE(XmlLintAccepts(text));
    // The first four characters are plain ASCII that XML does not escape, so a password stored in
    // clear would be found by them.
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << "no password in clear";

    // Reading starts from the parsed text and not from the objects written above, so the values
    // have passed through the file format.
    const TXMLConnectionType read = ParseConnection(text);
    for (const auto& p : kPasswordRows) {
        SCOPED_TRACE(p.element);
        const XmlNode element = ElementOf(read, p.element);
        EXPECT_TRUE(element.GetText(p.row.name).starts_with(kProtectedPrefix)) << "the binding gives the stored text";
        // A current value is passed for each row because the gateway password falls back to one.
        // Getting the secret and not "current" shows that the stored value wins.
        EXPECT_EQ(ReadProfileAttribute(element, p.row, "current"), Variant(secret));
    }
}

// A value without the protected prefix is returned unchanged, and the gateway row still prefers it
// to the current "old".
TEST_F(ConnectionPasswordTest, PasswordsStoredInClearReadAsTheyStand) {
    const TXMLConnectionType connection = ParseConnection(
        "<Connection><Host GatewayPassword=\"gw\"/><Display Password=\"signon\"/>"
        "<SSL Method=\"TLS1\" Password=\"cert\"/><Socks Password=\"proxy\"/></Connection>");
    EXPECT_EQ(ReadProfileAttribute(connection.Host(), HostAttributes::kGatewayPassword, "old"), Variant("gw"));
    EXPECT_EQ(ReadProfileAttribute(connection.Display(), DisplayAttributes::kPassword), Variant("signon"));
    EXPECT_EQ(ReadProfileAttribute(connection.SSL(), SslAttributes::kPassword), Variant("cert"));
    EXPECT_EQ(ReadProfileAttribute(connection.Socks(), SocksAttributes::kPassword), Variant("proxy"));
}

TEST_F(ConnectionPasswordTest, EmptyPasswords) {
    // An empty sign-on or certificate password is left out; an empty gateway password is
    // written empty and reading it keeps the session's password.
    XmlNode display = FreshElement();
    EXPECT_FALSE(WriteProfileAttribute(display, DisplayAttributes::kPassword, ""));
    XmlNode host = FreshElement();
    EXPECT_TRUE(WriteProfileAttribute(host, HostAttributes::kGatewayPassword, ""));
    EXPECT_EQ(host.GetText("GatewayPassword"), "");
    EXPECT_EQ(ReadProfileAttribute(host, HostAttributes::kGatewayPassword, "kept"), Variant("kept"));
    // A missing attribute and an empty one have the same effect for the gateway password, whereas
    // a missing SOCKS password reads as empty.
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), HostAttributes::kGatewayPassword, "kept"), Variant("kept"));
    EXPECT_EQ(ReadProfileAttribute(FreshElement(), SocksAttributes::kPassword), Variant(""));
}

// These helpers take an attribute name instead of a row, so no read or write rule applies. Reading
// accepts both forms, protected and clear, and a missing attribute gives an empty text without
// throwing.
TEST_F(ConnectionPasswordTest, NamedHelpersProtectAndUnprotect) {
    XmlNode element = FreshElement();
    WriteProtectedPassword(element, "Secret", "pw");
    EXPECT_NE(element.GetText("Secret"), "pw");
    EXPECT_EQ(ReadProtectedPassword(element, "Secret"), "pw");
    element.SetText("Plain", "pw");
    EXPECT_EQ(ReadProtectedPassword(element, "Plain"), "pw");
    EXPECT_EQ(ReadProtectedPassword(element, "Missing"), "");
}

}  // namespace
}  // namespace orv
