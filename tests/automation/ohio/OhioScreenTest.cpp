// The OHIO screen over a 3270 session that shows a screen made for these tests: searches,
// planes, writing text into fields, the fields and the OIA.
//
// The screen (positions 1-based, 80 columns):
//   1-5      "ABCDE", in the protected field that wraps round from the end of the screen
//   80       attribute, protected; "FINDME" from 81
//   161-165  field A, unprotected            (row 3, columns 1-5)
//   167-171  field B, unprotected numeric    (row 3, columns 7-11)
//   172      attribute, protected; "XX" at 173-174
//   176-185  field C, unprotected, "ZQ" in its last two cells (row 3, columns 16-25)
//   186      attribute, protected to the end of the screen
#include "automation/ohio/OrvOhioManager.h"
#include "engine/codepage/OrvTables.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Event.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/WaitBounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using test::kBoundMs;

class ScreenRecord {
public:
    ScreenRecord() {
        TranslationTable inbound{};
        LoadCodePage("CP037", m_outbound, inbound);
        m_bytes = {0xF5, 0xC2};  // erase/write, keyboard restored
    }
    ScreenRecord& At(int address) {
        // 12-bit address: six bits a byte, each through the code table.
        static constexpr std::uint8_t kCodes[64] = {
            0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
            0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
            0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
            0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F};
        m_bytes.insert(m_bytes.end(), {0x11, kCodes[(address >> 6) & 0x3F], kCodes[address & 0x3F]});  // SBA
        return *this;
    }
    ScreenRecord& Field(std::uint8_t attribute) {
        m_bytes.insert(m_bytes.end(), {0x1D, attribute});  // SF
        return *this;
    }
    ScreenRecord& Text(const std::string& text) {
        for (char c : text) m_bytes.push_back(m_outbound[static_cast<std::uint8_t>(c)]);
        return *this;
    }
    ScreenRecord& Cursor() {
        m_bytes.push_back(0x13);  // IC
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    TranslationTable m_outbound{};
    std::vector<std::uint8_t> m_bytes;
};

constexpr std::uint8_t kProtected = 0x60;
constexpr std::uint8_t kUnprotected = 0x40;
constexpr std::uint8_t kNumeric = 0x50;

std::vector<std::uint8_t> TestScreen() {
    ScreenRecord record;
    record.At(0).Text("ABCDE");
    record.At(79).Field(kProtected).Text("FINDME");
    record.At(159).Field(kUnprotected);
    record.At(165).Field(kNumeric);
    record.At(171).Field(kProtected).Text("XX");
    record.At(174).Field(kUnprotected);
    record.At(183).Text("ZQ");
    record.At(185).Field(kProtected);
    record.At(160).Cursor();
    return record.Bytes();
}

class OhioScreenTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        ASSERT_NE(0, m_host.Port());
        m_manager.setOnScreenChange([this](TOrvOhioSession&) { m_screens.Set(); });
        m_session = m_manager.OpenSessionOfType(0, "Test");
        ASSERT_NE(nullptr, m_session);
        m_session->VendorObject().SetHost("127.0.0.1");
        m_session->VendorObject().SetPort(m_host.Port());
        m_session->Connect();
        // The session hands its notifications to this thread: run them while the host waits.
        bool client = false;
        for (int i = 0; i < kBoundMs / 10 && !client; ++i) {
            client = m_host.WaitForClient(10);
            Dispatcher::ProcessPending();
        }
        ASSERT_TRUE(client);
        ASSERT_TRUE(m_host.SendRecord(TestScreen()));
        ASSERT_TRUE(AwaitScreen([this] { return Screen().Fields().FindByPosition(At(3, 16)) != nullptr; }));
        ASSERT_TRUE(Screen().WaitForUnlock(kBoundMs));
    }
    void TearDown() override {
        if (m_session) m_session->Disconnect();
        m_manager.Sessions().CloseSession("Test");
        MainThreadTest::TearDown();
    }
    TOrvOhioScreen& Screen() { return m_session->Screen(); }
    // Until the OHIO screen, refreshed by the relay, shows what shown() looks for.
    template <class Shown>
    bool AwaitScreen(Shown shown) {
        for (int i = 0; i < 20 && !shown(); ++i) {
            if (m_screens.Wait(kBoundMs) != WaitResult::Signalled) return false;
        }
        return shown();
    }
    static TOrvOhioPosition At(int row, int col) { return TOrvOhio::createOhioPosition(row, col); }
    std::string FieldText(int row, int col) {
        const auto field = Screen().Fields().FindByPosition(At(row, col));
        return field ? field->String() : "<none>";
    }

    InProcessHost m_host;
    TOrvOhioManager m_manager;
    TOrvOhioSession* m_session = nullptr;
    Event m_screens{ResetMode::Auto};
};

