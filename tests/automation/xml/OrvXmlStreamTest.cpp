// The XML screen document: golden OUTPUT and INPUT documents from field lists, checked by
// xmllint against the schema, and the full and modified-only loads.
#include "automation/xml/OrvXmlStream.h"

#include "engine/profiles/XmlBinding.h"
#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"
#include "tests/automation/xml/XmlDocumentCheck.h"
#include "tests/support/TestTempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orv {
namespace {

using A = TORVAttrTypes;
using test::CrLf;
using test::PassesSchema;
using test::WithoutTimestamp;

// The screen size comes as cols before rows, the reverse of the order of row and col, and is
// easily swapped. Fields for a screen other than 24 × 80 have to pass its size, as SampleScreen
// does with 132, 27.
FieldPtr Field3270(int row, int col, int len, std::string_view text, std::uint8_t attrByte, int cols = 80, int rows = 24) {
    auto field = CreateField<TOrv3270Field>(cols, rows);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    field->PutData(text);
    field->SetAttrByte(attrByte);
    return field;
}

// A 27 × 132 screen: an intensified title, a numeric input field at column 101 that was
// typed into (with a tab and trailing nulls), a named hidden input field; the cursor in the
// second field.
std::shared_ptr<THostFields> SampleScreen() {
    auto list = THostFields::Create();
    // The arguments are cursor, columns, rows. With positions counted from 1, 132 + 101 = 233 is
    // row 2, column 101, which the golden document shows as cursor_pos 233 and cursor_field
    // R2C101.
    list->SetCursorAndSize(static_cast<std::int16_t>(132 + 101), 132, 27);
    list->SetScreenNumber(7);
    // In a 3270 attribute byte 0x20 means protected and 0x08 intensified; 0xE8 has both, which the
    // document spells out as prot and intense y.
    list->Add(Field3270(1, 2, 7, "Sign on", 0xE8, 132, 27));
    // The explicit length 5 is needed because a string made from the literal alone would stop at
    // the first null. The tab is written as a blank and the trailing nulls are dropped, so the
    // document holds "1 2" with len 3. In 0xD5 the bit 0x10 means numeric and 0x01 modified.
    auto amount = Field3270(2, 101, 6, std::string("1\t2\0\0", 5), 0xD5, 132, 27);
    amount->SetEab(0xF4);
    list->Add(amount);
    // The two bits of 0x0C together hide the field. The byte is given as 0x4C but written as CC:
    // bit 0x80 is added and the other bits stay.
    auto secret = Field3270(3, 5, 8, "", 0x4C, 132, 27);
    // Without a name of its own a field is written under its position, as R1C2 is; this one shows
    // PASSWORD in place of R3C5.
    secret->SetName("PASSWORD");
    list->Add(secret);
    return list;
}

// The name attribute pads row and column to two digits, as in R01C02, and lets a longer column run
// on, as in R02C101; the name element has no padding. The text is compared character by character,
// so indentation and the order of attributes count.
constexpr char kGoldenOutput[] = R"(<ORVANE>
  <status>
    <direction>OUTPUT</direction>
    <transaction>{6B1B6A52-4C1F-4E57-8A0B-6F2C1A1D7E11}-0007</transaction>
    <cursor_pos>233</cursor_pos>
    <session>LU-LU</session>
    <state>UNLOCKED</state>
    <xmlscreen name="SIGNON" />
    <cursor_field>R2C101</cursor_field>
    <key>PF3</key>
    <timestamp>T</timestamp>
  </status>
  <screen>
    <rows>27</rows>
    <cols>132</cols>
    <type>3270</type>
    <model>2E</model>
    <fields>
      <field name="R01C02">
        <name len="4">R1C2</name>
        <attr byte="E8" eab="00" display="y" prot="y" numeric="n" intense="y" mdt="n" />
        <value maxlen="7" len="7">Sign on</value>
      </field>
      <field name="R02C101">
        <name len="6">R2C101</name>
        <attr byte="D5" eab="F4" display="y" prot="n" numeric="y" intense="n" mdt="y" />
        <value maxlen="6" len="3">1 2</value>
      </field>
      <field name="R03C05">
        <name len="8">PASSWORD</name>
        <attr byte="CC" eab="00" display="n" prot="n" numeric="n" intense="n" mdt="n" />
        <value maxlen="8" len="0" />
      </field>
    </fields>
  </screen>
</ORVANE>
)";

