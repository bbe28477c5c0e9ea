// The macro record and its two stored forms: the stream form byte by byte, the XML form's
// defaults and losses, and the files.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "automation/macro/TTMMacro.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/XmlUtils.h"
#include "tests/automation/macro/MacroTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestTempPath.h"

namespace orv {
namespace {

using test::AddPutField;
using test::AddSendAid;

// Pins what TTMMacro writes and reads back, with the streams kept as plain byte vectors in memory.
// StreamOf and LoadStream wrap saving and loading, so a test can build a macro, look at or damage
// its bytes, and load them into a second macro. The XML tests pass strings through GetXml and
// SetXml instead, and one test goes through a real file. Several target macros are filled
// beforehand, which shows what a load clears and what a failed load leaves behind.
std::vector<std::uint8_t> StreamOf(const TTMMacro& macro) {
    FilerWriter writer;
    macro.SaveToStream(writer);
    return writer.Bytes();
}

void LoadStream(TTMMacro& macro, const std::vector<std::uint8_t>& bytes) {
    FilerReader reader(bytes);
    macro.LoadFromStream(reader);
}

// Builds the short text form: tag 6, one length byte, then the characters. The length is cut to
// eight bits, so this fits texts of at most 255 bytes.
void AppendText6(std::vector<std::uint8_t>& bytes, std::string_view text) {
    bytes.push_back(6);
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
}

::testing::AssertionResult XmlLintAccepts(const std::string& element) {
    // The element comes without an XML declaration, so one is put in front to make a whole
    // document. The dash makes xmllint read standard input, which is this temporary file.
    const int input = ChildProcess::TemporaryFileWith(std::string(kXmlDeclaration) + "\r\n" + element);
    ChildProcess lint({"xmllint", "--noout", "-"}, input);
    ::close(input);
    // A machine without xmllint fails the test rather than skipping the check.
    if (!lint.Started()) return ::testing::AssertionFailure() << "xmllint is needed (libxml2-utils)";
    if (!lint.Wait(std::chrono::seconds(30))) return ::testing::AssertionFailure() << lint.Describe();
    if (lint.ExitCode() != 0) return ::testing::AssertionFailure() << lint.Errors() << "\n" << element;
    return ::testing::AssertionSuccess();
}

TEST(MacroFileTest, StreamFormOfOneFieldAndOneAidByteByByte) {
    TTMMacro macro("M1");
    // A new macro is stamped with the current time, so a fixed text is needed to make the bytes
    // predictable.
    macro.DateTime = "15.12.2026 10:00:00";
    AddPutField(macro, 3, 10, "ABC");
    AddSendAid(macro, 1, "ENTER");

    std::vector<std::uint8_t> expected{2, 1};
    AppendText6(expected, "M1");
    AppendText6(expected, "15.12.2026 10:00:00");
    // Tag 8 is the false Autosave. The lone 1 begins the list and the last 0 ends it. Between
    // them, 2 1 is the put-field type, 2 3 the row, 2 10 the column and 6 3 the text ABC; then 2 2
    // is the send-aid type, 2 1 the cursor and 6 5 the key name. Entries carry no field names, so
    // their order is the format.
    for (int b : std::initializer_list<int>{8, 2, 2, 1, 2, 1, 2, 3, 2, 10, 6, 3, 'A', 'B', 'C', 2, 2, 2, 1, 6, 5, 'E', 'N', 'T', 'E', 'R', 0}) {
        expected.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(StreamOf(macro), expected);

    TTMMacro back;
    LoadStream(back, expected);
    EXPECT_EQ(back.Name, "M1");
    EXPECT_EQ(back.DateTime, "15.12.2026 10:00:00");
    EXPECT_FALSE(back.Autosave);
    ASSERT_EQ(back.Count(), 2);
    const auto& field = static_cast<const TOrvPutFieldAction&>(back.Items(0));
    EXPECT_EQ(field.ActionType(), TMacroActionType::PutField);
    EXPECT_EQ(field.Row, 3);
    EXPECT_EQ(field.Col, 10);
    EXPECT_EQ(field.Text, "ABC");
    const auto& aid = static_cast<const TSendAidAction&>(back.Items(1));
    EXPECT_EQ(aid.Cursor, 1);
    EXPECT_EQ(aid.AidKey, "ENTER");
}

// Both sides of each size limit are tried: up to 127 the value takes tag 2 and one byte, up to
// 32767 tag 3 and two bytes, and above that tag 4 and four bytes. The low byte comes first, so 128
// is 0x80 0x00.
TEST(MacroFileTest, NumbersTakeTheSmallestTag) {
    struct Case {
        std::int32_t value;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {127, {2, 127}},
        {128, {3, 0x80, 0x00}},
        {32767, {3, 0xFF, 0x7F}},
        {32768, {4, 0x00, 0x80, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        TTMMacro macro;
        // The empty key name makes the end of the stream a known three bytes: 6 0 for the text and
        // 0 for the list end. The cursor's bytes are what stands just before them.
        AddSendAid(macro, c.value, "");
        const auto bytes = StreamOf(macro);
        // The cursor follows the list begin and the entry's type (2 2).
        const std::vector<std::uint8_t> tail(bytes.end() - static_cast<long>(c.bytes.size()) - 3, bytes.end() - 3);
        EXPECT_EQ(tail, c.bytes) << c.value;
        TTMMacro back;
        LoadStream(back, bytes);
        EXPECT_EQ(static_cast<const TSendAidAction&>(back.Items(0)).Cursor, c.value);
    }
}

TEST(MacroFileTest, LongAndAccentedTextsTakeTheirTags) {
    struct Case {
        std::string text;
        std::uint8_t tag;
    };
    // 300 characters do not fit a single length byte and take tag 12. The accented text is UTF-8
    // and takes tag 20 although it is only five bytes long. Short ASCII stays with tag 6.
    const Case cases[] = {{std::string(300, 'x'), 12}, {"caf\xC3\xA9", 20}, {"plain", 6}};
    for (const auto& c : cases) {
        TTMMacro macro;
        AddPutField(macro, 1, 2, c.text);
        const auto bytes = StreamOf(macro);
        // Row (2 1) and column (2 2) come right before the text.
        const std::vector<std::uint8_t> marker{2, 1, 2, 1, 2, 2};
        const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        ASSERT_NE(at, bytes.end());
        // The marker is six bytes long, so the text's tag is at offset 6.
        EXPECT_EQ(*(at + 6), c.tag) << c.text.size();
        TTMMacro back;
        LoadStream(back, bytes);
        EXPECT_EQ(static_cast<const TOrvPutFieldAction&>(back.Items(0)).Text, c.text);
    }
}

// Loading is not all or nothing. The old put-field action is gone, the PF3 entry read before the
// bad type stays, and the error still reaches the caller. Code that loads into a macro in use has
// to expect this half-filled state.
TEST(MacroFileTest, AnUnknownActionTypeFailsTheLoadAndKeepsWhatCameBefore) {
    TTMMacro macro;
    AddSendAid(macro, 5, "PF3");
    auto bytes = StreamOf(macro);
    // Without this the added entry would lie behind the end of the list and would not be read as
    // an action.
    bytes.pop_back();                                    // the list end
    for (std::uint8_t b : {2, 7, 2, 9, 0}) bytes.push_back(b);  // type 7, then a stray value
    TTMMacro back;
    AddPutField(back, 1, 1, "old");
    FilerReader reader(bytes);
    try {
        back.LoadFromStream(reader);
        FAIL() << "an unknown type was read";
    } catch (const EReadError& error) {
        EXPECT_STREQ(error.what(), kInvalidPropertyValue);
    }
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(static_cast<const TSendAidAction&>(back.Items(0)).AidKey, "PF3");
}

TEST(MacroFileTest, AStreamThatEndsEarlyIsAReadError) {
    TTMMacro macro;
    AddPutField(macro, 2, 3, "abc");
    auto bytes = StreamOf(macro);
    // The stream ends in a, b, c and the list end. Cutting three bytes leaves a text that
    // announces three characters and holds one.
    bytes.resize(bytes.size() - 3);
    TTMMacro back;
    FilerReader reader(bytes);
    EXPECT_THROW(back.LoadFromStream(reader), EReadError);
}

TEST(MacroFileTest, LoadingReplacesEarlierActionsAndWaitForIsNotStreamed) {
    TTMMacro macro("new");
    macro.AddAction(0);
    // The stream has no place for WaitFor, so it comes back empty while the cursor and the key
    // survive.
    AddSendAid(macro, 81, "ENTER").WaitFor = "Main Menu";
    TTMMacro target("old");
    AddPutField(target, 1, 1, "a");
    AddPutField(target, 2, 1, "b");
    target.Autosave = true;
    LoadStream(target, StreamOf(macro));
    EXPECT_EQ(target.Name, "new");
    EXPECT_FALSE(target.Autosave);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Items(0).ActionType(), TMacroActionType::ScreenChange);
    const auto& aid = static_cast<const TSendAidAction&>(target.Items(1));
    EXPECT_EQ(aid.Cursor, 81);
    EXPECT_EQ(aid.WaitFor, "");
}

TEST(MacroFileTest, AddActionDeleteAndClear) {
    TTMMacro macro;
    // The valid types are 0 to 2. Any other number adds nothing and gives null, so a caller with
    // an unchecked type must test the result before using it.
    EXPECT_EQ(macro.AddAction(3), nullptr);
    EXPECT_EQ(macro.AddAction(-1), nullptr);
    EXPECT_EQ(macro.Count(), 0);
    for (int type : {0, 1, 2}) ASSERT_EQ(static_cast<int>(macro.AddAction(type)->ActionType()), type);
    macro.Delete(1);
    ASSERT_EQ(macro.Count(), 2);
    EXPECT_EQ(macro.Items(1).ActionType(), TMacroActionType::SendAid);
    // After the middle action is deleted the last one moves down to index 1, and index 2 is
    // already past the end.
    EXPECT_THROW(macro.Delete(2), std::out_of_range);
    macro.Clear();
    EXPECT_EQ(macro.Count(), 0);
}

// Three actions go in and two come back, because the screen-change marker is not written. WaitFor
// is not written either, although SetXml reads it when it is present.
TEST(MacroFileTest, XmlFormWritesAttributesInOrderAndLosesMarkers) {
    TTMMacro macro("Sign on");
    macro.DateTime = "stored";
    macro.Autosave = true;
    AddPutField(macro, 7, 40, "a<b&c");
    macro.AddAction(0);
    AddSendAid(macro, 81, "ENTER").WaitFor = "Main Menu";
    const std::string xml = macro.GetXml();
    // Finding the text at position 0 makes this a test of how the element starts, which also fixes
    // the order of the attributes.
    EXPECT_EQ(xml.rfind("<macro version=\"1\" autosave=\"True\" Name=\"Sign on\" datetime=\"", 0), 0u) << xml;
    EXPECT_EQ(xml.find("stored"), std::string::npos) << "datetime is the time of writing";
    EXPECT_NE(xml.find("<Action Row=\"7\" Col=\"40\" Type=\"1\">a&lt;b&amp;c</Action>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Action Cursor=\"81\" AidKey=\"ENTER\" Type=\"2\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("WaitFor"), std::string::npos);
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    EXPECT_TRUE(XmlLintAccepts(xml));

    TTMMacro back;
    AddPutField(back, 9, 9, "old");
    back.SetXml(xml);
    EXPECT_EQ(back.Name, "Sign on");
    EXPECT_TRUE(back.Autosave);
    EXPECT_FALSE(back.DateTime.empty());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(static_cast<const TOrvPutFieldAction&>(back.Items(0)).Text, "a<b&c");
    EXPECT_EQ(back.Items(1).ActionType(), TMacroActionType::SendAid);
}

TEST(MacroFileTest, XmlDefaultsMissingTypeAndWaitFor) {
    TTMMacro macro;
    // A missing type and one that is not a number both count as 0, a screen change. Type 9 is
    // unknown and its entry is dropped, where the stream form would raise an error. The Other
    // element is passed over despite its valid type. That leaves four actions out of six elements.
    macro.SetXml(R"(<macro><Action/><Action Type="x"/><Action Type="9" Row="1"/>)"
                 R"(<Other Type="1"/><Action Type="1" Row="r">t</Action>)"
                 R"(<Action Type="2" AidKey="PF3" WaitFor="Sign On"/></macro>)");
    EXPECT_EQ(macro.Name, "");
    // The constructor had set the current time, so loading XML without a datetime clears it.
    EXPECT_EQ(macro.DateTime, "");
    EXPECT_FALSE(macro.Autosave);
    ASSERT_EQ(macro.Count(), 4);
    EXPECT_EQ(macro.Items(0).ActionType(), TMacroActionType::ScreenChange);
    EXPECT_EQ(macro.Items(1).ActionType(), TMacroActionType::ScreenChange);
    const auto& field = static_cast<const TOrvPutFieldAction&>(macro.Items(2));
    // A row that is not a number and a column that is missing both become 0.
    EXPECT_EQ(field.Row, 0);
    EXPECT_EQ(field.Col, 0);
    EXPECT_EQ(field.Text, "t");
    const auto& aid = static_cast<const TSendAidAction&>(macro.Items(3));
    EXPECT_EQ(aid.Cursor, 0);
    EXPECT_EQ(aid.AidKey, "PF3");
    EXPECT_EQ(aid.WaitFor, "Sign On");
}

TEST(MacroFileTest, XmlErrorsRaise) {
    TTMMacro macro;
    // Broken XML and well-formed XML with the wrong root element raise the same exception type.
    EXPECT_THROW(macro.SetXml("<macro"), EXmlBindingError);
    EXPECT_THROW(macro.SetXml("<HotspotGroup/>"), EXmlBindingError);
}

TEST(MacroFileTest, FilesRoundTripAndAMissingFileRaises) {
    const std::string path = TestTempPath("macro", "m.orm");
    TTMMacro macro("file");
    AddPutField(macro, 6, 40, "joe");
    AddSendAid(macro, 487, "ENTER");
    macro.SaveToFile(path);
    TTMMacro back;
    back.LoadFromFile(path);
    // Comparing the two streams covers the name, the time, Autosave and both actions in one step.
    EXPECT_EQ(StreamOf(back), StreamOf(macro));
    std::remove(path.c_str());
    // The load fails before the macro is cleared, unlike a stream that turns bad halfway.
    EXPECT_THROW(back.LoadFromFile(path), EOrvException);
    EXPECT_EQ(back.Count(), 2) << "nothing is read from a missing file";
}

TEST(MacroFileTest, NewMacroDateTimeIsNowAndNotEmpty) {
    const TTMMacro macro("x");
    EXPECT_FALSE(macro.DateTime.empty());
    EXPECT_EQ(macro.State.load(), TMacroState::Stopped);
    EXPECT_EQ(macro.Index.load(), 0);
}

}  // namespace
}  // namespace orv
