/*
 * Tests the 5250 session as a whole: environment replies, terminal types, key names and key
 * strings. A derived session overrides sending, dumping and the connection test, so bytes end up
 * in memory and no socket is needed. The negotiation tests call SubNegotiate directly, the block
 * test goes through NewData, and the key string tests feed the session's stream themselves. A key
 * that is expected to work needs the session marked as connected first.
 */
#include "engine/tn5250/Orv5250.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tn5250/Orv5250Stream.h"
#include "engine/base/OrvExceptions.h"
#include "engine/codepage/OrvTables.h"
#include "engine/telnet/TelnetCodes.h"
#include "tests/engine/tn5250/Stream5250Fixture.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

// Captures what the session sends and dumps instead of reaching a socket or a log.
class TCapture5250 final : public TOrv5250 {
public:
    using TOrv5250::TOrv5250;
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        // Reports the full size, so the caller sees a complete write and has nothing left to send.
        return static_cast<int>(bytes.size());
    }
    void Dump(int /*level*/, const std::string& title, std::span<const std::uint8_t> bytes) override {
        // Title and bytes share one string, so a test can search either; the iterator pair keeps
        // nulls in the data.
        dumps.push_back(title + ":" + std::string(bytes.begin(), bytes.end()));
    }
    bool IsConnected() const override { return connected; }

    Bytes sent;
    std::vector<std::string> dumps;
    bool connected = false;
};

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// NEW-ENVIRON (27) with SEND (01) and no names behind it, which asks for all variables.
const Bytes kSendAll{0x27, 0x01};

TEST(Orv5250Test, EnvironReplyWithoutSignOnValues) {
    auto session = TOrvComApi::Make<TCapture5250>();
    session->SetCodePage("United States [CP037/2]");
    session->SubNegotiate(kSendAll);
    // Taken from the code page table, so the expected reply follows the table instead of repeating
    // its number.
    const std::string charset = std::to_string(FindCodePage(37)->CharacterSet);
    // 00 after the option is IS. In the list, 03 starts a user variable and 01 its value, and FF
    // F0 closes the reply. No user, password or device was set, so those names must be absent.
    const Bytes expected = Cat({{0xFF, 0xFA, 0x27, 0x00, 0x00, 0x03}, Ascii("CODEPAGE"), {0x01}, Ascii("037"),
                                {0x03}, Ascii("CHARSET"), {0x01}, Ascii(charset), {0x03}, Ascii("KBDTYPE"),
                                {0x01}, Ascii("SPB"), {0xFF, 0xF0}});
    EXPECT_EQ(session->sent, expected);
}

TEST(Orv5250Test, SignOnValuesAreTrimmedUpperCasedAndPasswordIsMaskedInDump) {
    auto session = TOrvComApi::Make<TCapture5250>();
    session->SetUserId("  qsecofr ");
    session->SetPassword("demo");
    session->SetDeviceName(" dsp01 ");
    session->SubNegotiate(kSendAll);
    const std::string wire(session->sent.begin(), session->sent.end());
    EXPECT_NE(wire.find(std::string("\x00USER\x01QSECOFR", 13)), std::string::npos);
    // The literal is split because D and E are hex digits and would otherwise extend the \x01
    // escape. The size 14 is given since the text starts with a null: 1 + 8 + 1 + 4.
    EXPECT_NE(wire.find(std::string("\x00PASSWORD\x01" "DEMO", 14)), std::string::npos);
    EXPECT_NE(wire.find(std::string("\x03" "DEVNAME\x01" "DSP01", 14)), std::string::npos);
    ASSERT_EQ(session->dumps.size(), 1u);
    EXPECT_EQ(session->dumps[0].find("DEMO"), std::string::npos);
    // One asterisk for each password character, while the variable name stays readable.
    EXPECT_NE(session->dumps[0].find(std::string("PASSWORD\x01****", 13)), std::string::npos);
    EXPECT_EQ(session->dumps[0].rfind("TN STREAM SENT (ASCII): ", 0), 0u);
}

TEST(Orv5250Test, SeedIsReadAfterIbmrseedAndOnlyForSend) {
    auto session = TOrvComApi::Make<TCapture5250>();
    // Seed bytes that look like name characters are still seed bytes.
    const Bytes send = Cat({{0x27, 0x01, 0x03}, Ascii("IBMRSEED"), Ascii("AB12#_@Z"), {0x00}, Ascii("USER")});
    session->SubNegotiate(send);
    // The seed is the eight bytes after the name, kept as hex. It ends by count and not at a
    // delimiter, so 41 42 31 32 is simply "AB12".
    EXPECT_EQ(session->RandomSeed(), "41423132235F405A");
    session->SubNegotiate(Cat({{0x27, 0x01, 0x03}, Ascii("IBMRSEED"), {1, 2, 3, 4, 5, 6, 7, 8}}));
    EXPECT_EQ(session->RandomSeed(), "0102030405060708");

    const auto before = session->sent.size();
    session->SubNegotiate(Cat({{0x27, 0x00, 0x03}, Ascii("IBMRSEED"), {9, 9, 9, 9, 9, 9, 9, 9}}));
    EXPECT_EQ(session->sent.size(), before);  // IS is not answered
    EXPECT_EQ(session->RandomSeed(), "0102030405060708");
    // A short seed at the end is ignored, not read past the end.
    session->SubNegotiate(Cat({{0x27, 0x01, 0x03}, Ascii("IBMRSEED"), {1, 2}}));
    EXPECT_EQ(session->RandomSeed(), "0102030405060708");
}