TEST(OrvXmlStreamTest, AnOutputDocumentOfAFieldList) {
    TOrvXmlStream stream;
    stream.SetFields(SampleScreen());
    stream.SetDirection(kOutputDirection);
    stream.SetTransactionId("{6B1B6A52-4C1F-4E57-8A0B-6F2C1A1D7E11}");
    stream.SetSession("LU-LU");
    stream.SetState("UNLOCKED");
    stream.SetTerminalType("3270");
    stream.SetModel("2E");
    stream.SetXmlScreenName("SIGNON");
    stream.SetKey("PF3");
    const std::string document = stream.GetXml();
    // The raw string has bare line feeds and the stream ends its lines with CR LF, so the expected
    // text is converted first. The time differs from run to run and is replaced by T on the
    // document's side; the schema check below gets the document with its real time.
    EXPECT_EQ(CrLf(kGoldenOutput), WithoutTimestamp(document));
    EXPECT_TRUE(PassesSchema(document));
    EXPECT_EQ(std::string::npos, document.find("<?xml"));
}

// Session, state and model are not set and come out as empty elements, but an unset key leaves its
// element out, and so does cursor_field with the cursor at 0, outside the field. Without an id the
// transaction keeps its dash: -0012.
TEST(OrvXmlStreamTest, AnInputDocumentHasEmptyStatusTextsAndNoKeyWhenNoneWasSent) {
    auto list = THostFields::Create();
    list->SetCursorAndSize(0, 80, 24);
    list->SetScreenNumber(12);
    list->Add(Field3270(5, 20, 3, "AB", 0xC5));
    TOrvXmlStream stream;
    stream.SetFields(list);
    stream.SetDirection(kInputDirection);
    // The type is written as set and not derived from the fields: the list holds a 3270 field, and
    // its byte C5 still appears under type 5250. Bit 0x01 of that byte gives mdt y.
    stream.SetTerminalType("5250");
    const std::string document = stream.GetXml();
    EXPECT_EQ(CrLf(R"(<ORVANE>
  <status>
    <direction>INPUT</direction>
    <transaction>-0012</transaction>
    <cursor_pos>0</cursor_pos>
    <session />
    <state />
    <xmlscreen name="" />
    <timestamp>T</timestamp>
  </status>
  <screen>
    <rows>24</rows>
    <cols>80</cols>
    <type>5250</type>
    <model />
    <fields>
      <field name="R05C20">
        <name len="5">R5C20</name>
        <attr byte="C5" eab="00" display="y" prot="n" numeric="n" intense="n" mdt="y" />
        <value maxlen="3" len="2">AB</value>
      </field>
    </fields>
  </screen>
</ORVANE>
)"),
              WithoutTimestamp(document));
    EXPECT_TRUE(PassesSchema(document));

    stream.SetIncludeStatus(false);
    const std::string bare = stream.GetXml();
    EXPECT_EQ(std::string::npos, bare.find("<status>"));
    EXPECT_TRUE(PassesSchema(bare));
}

TEST(OrvXmlStreamTest, TheTimestampIsTheLocalJulianDay) {
    const double day = std::stod(JulianTimestamp());
    // Any date of this century, noon 1 January 2000 being day 2451545.
    EXPECT_GT(day, 2451545.0);
    // 100 * 366 = 36600 takes each year as a leap year, so the bound lies a little past the end of
    // the century.
    EXPECT_LT(day, 2451545.0 + 100 * 366);
    // The fraction holds the time of day, so a whole number would mean it was lost.
    EXPECT_NE(std::string::npos, JulianTimestamp().find('.'));
}

