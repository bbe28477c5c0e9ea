// Transfer definitions: the INDFILE element, the version-259 stream (and the older versions a
// reader meets), and the two profile stores that keep them.
#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/profiles/XmlLint.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::Bytes;

// A fixed id makes the golden text comparable, since a new component makes up an id of its own.
constexpr const char* kId = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
constexpr const char* kCodePage = "United States [CP037/2]";

// The tagged values of a short text: tag 6, length, bytes.
std::string HexText(const std::string& text) {
    // The length takes one byte, so this form serves texts of up to 255 bytes: "pc.txt" gives 06
    // 06 and its six bytes, an empty text just 06 00.
    std::string hex = "06 " + test::Hex(std::string(1, static_cast<char>(text.size())));
    if (!text.empty()) hex += " " + test::Hex(text);
    return hex;
}

// Values 1 to 16 of a stream of version, with the constructor's settings and the names below.
std::string Head(int version, bool ascii = true) {
    // The version is a two-byte number with the low byte first: 259 is 0x0103 and gives 03 03 01.
    // Among the values, 02 leads a one-byte number, so 02 50 is the record length 80, while 09 and
    // 08 are true and false and have no bytes after them.
    return std::string("03 ") + test::Hex(std::string{static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)}) +
           " " + HexText("IND$FILE") + " " + HexText("pc.txt") + " " + HexText("HOST.DATA") +
           " 02 00 " + (ascii ? "09" : "08") + " 09 08 02 00 02 01 02 50 02 00 02 00 02 00 02 00 02 00";
}
// Values 17 to 21.
std::string Middle() { return HexText(kCodePage) + " " + HexText(kCodePage) + " 02 1E 03 00 40 08"; }

Bytes FromHex(const std::string& hex) { return test::FromHex(hex); }

// The element alone is 8-bit text without a declaration: xmllint needs its encoding named.
::testing::AssertionResult XmllintAccepts(const std::string& xml) {
    return testing::XmlLintAccepts("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + xml);
}

class IndFileDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These two names are also written out in Head, so the golden streams match only as long
        // as both places agree.
        m_file.SetLocalFilename("pc.txt");
        m_file.SetHostFileName("HOST.DATA");
    }
    TOrvIndFile m_file;
    TestFolder m_folder{"indfile-definitions"};
};

TEST_F(IndFileDefinitionTest, GoldenXml) {
    // Reading an element resets the items it lacks, which is why this comes first, to fix the name
    // and id, and the settings follow. Placed later it would wipe them, the command name included.
    m_file.SetXml(std::string("<INDFILE Name=\"old\" Id=\"") + kId + "\"/>");
    m_file.SetFtCommand("IND$FILE");
    // The name holds the three characters that XML must escape and a single byte 0xE9, which goes
    // into the element unchanged.
    m_file.SetLocalFilename("C:\\data\\r&d <1> caf\xE9.txt");
    m_file.SetHostFileName("PAYROLL DATA A");
    m_file.SetDirection(ftReceive);
    m_file.SetBinary(true);
    m_file.SetCrLf(true);
    m_file.SetHostKind(hTSO);
    m_file.SetRecfm(rfVariable);
    m_file.SetLRecl(255);
    m_file.SetPrimSpace(10);
    m_file.SetBlkSize(6160);
    m_file.SetSecSpace(5);
    m_file.SetUnits(uCylinders);
    m_file.SetHostCodePage(kCodePage);
    m_file.SetPcCodePage("Latin 1");
    m_file.SetTimeOut(45);
    m_file.SetBufSize(4096);
    m_file.SetIssueClear(true);
    const std::string xml = m_file.GetXml();
    // Enumerations are stored as their ordinals, so reordering one would change the meaning of
    // saved definitions: here 1 is receive, 1 is TSO, 2 is variable and 2 is cylinders.
    EXPECT_EQ(std::string("<INDFILE Name=\"old\" Id=\"") + kId +
                  "\"><FTCommand>IND$FILE</FTCommand><LocalFileName>C:\\data\\r&amp;d &lt;1&gt; caf\xE9.txt</LocalFileName>"
                  "<HostFileName>PAYROLL DATA A</HostFileName><Direction>1</Direction><Binary>true</Binary>"
                  "<Ascii>false</Ascii><CrLf>true</CrLf><Append>false</Append><RemapCharset>false</RemapCharset>"
                  "<HostKind>1</HostKind><Recfm>2</Recfm><LRecl>255</LRecl><PrimSpace>10</PrimSpace>"
                  "<BlkSize>6160</BlkSize><SecSpace>5</SecSpace><Units>2</Units>"
                  "<HostCodePage>United States [CP037/2]</HostCodePage><PcCodePage>Latin 1</PcCodePage>"
                  "<TimeOut>45</TimeOut><BufSize>4096</BufSize><IssueClear>true</IssueClear></INDFILE>",
              xml);
    EXPECT_TRUE(XmllintAccepts(xml));

    TOrvIndFile copy;
    copy.SetXml(xml);
    // Comparing the text written again covers the whole set of items at once, the id and name
    // among them.
    EXPECT_EQ(xml, copy.GetXml());
    EXPECT_EQ("old", copy.FtName());
    EXPECT_EQ(kId, copy.Id());
}

