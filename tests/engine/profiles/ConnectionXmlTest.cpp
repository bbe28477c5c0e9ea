/*
 * Checks the binding between typed handles and the XML text of a connection document. A helper
 * walks the elements in a fixed order with a distinct seed for each; one pass writes values
 * computed from name, index and seed, and a later pass computes the same values again and compares
 * them, so no expected data is stored between the two. The written text also goes through a lint
 * check and is compared with a golden file. The remaining tests cover creation on first use,
 * absent attributes, unusable documents and the lifetime of handles.
 */
#include "engine/profiles/ConnectionXml.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

#include <gtest/gtest.h>

#include "engine/profiles/XmlUtils.h"
#include "tests/engine/profiles/ConnectionXmlProperties.h"
#include "tests/engine/profiles/XmlLint.h"

namespace orv {
namespace {

using namespace orv::testing;

// Its content depends on the seeds, the row order of the property tables and the element order in
// ForEachElement, so a change to one of these calls for a new golden file.
const std::string kGoldenFile = std::string(ORV_TEST_DATA_DIR) + "/profiles/connection-all-attributes.xml";

// Gives an empty string when the file cannot be opened, which callers must tell apart from a real
// mismatch.
std::string ReadFile(const std::string& path) {
    // Binary mode keeps the CR LF line ends that the byte comparison relies on; text mode would
    // change them on Windows.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value every property gets in the full document; seed tells the elements apart.
std::string TextValue(std::string_view name, int seed) {
    // The seed is ignored here, which loses nothing because only the connection element has a
    // Desc.
    if (name == "Desc") return "Caf\xE9 & <cr\xE8me> \"3270\"";  // 8-bit and escaped characters
    return std::string(name) + "-" + std::to_string(seed);
}

// The tables have fewer than 100 rows, so ranges of different seeds cannot overlap: seed 5 with
// index 9 gives 509, and seed 6 starts at 600.
std::int32_t IntegerValue(std::size_t index, int seed) {
    return seed * 100 + static_cast<std::int32_t>(index);
}

// Alternates along a table, and the seed shifts the phase: index 2 is true with seed 2 and false
// with seed 5.
bool BooleanValue(std::size_t index, int seed) {
    return (index + static_cast<std::size_t>(seed)) % 2 == 0;
}

// Seed 5, the only one used with a character row, gives 'U', which differs from the 'A' an absent
// attribute reads as. Seeds above 10 would run past 'Z'.
char CharacterValue(int seed) {
    return static_cast<char>('P' + seed);
}

// The lambda is instantiated for each alternative of the variant, and if constexpr drops the calls
// whose argument type would not fit that setter. The index must be the row's position in its
// table, or ExpectValue will compute another value.
template <class N>
void SetValue(N& node, const Property<N>& property, std::size_t index, int seed) {
    std::visit(
        [&](const auto& access) {
            using A = std::decay_t<decltype(access)>;
            if constexpr (std::is_same_v<A, TextAccess<N>>) (node.*access.set)(TextValue(property.name, seed));
            if constexpr (std::is_same_v<A, IntegerAccess<N>>) (node.*access.set)(IntegerValue(index, seed));
            if constexpr (std::is_same_v<A, BooleanAccess<N>>) (node.*access.set)(BooleanValue(index, seed));
            if constexpr (std::is_same_v<A, CharacterAccess<N>>) (node.*access.set)(CharacterValue(seed));
        },
        property.access);
}

// Checks the getter and the attribute's text form.
template <class N>
void ExpectValue(const N& node, const Property<N>& property, std::size_t index, int seed) {
    SCOPED_TRACE(property.name);
    // Read from the XML node directly, past the getter, so a getter and setter that share the same
    // wrong format cannot hide it. An absent attribute gives an empty string here.
    const std::string stored = node.Node().attribute(property.name).value();
    std::visit(
        [&](const auto& access) {
            using A = std::decay_t<decltype(access)>;
            if constexpr (std::is_same_v<A, TextAccess<N>>) {
                EXPECT_EQ((node.*access.get)(), TextValue(property.name, seed));
                EXPECT_EQ(stored, TextValue(property.name, seed));
            }
            if constexpr (std::is_same_v<A, IntegerAccess<N>>) {
                EXPECT_EQ((node.*access.get)(), IntegerValue(index, seed));
                EXPECT_EQ(stored, std::to_string(IntegerValue(index, seed)));
            }
            if constexpr (std::is_same_v<A, BooleanAccess<N>>) {
                EXPECT_EQ((node.*access.get)(), BooleanValue(index, seed));
                // The words are capitalised, so a writer that used true or 1 fails here even if
                // its getter reads it back.
                EXPECT_EQ(stored, BooleanValue(index, seed) ? "True" : "False");
            }
            if constexpr (std::is_same_v<A, CharacterAccess<N>>) {
                EXPECT_EQ((node.*access.get)(), CharacterValue(seed));
                EXPECT_EQ(stored, std::string(1, CharacterValue(seed)));
            }
        },
        property.access);
}

// Visits every element of the document with its properties, in the order a session
// touches them, then the elements that only the binding declares.
template <class Visit>
void ForEachElement(const TXMLConnectionType& connection, Visit&& visit) {
    // Seeds are constants rather than a running count, so each element gets the same values in the
    // writing and the checking walk.
    visit(connection, ConnectionProperties(), 1);
    const TXMLHostType host = connection.Host();
    visit(host, HostProperties(), 2);
    const TXMLBackupsType backups = host.Backups();
    // Backups are counted, not created, by this loop, so on a new document it visits nothing
    // unless entries were added first. Two entries take seeds 3 and 4; a third would share seed 5
    // with the display element.
    for (std::size_t i = 0; i < backups.Count(); ++i) {
        visit(backups.Items(i), BackupHostProperties(), 3 + static_cast<int>(i));
    }
    // Accessors create a missing element on first use, so during filling these calls fix the order
    // of the elements in the text. During checking, an absent element turns up without attributes
    // and fails the count.
    visit(connection.Display(), DisplayTerminalProperties(), 5);
    visit(connection.SSL(), SSLProperties(), 6);
    visit(connection.Preferences(), PreferencesProperties(), 7);
    visit(connection.Table(), CharacterTableProperties(), 8);
    visit(connection.Socks(), SocksProperties(), 9);
    visit(connection.Printer(), PrinterProperties(), 10);
    visit(connection.FtpOptions(), FtpOptionsProperties(), 11);
    visit(connection.VtOptions(), VTOptionsProperties(), 12);
    visit(connection.SSH(), SSHProperties(), 13);
}

void FillEveryAttribute(const TXMLConnectionType& connection) {
    // The two entries must exist before the walk, which takes its number of backups from Count.
    TXMLBackupsType backups = connection.Host().Backups();
    backups.Add();
    backups.Add();
    // The node is taken by value because the setters need a non-const handle; the copy still
    // refers to the same XML element, so the values reach the document.
    ForEachElement(connection, [](auto node, const auto& properties, int seed) {
        for (std::size_t i = 0; i < properties.size(); ++i) SetValue(node, properties[i], i, seed);
    });
}

void ExpectEveryAttribute(const TXMLConnectionType& connection) {
    // Checked apart from the walk, since with no backups its loop would pass without comparing
    // anything.
    EXPECT_EQ(connection.Host().Backups().Count(), 2u);
    ForEachElement(connection, [](auto node, const auto& properties, int seed) {
        SCOPED_TRACE(node.Node().path());
        std::size_t attributes = 0;
        // Counting the raw attributes catches those written or read under a name missing from the
        // table, which a check by name alone would not see.
        for (auto attr = node.Node().first_attribute(); attr; attr = attr.next_attribute()) ++attributes;
        EXPECT_EQ(attributes, properties.size()) << "attributes that no property names";
        for (std::size_t i = 0; i < properties.size(); ++i) ExpectValue(node, properties[i], i, seed);
    });
}

// The lint result is a non-fatal expectation, so the text is returned and compared even when it is
// rejected.
std::string CheckedText(const TXMLConnectionType& connection) {
    const std::string text = ConnectionText(connection);
    EXPECT_TRUE(XmlLintAccepts(text));
    return text;
}

TEST(ConnectionXmlTest, EveryAttributeSurvivesWriteAndRead) {
    const TXMLConnectionType written = NewConnection();
    FillEveryAttribute(written);
    const std::string text = CheckedText(written);

    // Parsing builds a second document, so the values checked come from the text and not from the
    // tree that was filled.
    const TXMLConnectionType read = ParseConnection(text);
    ExpectEveryAttribute(read);
    // Writing again after all getters have run also shows that reading added no element or
    // attribute.
    EXPECT_EQ(ConnectionText(read), text);
}

TEST(ConnectionXmlTest, FullDocumentMatchesTheGoldenFileByteForByte) {
    const TXMLConnectionType connection = NewConnection();
    FillEveryAttribute(connection);
    const std::string text = CheckedText(connection);
    const std::string golden = ReadFile(kGoldenFile);
    // Stops the test here, so a missing golden file is reported by its path instead of as a
    // difference over the whole text.
    ASSERT_FALSE(golden.empty()) << kGoldenFile;
    // Written only on a mismatch, into the working directory and in binary mode, so it can be
    // compared with the golden file byte by byte.
    if (text != golden) std::ofstream("connection-all-attributes.actual.xml", std::ios::binary) << text;
    EXPECT_EQ(text, golden) << "the text written is in connection-all-attributes.actual.xml";

    EXPECT_TRUE(XmlLintAcceptsFile(kGoldenFile));
    ExpectEveryAttribute(LoadConnection(kGoldenFile));
}

// Display is touched first and again last, and stays a single element ahead of Host. Attributes
// follow the order of the set calls too, so DeviceName comes before Terminal.
TEST(ConnectionXmlTest, ElementsAreMadeOnFirstUseInTheOrderTouched) {
    const TXMLConnectionType connection = NewConnection();
    connection.Display().SetDeviceName("LU1");
    connection.Host().SetAddress("host");
    connection.Display().SetTerminal("IBM-3278-2-E");

    std::vector<std::string> names;
    for (const pugi::xml_node child : connection.Node().children()) names.emplace_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Display", "Host"}));

    const std::string text = CheckedText(connection);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<Connection>\r\n"
              "  <Display DeviceName=\"LU1\" Terminal=\"IBM-3278-2-E\" />\r\n"
              "  <Host Address=\"host\" />\r\n"
              "</Connection>\r\n");
}

// An absent text reads as empty and the absent short name as 'A', but an absent integer raises.
// The elements themselves are created by the access; it is their attributes that must stay absent.
TEST(ConnectionXmlTest, ReadingValuesLeavesAttributesAlone) {
    const TXMLConnectionType connection = NewConnection();
    const TXMLHostType host = connection.Host();
    EXPECT_EQ(host.Address(), "");
    EXPECT_EQ(connection.Display().HllApiPreferredShortName(), 'A');
    EXPECT_THROW(host.Port(), EXmlConversionError);
    EXPECT_FALSE(host.Node().first_attribute());
    EXPECT_FALSE(connection.Display().Node().first_attribute());
}

TEST(ConnectionXmlTest, NewConnectionIsAnEmptyRoot) {
    const TXMLConnectionType connection = NewConnection();
    EXPECT_EQ(CheckedText(connection),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<Connection />\r\n");
}

TEST(ConnectionXmlTest, GetConnectionBindsOnlyAConnectionRoot) {
    auto empty = std::make_shared<pugi::xml_document>();
    EXPECT_STREQ(GetConnection(empty).Node().name(), "Connection");
    // The root already exists from the call above, so this one must find it rather than append
    // another.
    EXPECT_EQ(empty->document_element(), GetConnection(empty).Node()) << "no second root";

    auto other = std::make_shared<pugi::xml_document>();
    other->append_child("ScreenStyle");
    EXPECT_THROW(GetConnection(other), EXmlBindingError);
    // A null document is a caller's error and raises a different type from a document with the
    // wrong root.
    EXPECT_THROW(GetConnection(nullptr), std::invalid_argument);
}

TEST(ConnectionXmlTest, ParseConnectionTakesTextsWithOrWithoutDeclaration) {
    // The name holds the single byte FC, which is not valid UTF-8, so the text must be read as
    // 8-bit characters even when no declaration says so.
    const std::string element = "<Connection Name=\"M\xFC\" Type=\"3270\"><Host Port=\"992\"/></Connection>";
    for (const std::string& text : {element, AddXmlDeclaration(element), "\r\n" + element}) {
        SCOPED_TRACE(text);
        const TXMLConnectionType connection = ParseConnection(text);
        EXPECT_EQ(connection.Name(), "M\xFC");
        EXPECT_EQ(connection.Host().Port(), 992);
    }
}

TEST(ConnectionXmlTest, DocumentsThatCannotBeBoundRaise) {
    // The four cases are a mismatched end tag, no text, a foreign root and a missing file; callers
    // see one exception type for all of them.
    EXPECT_THROW(ParseConnection("<Connection><Host></Connection>"), EXmlBindingError);
    EXPECT_THROW(ParseConnection(""), EXmlBindingError);
    EXPECT_THROW(ParseConnection("<ORVANE/>"), EXmlBindingError);
    EXPECT_THROW(LoadConnection(std::string(ORV_TEST_DATA_DIR) + "/profiles/no-such-file.xml"), EXmlBindingError);

    const auto path = std::filesystem::temp_directory_path() / "orv-connection-wrong-root.xml";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before LoadConnection opens it.
    std::ofstream(path, std::ios::binary) << "<ScreenStyle/>";
    EXPECT_THROW(LoadConnection(path.string()), EXmlBindingError);
    std::filesystem::remove(path);
}

TEST(ConnectionXmlTest, HandlesKeepTheirDocumentAlive) {
    // Only the host handle is left to own the document; if it held a bare node, the next line
    // would touch freed memory.
    TXMLHostType host = NewConnection().Host();  // the connection handle is gone at once
    host.SetAddress("kept");
    EXPECT_EQ(host.Address(), "kept");
    // Going back to the root through the handle's document must reach the same tree, so the
    // address set above is visible.
    EXPECT_EQ(GetConnection(host.Document()).Host().Address(), "kept");
}

}  // namespace
}  // namespace orv