// A document marked OUTPUT, read by a stream set to output, is a full load: the empty list takes
// its size, cursor, screen number and fields from it. The id has dashes of its own and is written
// as ID-WITH-DASH-0007, so reading it back depends on splitting at the last dash.
TEST(OrvXmlStreamTest, ADocumentReadsBackIntoTheSameFields) {
    TOrvXmlStream writer;
    writer.SetFields(SampleScreen());
    writer.SetDirection(kOutputDirection);
    writer.SetTerminalType("3270");
    writer.SetTransactionId("ID-WITH-DASH");
    const std::string document = writer.GetXml();

    TOrvXmlStream reader;
    reader.SetDirection(kOutputDirection);
    auto list = THostFields::Create();
    reader.SetFields(list);
    reader.LoadFromXml(document);
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ(132, list->Cols());
    EXPECT_EQ(27, list->Rows());
    EXPECT_EQ(233, list->CursorPos());
    EXPECT_EQ(7, list->ScreenNumber());
    EXPECT_EQ("ID-WITH-DASH", reader.TransactionId());
    EXPECT_EQ("3270", reader.TerminalType());
    const FieldPtr amount = list->Items(1);
    EXPECT_EQ(2, amount->Row());
    EXPECT_EQ(101, amount->Col());
    // The tab went out as a blank and comes back as one, so a round trip keeps the written text,
    // not the original characters.
    EXPECT_EQ("1 2", amount->GetData());
    EXPECT_EQ(0xD5, amount->GetAttrByte());
    EXPECT_EQ(0xF4, amount->Eab());
    EXPECT_EQ("PASSWORD", list->Items(2)->GetName());
    EXPECT_FALSE(list->Items(2)->GetVisible());
    // The type in the document picks the class of the fields, here the 3270 one.
    EXPECT_NE(nullptr, dynamic_cast<TOrv3270Field*>(amount.get()));
}

// One field element of a 24 × 80 document of the given type.
std::string OneFieldDocument(const char* type, const char* attr, const char* name = "R01C05") {
    // attr is pasted in as a whole element, so an empty string leaves it out of the document. The
    // maxlen of 5 is longer than ABC, which lets a test tell the field's length from that of its
    // text.
    return std::string("<ORVANE><status><direction>OUTPUT</direction></status><screen><rows>24</rows><cols>80</cols><type>") +
           type + "</type><fields><field name=\"" + name + "\"><name>F</name>" + attr +
           "<value maxlen=\"5\">ABC</value></field></fields></screen></ORVANE>";
}