TEST_F(IndFileDefinitionTest, AnElementWithoutIdGetsOneAndKeepsIt) {
    m_file.SetXml("<INDFILE Name=\"bare\"/>");
    const std::string id = m_file.Id();
    EXPECT_EQ(38u, id.size());
    EXPECT_EQ('{', id.front());
    // The id is made while reading, not while writing, so GetXml gives out the same one that Id()
    // returned before.
    EXPECT_NE(std::string::npos, m_file.GetXml().find("Id=\"" + id + "\""));
    TOrvIndFile other;
    other.SetXml("<INDFILE/>");
    EXPECT_NE(id, other.Id());
}

TEST_F(IndFileDefinitionTest, MissingOrUnreadableItemsReadTheirDefaults) {
    m_file.SetXml("<INDFILE><LRecl>many</LRecl><Ascii>yes please</Ascii><TimeOut>7</TimeOut></INDFILE>");
    EXPECT_EQ(16384, m_file.BufSize());
    EXPECT_EQ(80, m_file.LRecl());
    // The defaults for reading are not those of a new component: the command is empty instead of
    // IND$FILE, ASCII and CR LF are off, and the format is rfDefault instead of fixed. The buffer
    // size and record length are the same in both.
    EXPECT_EQ("", m_file.FtCommand());
    EXPECT_EQ("", m_file.LocalFilename());
    EXPECT_FALSE(m_file.Ascii());
    EXPECT_FALSE(m_file.CrLf());
    EXPECT_EQ(rfDefault, m_file.Recfm());
    EXPECT_EQ(7, m_file.TimeOut());
    EXPECT_EQ("", m_file.FtName());
    // Both flags may come from a definition.
    m_file.SetXml("<INDFILE><Ascii>true</Ascii><Binary>true</Binary></INDFILE>");
    // Reading does not apply the exclusion that SetAscii and SetBinary apply, so both flags stay
    // on.
    EXPECT_TRUE(m_file.Ascii());
    EXPECT_TRUE(m_file.Binary());
}

// A stored ordinal no value of its kind has reads as the default, so the command built from it
// holds only options the host knows.
TEST_F(IndFileDefinitionTest, OrdinalsPastTheirKindReadAsTheDefault) {
    for (const char* value : {"4", "9", "255", "-1", "100000"}) {
        SCOPED_TRACE(value);
        const std::string v = value;
        m_file.SetXml("<INDFILE><FTCommand>IND$FILE</FTCommand><HostFileName>HOST.DATA</HostFileName><Direction>" + v +
                      "</Direction><HostKind>" + v + "</HostKind><Recfm>" + v + "</Recfm><Units>" + v +
                      "</Units><PrimSpace>2</PrimSpace></INDFILE>");
        EXPECT_EQ(ftSend, m_file.Direction());
        EXPECT_EQ(hVM, m_file.HostKind());
        EXPECT_EQ(rfDefault, m_file.Recfm());
        EXPECT_EQ(uDefault, m_file.Units());
        // With the host kind back at VM the primary space of 2 has no place in the command, and
        // with the flags and format at their reading defaults no option remains.
        EXPECT_EQ("IND$FILE PUT HOST.DATA", m_file.BuildParams());
    }
    // Values past their kinds set by a caller add no option text of their own.
    m_file.SetHostKind(hTSO);
    m_file.SetRecfm(static_cast<TRecordFmt>(9));
    m_file.SetUnits(static_cast<TUnits>(9));
    m_file.SetPrimSpace(2);
    // The setters keep the values unchecked. The unknown format leaves the bare word RECFM and,
    // not being rfDefault, still lets LRECL through; the unknown unit leaves nothing after
    // SPACE(2).
    EXPECT_EQ("IND$FILE PUT HOST.DATA SPACE(2) RECFM LRECL(80)", m_file.BuildParams());
}

TEST_F(IndFileDefinitionTest, TextThatIsNoIndfileElementIsRefused) {
    // The first text is sound XML with the wrong element, the second is cut off inside its tag;
    // callers get the same exception type for both.
    EXPECT_THROW(m_file.SetXml("<Connection/>"), EXmlBindingError);
    EXPECT_THROW(m_file.SetXml("<INDFILE"), EXmlBindingError);
}