TEST(Orv5250Test, TerminalTypeNamesAndModels) {
    auto session = TOrvComApi::Make<TCapture5250>();
    EXPECT_EQ(session->GetSessionType(), "TN5250");
    EXPECT_EQ(session->GetTerminalTypeName(), "IBM-3179-2");
    EXPECT_TRUE(session->NewEnvironAllowed());
    session->SetTerminalTypeName("ibm-5211-2");
    EXPECT_EQ(session->TerminalType(), TOrv5250TerminalType::tt5211m2);
    EXPECT_TRUE(session->Monochrome());
    session->SetTerminalType(TOrv5250TerminalType::tt3477mFC);
    EXPECT_EQ(session->GetTerminalTypeName(), "IBM-3477-FC");
    EXPECT_EQ(session->GetModel(), "FC");
    EXPECT_THROW(session->SetTerminalTypeName("IBM-3278-2"), EParameterError);
    // The refused name must leave the earlier type in place.
    EXPECT_EQ(session->TerminalType(), TOrv5250TerminalType::tt3477mFC);
}

TEST(Orv5250Test, AidNamesNumbersAndBytes) {
    struct Case {
        std::string name;
        std::uint8_t number;
        int aid;  // -1: no AID byte
    };
    // Case and hyphens do not matter, and PF01 equals PF1. The numbers run in blocks: PF keys are
    // their number plus 4, so PF12 is 16 and PF24 is 28, and PA keys are theirs plus 28, so PA2 is
    // 30.
    const Case cases[] = {
        {"enter", 1, 0xF1},    {"CLEAR", 2, 0xBD},   {"ATTN", 3, 0x60},     {"SYSREQ", 4, -1},
        {"PF01", 5, 0x31},     {"PF1", 5, 0x31},     {"PF12", 16, 0x3C},    {"PF13", 17, 0xB1},
        {"PF24", 28, 0xBC},    {"PA2", 30, 0x6E},    {"RESET", 32, -1},     {"page-down", 34, 0xF5},
        {"PG-UP", 33, 0xF4},   {"PAGELEFT", 35, 0xDA}, {"PGRIGHT", 36, 0xD9}, {"PRINT", 37, 0xF6},
        {"HELP", 38, 0xF3},    {"RECBACKSPACE", 39, 0xF8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(TOrv5250::AidNumber(c.name), c.number);
        const auto aid = TOrv5250::AidByte(c.number);
        EXPECT_EQ(aid ? int(*aid) : -1, c.aid);
    }
    EXPECT_EQ(TOrv5250::AidKeyName(7), "PF03");
    EXPECT_EQ(TOrv5250::AidKeyName(31), "PA3");
    // ENTERX shows that the whole name has to match and not just its beginning.
    for (const std::string bad : {"", "PF25", "PF0", "PA4", "ENTERX"}) EXPECT_FALSE(TOrv5250::AidNumber(bad)) << bad;
}

TEST(Orv5250Test, SetAidKeyRecordsTheKeyAndRefusesUnknownValues) {
    auto session = TOrvComApi::Make<TCapture5250>();
    EXPECT_THROW(session->SendAid("NOPE"), EParameterError);
    session->connected = true;
    session->SendAid("pa2");
    EXPECT_EQ(session->PendingAid(), 0x6E);
    try {
        // 40 is one above RECBACKSPACE, the highest number in the table of the test before, and
        // the message shows it in hex as $28.
        session->SetAidKey(40);
        FAIL() << "no exception";
    } catch (const EInvalidParameter& e) {
        EXPECT_STREQ(e.what(), "ERROR. Invalid AidKey value:$28");
    }
}

// The 5250 session leaves the rebuild to the Telnet session, which makes it once per block,
// however many records the block holds.
TEST(Orv5250Test, ABlockOfRecordsIsRebuiltOnceAfterItsLastRecord) {
    auto session = TOrvComApi::Make<TCapture5250>();
    session->connected = true;
    // WILL and DO for binary (00) and end of record (19), so that the block below is read as
    // records.
    session->NewData(test::FromHex("FF FB 00 FF FD 00 FF FB 19 FF FD 19"));
    Bytes block;
    for (const char* text : {"C1", "C2 FF"}) {
        // The second record contains a data byte FF, which has to be doubled. Otherwise Telnet
        // would take it for the start of a command.
        telnet::AppendEscaped(block, test::HostRecord(0x03, std::string("04 40 04 11 00 08 11 01 01 ") + text));
        block.insert(block.end(), {telnet::kIac, telnet::kEor});
    }
    // Read after the negotiation, so that only rebuilds caused by the block are counted.
    const int screens = session->ScreenCounter();
    EXPECT_TRUE(session->NewData(block));
    EXPECT_EQ(screens + 1, session->ScreenCounter());
    EXPECT_EQ("B", session->GetRowText(1, false, false).substr(0, 1));
}

// A connected session whose stream got a screen of three input fields: row 2 column 10
// (10 long, monocase, holding "OLDTEXT"), row 3 column 10 (5 long) and row 3 column 75
// (10 long, so its second piece is in row 4); the cursor is in the first.
class KeyString5250Test : public ::testing::Test {
protected:
    void SetUp() override {
        session->connected = true;
        stream = session->GetStream();
        ASSERT_NE(stream, nullptr);
        // Replaces the stream's send procedure, so complete records are captured here before any
        // Telnet escaping.
        stream->SetSendProc([this](std::span<const std::uint8_t> record) { records.push_back(test::Hex(record)); });
        stream->AddData(test::HostRecord(
            0x03, "04 40 04 11 00 08 01 07 00 00 00 00 00 00 00 "
                  "11 02 09 1D 40 20 24 00 0A D6 D3 C4 E3 C5 E7 E3 11 02 14 20 "
                  "11 03 09 1D 40 00 24 00 05 11 03 0F 20 "
                  "11 03 4A 1D 40 00 24 00 0A 11 04 05 20 13 02 0A 04 52 00 00"));
        stream->ProcessData();
        session->UpdateFields();
        // Three fields give four edit fields, because the third wraps: six cells in columns 75 to
        // 80 of row 3 and four in row 4.
        ASSERT_EQ(session->GetEditFields()->Count(), 4);
    }

    std::unique_ptr<TCapture5250> session = TOrvComApi::Make<TCapture5250>();
    TOrv5250stream* stream = nullptr;
    std::vector<std::string> records;
};

TEST_F(KeyString5250Test, TextReplacesTheWholeFieldAndMnemonicsAct) {
    struct Case {
        const char* keys;
        const char* data;  // a part of the record sent
    };
    // The tab moves between pieces, not fields. Three tabs reach the piece at row 4 column 1,
    // which is why that record has cursor 04 01 but field address 03 4B, the field's start in row
    // 3. In the first field letters become capitals, so "new" is sent as D5 C5 E6.
    const Case cases[] = {
        {"new@E", "11 02 0A D5 C5 E6"},                         // "OLDTEXT" is gone, not typed over
        {"a@@b@E", "11 02 0A C1 7C C2"},                        // "@@" types one "@"
        {"@Tz@E", "11 03 0A A9"},                               // tab; no monocase here
        {"@B@B@Bq@E", "11 03 0A 98"},                           // back from the first is the last
        {"@<@1", "31 11 02 0A D6 D3 C4 E3 C5 E7 E3"},             // "@<" marks the field modified
        {"@T@T@Txy@E", "04 01 F1 11 03 4B A7 A8"},  // tab moves the cursor; a typed piece sends its field
        {"@Ax@A@Q", "00 0A 12 A0 00 00 04 40 00 00"},              // "@Ax" is ignored, then ATTN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The fixture is set up once for the whole test, so each case writes the screen again. Its
        // clear command removes what the previous case typed and unlocks the read for a new key.
        SetUp();
        records.clear();
        session->SendKeys(c.keys);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records[0].find(c.data), std::string::npos) << records[0];
    }
}

TEST_F(KeyString5250Test, TextWithoutACursorFieldIsRefusedAndTheKeyPassEnds) {
    // Position 1 is the top left corner, outside the input fields, so there is nowhere to put the
    // text.
    session->GetEditFields()->SetCursorPos(1);
    EXPECT_THROW(session->SendKeys("abc@E"), EEntryError);
    // The @E after the refused text must not run either, or a record would have been sent.
    EXPECT_TRUE(records.empty());
    // The next key string starts afresh: the refused one left no pass behind.
    session->SendKeys("@T@E");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("F1"), std::string::npos) << records[0];
}

TEST_F(KeyString5250Test, SystemRequestSendsItsCommandTextAndFreesTheKeyboard) {
    EXPECT_TRUE(session->SystemRequest("ab"));
    ASSERT_EQ(records.size(), 1u);
    // Flag 04 marks the system request. The text follows in EBCDIC without cursor address or AID
    // and keeps its lower case: 81 82 for "ab".
    EXPECT_EQ(records[0], test::StationRecord(0x04, 0x00, 0x00, "81 82"));
    EXPECT_FALSE(session->GetIsLocked());
}

}  // namespace
}  // namespace orv