// Flags left out mean displayed, unprotected, intensified and not modified, so an empty attr gives
// 0xC0 + 0x08 = 0xC8, and intense n gives 0x04 in place of 0x08. A byte that is not hexadecimal
// does not fail the load; the flags then build it. In "display Y" that is 0xC0 + 0x20 + 0x04 +
// 0x01 = 0xE5, and in "hidden numeric" 0xC0 + 0x10 + 0x0C = 0xDC.
TEST(OrvXmlStreamTest, FullLoadsOfFieldAttributes) {
    struct Case {
        const char* name;
        const char* type;
        const char* attr;
        bool is3270;
        // Compared for 3270 fields alone; the 0x00 in the 5250 rows is a filler.
        std::uint8_t attrByte;
        TORVFieldAttribute has;
        TORVFieldAttribute hasNot;
    };
    const Case kCases[] = {
        {"attr without attributes", "3270", "<attr/>", true, 0xC8,
         {A::attDisplay, A::attUnProtected, A::attHigh, A::attNonModified}, {A::attProtected, A::attModified}},
        {"no attr element", "3270", "", true, 0xC8, {A::attDisplay, A::attUnProtected, A::attHigh}, {A::attModified}},
        {"a byte of ZZ", "3270", R"(<attr byte="ZZ" eab="ZZ" display="y" prot="n" intense="n" mdt="n"/>)", true, 0xC4,
         {A::attUnProtected, A::attNormal}, {A::attHigh}},
        {"display Y", "3270", R"(<attr display="Y" prot="Y" intense="N" mdt="Y"/>)", true, 0xE5,
         {A::attDisplay, A::attProtected, A::attModified}, {A::attNonDisplay}},
        {"hidden numeric", "3270", R"(<attr display="n" numeric="y" prot="n" intense="n" mdt="n"/>)", true, 0xDC,
         {A::attNonDisplay, A::attNumeric}, {A::attDisplay}},
        {"5250 by type", "5250", "<attr/>", false, 0x00, {A::attDisplay, A::attUnProtected}, {}},
        {"any other type is 5250", "MYHOST", "<attr/>", false, 0x00, {A::attDisplay}, {}},
    };
    for (const Case& c : kCases) {
        TOrvXmlStream stream;
        stream.SetDirection(kOutputDirection);
        auto list = THostFields::Create();
        stream.SetFields(list);
        stream.LoadFromXml(OneFieldDocument(c.type, c.attr));
        ASSERT_EQ(1, list->Count()) << c.name;
        const FieldPtr field = list->Items(0);
        EXPECT_EQ(c.is3270, dynamic_cast<TOrv3270Field*>(field.get()) != nullptr) << c.name;
        EXPECT_EQ(!c.is3270, dynamic_cast<TOrv5250Field*>(field.get()) != nullptr) << c.name;
        if (c.is3270) {
            EXPECT_EQ(c.attrByte, field->GetAttrByte()) << c.name;
        }
        // The product is the intersection of the sets, so the field must have the attributes
        // listed in has but may have others; what it must lack is listed in hasNot.
        EXPECT_EQ(c.has, field->Attr() * c.has) << c.name;
        EXPECT_TRUE((field->Attr() * c.hasNot).Empty()) << c.name;
        EXPECT_EQ("ABC", field->GetData()) << c.name;
        // The length comes from maxlen, not from the three characters of the value.
        EXPECT_EQ(5, field->Len()) << c.name;
        // The type is kept as the document spells it, even MYHOST, which was loaded as 5250.
        EXPECT_EQ(c.type, stream.TerminalType()) << c.name;
    }
}

// A full load empties the list and then adds the fields one by one, and a failure does not undo
// that. fieldsKept therefore counts the good fields ahead of the bad one: two in "missing maxlen",
// where both have the name R01C02 and both are added, and none where the size is at fault. A
// caller that needs the old screen after a failure has to load into another list.
TEST(OrvXmlStreamTest, ABadDocumentFailsAFullLoadKeepingTheFieldsBefore) {
    struct Case {
        const char* name;
        std::string document;
        int fieldsKept;
    };
    const std::string head = "<ORVANE><status><direction>OUTPUT</direction></status><screen>";
    const std::string good = R"(<field name="R01C02"><value maxlen="3">A</value></field>)";
    const Case kCases[] = {
        {"bad name", head + "<rows>24</rows><cols>80</cols><fields>" + good +
                         R"(<field name="X1C2"><value maxlen="3"/></field></fields></screen></ORVANE>)", 1},
        {"name without column", head + "<rows>24</rows><cols>80</cols><fields>" + good +
                                    R"(<field name="R01C"><value maxlen="3"/></field></fields></screen></ORVANE>)", 1},
        {"missing maxlen", head + "<rows>24</rows><cols>80</cols><fields>" + good + good +
                               R"(<field name="R03C01"><value/></field></fields></screen></ORVANE>)", 2},
        {"missing rows", head + "<cols>80</cols><fields>" + good + "</fields></screen></ORVANE>", 0},
        {"columns past a byte", head + "<rows>24</rows><cols>256</cols><fields/></screen></ORVANE>", 0},
    };
    for (const Case& c : kCases) {
        TOrvXmlStream stream;
        stream.SetDirection(kOutputDirection);
        auto list = THostFields::Create();
        // A field from before the load. The expected counts leave it out, so the list is emptied
        // even when the size is what fails.
        list->Add(Field3270(9, 9, 1, "old", 0xC0));
        stream.SetFields(list);
        EXPECT_THROW(stream.LoadFromXml(c.document), EXmlConversionError) << c.name;
        EXPECT_EQ(c.fieldsKept, list->Count()) << c.name;
    }
    TOrvXmlStream stream;
    stream.SetFields(THostFields::Create());
    // Text that does not parse, or has another root element, raises EXmlBindingError; the parsed
    // documents above, with an unusable name or number, raise EXmlConversionError.
    EXPECT_THROW(stream.LoadFromXml("<ORVANE><screen>"), EXmlBindingError);
    EXPECT_THROW(stream.LoadFromXml("<OTHER/>"), EXmlBindingError);
}

