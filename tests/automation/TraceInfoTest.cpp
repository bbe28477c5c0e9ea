// One trace file: records stored and read back whole, a file created new and for its owner
// only, a taken name moving to the next number, a failed create tried again, and the
// release that deletes only what the server held with purging on.
#include "automation/TraceInfo.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orv {
namespace {

using test::Hex;

// The flag is shared with the TTraceInfo under test, so a test can switch purging after the object
// is made and see which value the release goes by.
std::shared_ptr<std::atomic<bool>> Purge(bool on) { return std::make_shared<std::atomic<bool>>(on); }

// The folder needs its trailing slash, as the name is joined straight onto it. Number 1 becomes
// "_01", giving "20261215_044522_01.hst".
std::unique_ptr<TTraceInfo> MakeInfo(const TestFolder& folder, const std::shared_ptr<std::atomic<bool>>& purge) {
    return std::make_unique<TTraceInfo>(folder.Path().string() + "/", "20261215_044522", 1, TraceTimeStamp{739965, 5},
                                        purge);
}

std::vector<std::uint8_t> ByteList(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST(TraceInfo, RecordsAreStoredBehindTheirLengthAndReadBackWhole) {
    TestFolder folder("traceinfo");
    auto info = MakeInfo(folder, Purge(true));
    EXPECT_FALSE(info->IsOpen());
    ASSERT_TRUE(info->AppendRecord(ByteList({0xAA, 0xBB})));
    ASSERT_TRUE(info->AppendRecord(ByteList({0x01})));
    EXPECT_EQ(folder.Path("20261215_044522_01.hst"), info->FileName());
    // Each record follows its length in four bytes, lowest first: 02 00 00 00 for two bytes, then
    // 01 00 00 00 for one.
    EXPECT_EQ("02 00 00 00 AA BB 01 00 00 00 01", Hex(ReadFileBytes(info->FileName())));

    struct stat status {};
    ASSERT_EQ(0, ::stat(info->FileName().c_str(), &status));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(0600u, status.st_mode & 0777u);

    std::uint32_t position = 0;
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(info->ReadRecord(position, out));
    // Four length bytes and two of data move the position from 0 to 6. The next record adds 4 + 1
    // and ends at 11.
    EXPECT_EQ(6u, position);
    ASSERT_TRUE(info->ReadRecord(position, out));
    // ReadRecord appends to out, so the first record's bytes are still in front. A caller who
    // wants one record has to clear it first.
    EXPECT_EQ("AA BB 01", Hex(out));
    // At the end of the file the read fails and leaves the position where it was.
    EXPECT_FALSE(info->ReadRecord(position, out));
    EXPECT_EQ(11u, position);
    EXPECT_EQ(2u, info->RecordCount());
}

TEST(TraceInfo, ATakenNameMovesToTheNextFreeNumberAndTheOtherFileStays) {
    TestFolder folder("traceinfo");
    WriteFileBytes(folder.Path("20261215_044522_01.hst"), "kept");
    WriteFileBytes(folder.Path("20261215_044522_02.hst"), "kept");
    auto info = MakeInfo(folder, Purge(true));
    ASSERT_TRUE(info->AppendRecord(ByteList({0x07})));
    // Numbers 01 and 02 are taken, so the first append settles on 03. The name may thus change
    // until the file is created.
    EXPECT_EQ("20261215_044522_03", info->TraceName());
    EXPECT_EQ("kept", ReadFileBytes(folder.Path("20261215_044522_01.hst")));
    EXPECT_EQ("01 00 00 00 07", Hex(ReadFileBytes(folder.Path("20261215_044522_03.hst"))));
}

TEST(TraceInfo, AFileThatCannotBeCreatedLosesItsRecordsUntilItCan) {
    TestFolder folder("traceinfo");
    const auto missing = folder.Path() / "later";
    TTraceInfo info(missing.string() + "/", "20261215_044522", 1, {}, Purge(true));
    // The folder does not exist yet, so the create fails. This record is dropped, not queued: the
    // file made later holds only the 02.
    EXPECT_FALSE(info.AppendRecord(ByteList({0x01})));
    EXPECT_FALSE(info.IsOpen());
    std::filesystem::create_directory(missing);
    EXPECT_TRUE(info.AppendRecord(ByteList({0x02})));
    EXPECT_EQ("01 00 00 00 02", Hex(ReadFileBytes(info.FileName())));
}

TEST(TraceInfo, ClosingTakesTheEndTime) {
    TestFolder folder("traceinfo");
    auto info = MakeInfo(folder, Purge(true));
    // A zero end time marks a file not yet closed.
    EXPECT_EQ((TraceTimeStamp{0, 0}), info->End());
    info->Close();
    EXPECT_TRUE(info->Closed());
    EXPECT_NE(0, info->End().date);
}

// The flag's value at release decides, not the one at the start: the third case starts with
// purging off and still loses its file. Without MarkListed the file stays even with purging on.
TEST(TraceInfo, AReleasedFileIsDeletedOnlyWhenTheServerHeldItAndPurgingIsOn) {
    struct Case {
        const char* name;
        bool listed;
        bool purgeAtStart;
        bool purgeAtRelease;
        bool deleted;
    };
    const Case kCases[] = {
        {"listed, purging", true, true, true, true},
        {"listed, purging turned off", true, true, false, false},
        {"listed, purging turned on later", true, false, true, true},
        {"never listed", false, true, true, false},
    };
    for (const auto& c : kCases) {
        TestFolder folder("traceinfo");
        const auto purge = Purge(c.purgeAtStart);
        auto info = MakeInfo(folder, purge);
        ASSERT_TRUE(info->AppendRecord(ByteList({0x01}))) << c.name;
        if (c.listed) info->MarkListed();
        // Taken now, because the next reset destroys the object, and that is the release being
        // tested.
        const std::string path = info->FileName();
        *purge = c.purgeAtRelease;
        info.reset();
        EXPECT_EQ(c.deleted, !std::filesystem::exists(path)) << c.name;
    }
}

}  // namespace
}  // namespace orv