TEST_F(OhioScreenTest, TheScreenKnowsItsSizeAndCursor) {
    EXPECT_EQ(24, Screen().Rows());
    EXPECT_EQ(80, Screen().Columns());
    const TOrvOhioPosition& cursor = Screen().CursorObj();
    EXPECT_EQ(3, cursor.Row());
    EXPECT_EQ(1, cursor.Col());
    EXPECT_EQ(80, cursor.Width());
    EXPECT_EQ(24, cursor.Rows());

    Screen().SetCursorObj(At(3, 16));
    EXPECT_EQ(176, m_session->VendorObject().GetEditFields()->CursorPos());
    EXPECT_EQ(16, Screen().CursorObj().Col());
}

TEST_F(OhioScreenTest, FindStringSearchesItsWindowOnly) {
    struct Case {
        const char* name;
        const char* target;
        TOrvOhioPosition start;
        int length;
        int direction;
        bool ignoreCase;
        std::optional<std::pair<int, int>> found;  // row, column
    };
    const Case cases[] = {
        {"forward starts after the start position", "ABCDE", At(1, 1), 10, 0, false, std::nullopt},
        {"backward ends at the start position", "ABCDE", At(1, 5), 5, 1, false, std::pair(1, 1)},
        {"backward window too short", "ABCDE", At(1, 5), 4, 1, false, std::nullopt},
        {"a match at position 81 is row 2, column 1", "FINDME", At(1, 1), 200, 0, false, std::pair(2, 1)},
        {"window cut before the match ends", "FINDME", At(1, 1), 84, 0, false, std::nullopt},
        {"case ignored", "findMe", At(1, 1), 200, 0, true, std::pair(2, 1)},
        {"case kept", "findMe", At(1, 1), 200, 0, false, std::nullopt},
        {"window past the screen end is cut", "ABCDE", At(24, 80), 100, 0, false, std::nullopt},
        {"window before the screen start is cut", "ABC", At(1, 3), 50, 1, false, std::pair(1, 1)},
        {"no such direction", "FINDME", At(1, 1), 200, 2, false, std::nullopt},
        {"empty target", "", At(1, 1), 200, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const TOrvOhioPosition* found = Screen().FindString(c.target, c.start, c.length, c.direction, c.ignoreCase);
        ASSERT_EQ(c.found.has_value(), found != nullptr) << c.name;
        if (!found) continue;
        EXPECT_EQ(c.found->first, found->Row()) << c.name;
        EXPECT_EQ(c.found->second, found->Col()) << c.name;
        EXPECT_EQ(80, found->Width()) << c.name;
        EXPECT_EQ(24, found->Rows()) << c.name;
        EXPECT_EQ(found, &Screen().CursorObj()) << c.name;  // the cursor object itself
    }
}

TEST_F(OhioScreenTest, FindByStringGivesTheFieldOfTheMatchesFirstCharacter) {
    // "Q" is the last cell of field C.
    const auto field = Screen().Fields().FindByString("Q", At(3, 1), 100, 0, false);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(176, field->Start());
    EXPECT_EQ(Screen().Fields().FindByPosition(At(3, 16)), field);
    EXPECT_EQ(nullptr, Screen().Fields().FindByString("NOWHERE", At(1, 1), 1900, 0, false));
}

TEST_F(OhioScreenTest, FindByPositionCountsTheAttributeCellAndTheCellAfter) {
    auto& fields = Screen().Fields();
    const auto a = fields.FindByPosition(At(3, 1));
    const auto b = fields.FindByPosition(At(3, 7));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(161, a->Start());
    EXPECT_EQ(166, a->End());
    EXPECT_EQ(167, b->Start());
    EXPECT_EQ(a, fields.FindByPosition(At(3, 6)));  // the cell after A is B's attribute: A comes first
    EXPECT_EQ(b, fields.FindByPosition(At(3, 12)));
    EXPECT_TRUE(b->Numeric());
    EXPECT_FALSE(a->Protected());
}

TEST_F(OhioScreenTest, GetDataReadsThePlanes) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(Bytes({'F', 'I', 'N', 'D', 'M', 'E'}), Screen().GetData(At(2, 1), At(2, 6), 1));
    EXPECT_EQ(Bytes(), Screen().GetData(At(2, 6), At(2, 1), 1));
    EXPECT_EQ(Bytes(), Screen().GetData(At(2, 6), At(2, 1), 4));
    // From the middle of field A on: one byte a position, A's then B's.
    EXPECT_EQ(Bytes({0xC0, 0xC0, 0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}), Screen().GetData(At(3, 3), At(3, 10), 4));
    EXPECT_EQ(Bytes(), Screen().GetData(At(3, 3), At(3, 3), 16));
    EXPECT_EQ(6u, Screen().GetData(At(2, 1), At(2, 6), 8).size());
    EXPECT_EQ(5u, Screen().GetData(At(1, 1), At(1, 5), 2).size());
}