// The list a modified-only load applies to: three input fields with old texts.
std::shared_ptr<THostFields> InputScreen() {
    auto list = THostFields::Create();
    list->SetCursorAndSize(1, 80, 24);
    list->Add(Field3270(1, 10, 5, "one", 0xC0));
    list->Add(Field3270(2, 10, 5, "two", 0xC0));
    list->Add(Field3270(3, 10, 5, "three", 0xC0));
    // Clears the modified marks, so that a mark found after a load must come from the document.
    for (const FieldPtr& field : list->Snapshot()) field->SetModified(false);
    return list;
}

// An INPUT document read by a stream set to output changes the existing fields instead of building
// new ones. It needs no rows, cols or maxlen, and mdt counts in either case. R9C9 names no field
// of the list and "bad" is no position; both are skipped without an error, where a full load
// throws for a bad name.
TEST(OrvXmlStreamTest, AModifiedOnlyLoadChangesOnlyTheFieldsMarkedModified) {
    TOrvXmlStream stream;
    stream.SetDirection(kOutputDirection);
    const auto list = InputScreen();
    stream.SetFields(list);
    stream.LoadFromXml(R"(<ORVANE><status><direction>INPUT</direction><transaction>-0042</transaction>
        <cursor_pos>90</cursor_pos><key>ENTER</key><session/><state/></status><screen><fields>
        <field name="R01C10"><attr mdt="y"/><value>NEW1</value></field>
        <field name="R02C10"><attr mdt="n"/><value>NEW2</value></field>
        <field name="R9C9"><attr mdt="y"/><value>nowhere</value></field>
        <field name="bad"><attr mdt="Y"/><value>skipped</value></field>
        <field name="R03C10"><attr mdt="Y"/><value>NEW3</value></field>
        </fields></screen></ORVANE>)");
    EXPECT_EQ("INPUT", stream.LastDirection());
    EXPECT_EQ("ENTER", stream.Key());
    // 90 is 80 + 10, row 2, column 10, and replaces the 1 that InputScreen set.
    EXPECT_EQ(90, list->CursorPos());
    EXPECT_EQ(42, list->ScreenNumber());
    // The dash of -0042 comes first, so the id is empty and 42 becomes the screen number.
    EXPECT_EQ("", stream.TransactionId());
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ("NEW1", list->Items(0)->GetData());
    EXPECT_TRUE(list->Items(0)->GetModified());
    EXPECT_EQ("two", list->Items(1)->GetData());
    EXPECT_FALSE(list->Items(1)->GetModified());
    EXPECT_EQ("NEW3", list->Items(2)->GetData());
}