TEST_F(IndFileDefinitionTest, GoldenStreamOfVersion259) {
    // The last two values are Binary and RemapCharset, in that order, both false here.
    EXPECT_EQ(FromHex(Head(259) + " " + Middle() + " 08 08"), m_file.WriteToStream());
    m_file.SetBinary(true);
    m_file.SetRemapCharset(true);
    // SetBinary also cleared ASCII, so value 6 in the head turns to 08 while the CR LF flag after
    // it stays 09.
    EXPECT_EQ(FromHex(Head(259, false) + " " + Middle() + " 09 09"), m_file.WriteToStream());
}

TEST_F(IndFileDefinitionTest, OlderStreamsLeaveWhatTheyDoNotCarry) {
    struct Case {
        const char* name;
        // The three streams carry the same two closing values and differ in the version alone, so
        // the reader has to go by the version and not by the bytes that are left.
        std::string hex;
        bool binary;
        bool remap;
    };
    // Binary and RemapCharset are true before each read; the streams say false.
    const Case cases[] = {
        {"257: neither", Head(257) + " " + Middle() + " 08 08", true, true},
        {"258: Binary", Head(258) + " " + Middle() + " 08 08", false, true},
        {"259: both", Head(259) + " " + Middle() + " 08 08", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOrvIndFile file;
        // The element lacks Ascii, so it reads as false; finding it true afterwards shows that the
        // stream was taken in.
        file.SetXml("<INDFILE><Binary>true</Binary><RemapCharset>true</RemapCharset></INDFILE>");
        file.ReadFromStream(FromHex(c.hex));
        EXPECT_EQ(c.binary, file.Binary());
        EXPECT_EQ(c.remap, file.RemapCharset());
        EXPECT_TRUE(file.Ascii());
        EXPECT_EQ("pc.txt", file.LocalFilename());
        EXPECT_EQ(30, file.TimeOut());
    }
}

TEST_F(IndFileDefinitionTest, StreamsEndingEarly) {
    // Values 12 and 15 differ: the second copy counts.
    std::string head = Head(259);
    const std::string prim = " 02 00 02 00 02 00 02 00 02 00";  // values 12 to 16
    // The tail is cut off by its length, so prim must repeat the end of Head exactly. Value 12
    // becomes 5 and value 15 becomes 7, and the 7 is what PrimSpace must show.
    head.replace(head.size() - prim.size(), prim.size(), " 02 05 02 00 02 00 02 07 02 00");
    TOrvIndFile file;
    // 99 is neither the constructor's 30 nor a value in the stream, so it can only survive if the
    // reader leaves the timeout alone.
    file.SetTimeOut(99);
    // The stream stops after value 17, the host code page. From there on an early end is accepted
    // without an exception.
    file.ReadFromStream(FromHex(head + " " + HexText("Other page")));
    EXPECT_EQ(7, file.PrimSpace());
    EXPECT_EQ("Other page", file.HostCodePage());
    EXPECT_EQ(99, file.TimeOut()) << "values after the end stay as they were";
    // Fewer than 16 values: the read error reaches the caller.
    const Bytes full = FromHex(Head(259));
    // Value 16 is the two bytes 02 00, so cutting two bytes leaves exactly 15 whole values and the
    // read of the next one fails.
    EXPECT_THROW(file.ReadFromStream(std::span(full).first(full.size() - 2)), EReadError);
    EXPECT_THROW(file.ReadFromStream({}), EReadError);
}

TEST_F(IndFileDefinitionTest, LongAndNonAsciiNamesTakeTheirTags) {
    // 300 does not fit a one-byte length, so the text takes tag 0C and a four-byte length with the
    // low byte first: 300 is 0x012C, hence 2C 01 00 00.
    m_file.SetLocalFilename(std::string(300, 'n'));
    Bytes stream = m_file.WriteToStream();
    const std::string text(stream.begin(), stream.end());
    const auto name = text.find(std::string(300, 'n'));
    ASSERT_NE(std::string::npos, name);
    // The tag and the four length bytes stand directly before the text, which is why the check
    // starts five bytes ahead of it.
    EXPECT_EQ("0C 2C 01 00 00", test::Hex(std::span(stream).subspan(name - 5, 5)));
    TOrvIndFile copy;
    copy.ReadFromStream(stream);
    EXPECT_EQ(std::string(300, 'n'), copy.LocalFilename());

    m_file.SetLocalFilename("C:\\caf\xE9.txt");
    stream = m_file.WriteToStream();
    const std::string again(stream.begin(), stream.end());
    const auto utf8 = again.find("C:\\caf\xC3\xA9.txt");
    ASSERT_NE(std::string::npos, utf8);
    // In UTF-8 the byte E9 becomes C3 A9, so the 11 characters take 12 bytes and the length is 0C.
    // This tag has a four-byte length even for a short text.
    EXPECT_EQ("14 0C 00 00 00", test::Hex(std::span(stream).subspan(utf8 - 5, 5)));
    copy.ReadFromStream(stream);
    // Reading turns the UTF-8 back into the single byte, so callers do not see the stored form.
    EXPECT_EQ("C:\\caf\xE9.txt", copy.LocalFilename());
}

TEST_F(IndFileDefinitionTest, XmlStoreKeepsTheElementAndReplacesItById) {
    const std::string path = m_folder.Path("Transfers.xml");
    TOrvProfiles store;
    store.SetFileName(path);
    m_file.SetOrvProfiles(&store);
    m_file.SetLRecl(133);
    m_file.SaveDefinition("Nightly");
    EXPECT_EQ("Nightly", m_file.FtName());
    // A second value under the same name and id shows below which of the two saves the store kept.
    m_file.SetLRecl(132);
    m_file.SaveDefinition("Nightly");
    store.Save();
    const std::string file = ReadFileBytes(path);
    EXPECT_EQ(1u, [&] {
        std::size_t count = 0;
        // Starting one character past the last hit keeps the search moving. Closing tags do not
        // count, because they begin with a slash after the bracket.
        for (auto at = file.find("<INDFILE"); at != std::string::npos; at = file.find("<INDFILE", at + 1)) ++count;
        return count;
    }());
    EXPECT_TRUE(testing::XmlLintAcceptsFile(path));

    // A second store on the same path has to read the file, so nothing can come from the memory of
    // the first.
    TOrvProfiles reader;
    reader.SetFileName(path);
    TOrvIndFile copy;
    copy.SetOrvProfiles(&reader);
    // With a store set, assigning the name loads the definition: the record length and host file
    // below come from the file.
    copy.SetFtName("Nightly");
    EXPECT_EQ("Nightly", copy.FtName());
    EXPECT_EQ(132, copy.LRecl());
    EXPECT_EQ("HOST.DATA", copy.HostFileName());
    EXPECT_EQ(m_file.Id(), copy.Id());
    try {
        copy.LoadDefinition("Missing");
        // Without this a load that returned quietly would pass the test, since the check of the
        // message sits in the handler alone.
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Profile \"Missing\" not found!", e.what());
    }
}