TEST_F(OhioScreenTest, SetStringFillsFieldsFromTheLocationOnSkippingProtectedOnes) {
    // One character more than field A: it goes into B.
    Screen().SetString("ABCDEF", At(3, 1));
    EXPECT_EQ("ABCDE", FieldText(3, 1));
    EXPECT_EQ("F", FieldText(3, 7));
    EXPECT_TRUE(Screen().Fields().FindByPosition(At(3, 1))->Modified());

    // B, then the protected "XX" field's piece is skipped, then C.
    Screen().SetString("1234567MN", At(3, 8));
    EXPECT_EQ("12345", FieldText(3, 7));
    EXPECT_EQ("XX", FieldText(3, 13));
    EXPECT_EQ("MN", FieldText(3, 16));

    // No editable field covers row 1: nothing is written.
    Screen().SetString("LOST", At(1, 40));
    EXPECT_EQ(std::string::npos, m_session->VendorObject().GetText(0, 0, false, false).find("LOST"));
}

TEST_F(OhioScreenTest, FieldObjectsHandedOutOutliveARefresh) {
    const auto before = Screen().Fields().FindByPosition(At(3, 16));
    ASSERT_NE(nullptr, before);
    const int count = Screen().Fields().Count();
    ASSERT_GT(count, 0);
    EXPECT_THROW(Screen().Fields().Item(count), std::out_of_range);
    EXPECT_THROW(Screen().Fields().Item(-1), std::out_of_range);

    ScreenRecord next;
    next.At(0).Field(kProtected).Text("SECOND SCREEN");
    ASSERT_TRUE(m_host.SendRecord(next.Bytes()));
    ASSERT_TRUE(AwaitScreen([&] {
        auto& fields = Screen().Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            if (fields.Item(i)->String().find("SECOND SCREEN") != std::string::npos) return true;
        }
        return false;
    }));
    EXPECT_EQ(176, before->Start());
    EXPECT_EQ("        ZQ", before->String());  // nulls read as blanks
    EXPECT_FALSE(before->Protected());
}

TEST_F(OhioScreenTest, TheFieldsShowTheSessionsScreenBeforeItsQueuedRefreshRuns) {
    ScreenRecord next;
    next.At(0).Field(kProtected).Text("SECOND SCREEN");
    ASSERT_TRUE(m_host.SendRecord(next.Bytes()));
    // This thread's queue runs only until the session shows the screen: the relay's refresh,
    // raised after that, stays queued, as when a wait returns on a screen just come.
    bool shown = false;
    for (int i = 0; i < kBoundMs / 5 && !shown; ++i) {
        shown = m_session->VendorObject().GetText(0, 0, false, false).find("SECOND SCREEN") != std::string::npos;
        if (shown) break;
        Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(shown);
    const auto field = Screen().Fields().FindByPosition(At(1, 2));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("SECOND SCREEN", field->String().substr(0, 13));
    EXPECT_EQ(m_session->VendorObject().GetHostFields()->Count(), Screen().Fields().Count());
}

TEST_F(OhioScreenTest, TheOiaTellsTheFieldUnderTheCursorAndTheOwner) {
    Screen().SetCursorObj(At(3, 8));  // field B, numeric
    TOrvOhioOIA& oia = Screen().OIA();
    EXPECT_TRUE(oia.Numeric());
    EXPECT_FALSE(oia.Alphanumeric());
    EXPECT_EQ(0, oia.InputInhibited());
    const int state = m_session->SessionState();
    EXPECT_EQ(state == 2 ? 1 : state == 1 ? 4 : 2, oia.Owner());
    EXPECT_EQ(0, oia.CommCheckCode());
    EXPECT_EQ(0, oia.MachineCheckCode());
    EXPECT_EQ(0, oia.ProgCheckCode());

    Screen().SetCursorObj(At(3, 2));  // field A
    EXPECT_FALSE(Screen().OIA().Numeric());
    EXPECT_TRUE(Screen().OIA().Alphanumeric());
}

}  // namespace
}  // namespace orv