// A value of blanks must not be taken for an empty one or trimmed as layout, or a field the user
// blanked would keep its old text. Unlike trailing nulls, the blanks are also written out again.
TEST(OrvXmlStreamTest, AValueOfBlanksIsLoadedAsBlanksAndSurvivesARoundTrip) {
    TOrvXmlStream stream;
    stream.SetDirection(kOutputDirection);
    const auto list = InputScreen();
    stream.SetFields(list);
    stream.LoadFromXml(R"(<ORVANE><screen><rows>1</rows><cols>1</cols><fields>
        <field name="R01C10"><attr mdt="y"/><value len="3">   </value></field></fields></screen></ORVANE>)");
    EXPECT_EQ("   ", list->Items(0)->GetData()) << "a field the user blanked";

    const std::string written = stream.GetXml();
    EXPECT_NE(std::string::npos, written.find(">   </value>"));
    TOrvXmlStream again;
    again.SetDirection(kOutputDirection);
    // Field 0 of the copy starts as "one", so the blanks found at the end must come from the
    // document. That document is marked OUTPUT and is thus loaded in full.
    const auto copy = InputScreen();
    again.SetFields(copy);
    again.LoadFromXml(written);
    EXPECT_EQ("   ", copy->Items(0)->GetData());
}

// With no status the load is modified-only, and the 1 × 1 size in the document is ignored: the
// list stays 80 columns wide with its three fields. The key set before is kept, while the last
// direction reads as empty.
TEST(OrvXmlStreamTest, ADocumentWithoutStatusLoadsModifiedOnlyAndKeepsTheStatusTexts) {
    TOrvXmlStream stream;
    stream.SetDirection(kOutputDirection);
    stream.SetKey("PF3");
    const auto list = InputScreen();
    stream.SetFields(list);
    stream.LoadFromXml(R"(<ORVANE><screen><rows>1</rows><cols>1</cols><fields>
        <field name="R02C10"><attr mdt="y"/><value>X</value></field></fields></screen></ORVANE>)");
    EXPECT_EQ("", stream.LastDirection());
    EXPECT_EQ("PF3", stream.Key());
    EXPECT_EQ(3, list->Count());
    EXPECT_EQ(80, list->Cols());
    EXPECT_EQ("X", list->Items(1)->GetData());
}

// The text after the last dash is the screen number, or 0 if it is not a number, as in ID-x1. A
// text without a dash is an id as a whole, with number 0. These documents have no direction and an
// empty screen, which a modified-only load accepts though a full one would miss the rows.
TEST(OrvXmlStreamTest, TransactionsSplitAtTheLastDash) {
    struct Case {
        const char* text;
        const char* id;
        int number;
    };
    const Case kCases[] = {{"{A-B}-0003", "{A-B}", 3}, {"-0012", "", 12}, {"ID-x1", "ID", 0}, {"NODASH", "NODASH", 0}, {"", "", 0}};
    for (const Case& c : kCases) {
        TOrvXmlStream stream;
        stream.SetDirection(kOutputDirection);
        const auto list = InputScreen();
        // Starting from 99 shows that the cases expecting 0 really set it instead of leaving the
        // number alone.
        list->SetScreenNumber(99);
        stream.SetFields(list);
        stream.LoadFromXml(std::string("<ORVANE><status><transaction>") + c.text + "</transaction></status><screen/></ORVANE>");
        EXPECT_EQ(c.text, stream.Transaction()) << c.text;
        EXPECT_EQ(c.id, stream.TransactionId()) << c.text;
        EXPECT_EQ(c.number, list->ScreenNumber()) << c.text;
    }
}

TEST(OrvXmlStreamTest, SaveToFileWritesTheDocument) {
    TOrvXmlStream stream;
    stream.SetFields(SampleScreen());
    stream.SetDirection(kOutputDirection);
    const std::string path = TestTempPath("xml", "screen.xml");
    stream.SaveToFile(path);
    const std::string written = ReadDocumentFile(path);
    // The second document is made later than the file, so both lose their timestamps before they
    // are compared.
    EXPECT_EQ(WithoutTimestamp(stream.GetXml()), WithoutTimestamp(written));
    EXPECT_TRUE(PassesSchema(written));
    std::filesystem::remove(path);
    // SaveToFile does not create a missing folder; it throws, so the caller learns that nothing
    // was written.
    EXPECT_THROW(stream.SaveToFile("/nonexistent-folder/screen.xml"), std::runtime_error);
}

}  // namespace
}  // namespace orv