// A store file that is not there is named as missing, not taken for a store without the name.
TEST_F(IndFileDefinitionTest, AMissingStoreFileIsSaidToBeMissing) {
    const std::string path = m_folder.Path("gone.xml");
    TOrvProfiles store;
    store.SetFileName(path);
    m_file.SetOrvProfiles(&store);
    try {
        m_file.LoadDefinition("Nightly");
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        // The path is part of the message, so the text is put together here instead of being
        // compared with a literal.
        EXPECT_EQ("The profile file \"" + path + "\" does not exist, so profile \"Nightly\" was not found.",
                  std::string(e.what()));
    }
}

TEST_F(IndFileDefinitionTest, CompoundFileStoreKeepsTheStream) {
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(m_folder.Path("Transfers.cfs"));
    m_file.SetOrvProfiles(&store);
    m_file.SetBinary(true);
    m_file.SetPrimSpace(12);
    m_file.SaveDefinition("Weekly");
    std::vector<std::uint8_t> stored;
    // The compound file holds the bytes of WriteToStream under the component's sub key and the
    // definition's name, where the XML store keeps the element.
    store.ReadStream(m_file.SubKey(), "Weekly", stored);
    EXPECT_EQ(m_file.WriteToStream(), stored);

    // A new component has Binary off and other names, so the values checked below must come from
    // the store.
    TOrvIndFile copy;
    copy.SetOrvProfiles(&store);
    copy.LoadDefinition("Weekly");
    EXPECT_TRUE(copy.Binary());
    EXPECT_EQ(12, copy.PrimSpace());
    EXPECT_EQ("pc.txt", copy.LocalFilename());
    EXPECT_ANY_THROW(copy.LoadDefinition("Missing"));
}

TEST_F(IndFileDefinitionTest, WithoutAStoreDefinitionsFail) {
    try {
        m_file.LoadDefinition("x");
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Property OrvProfiles is empty!", e.what());
    }
    EXPECT_THROW(m_file.SaveDefinition("x"), EOrvException);
    m_file.SetXml("<INDFILE Name=\"kept\"/>");
    // Where LoadDefinition throws, assigning a name without a store is silent, and the name read
    // from the element stays.
    m_file.SetFtName("other");
    EXPECT_EQ("kept", m_file.FtName());
}

}  // namespace
}  // namespace orv
