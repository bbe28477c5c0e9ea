#include "platform/AtomicFile.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace orv {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    // Every entry of the folder, so that a left-over temporary file shows.
    std::size_t EntryCount() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {})); }

    TestFolder m_folder{"orv-atomic"};
    const fs::path& m_dir = m_folder.Path();
};

TEST_F(AtomicFileTest, CreatesAndReplacesKeepingPermissions) {
    const fs::path path = m_dir / "a.xml";
    ASSERT_EQ(WriteFileAtomically(path.string(), std::string("one\r\n\0two", 10)), 0);
    EXPECT_EQ(ReadFileBytes(path), std::string("one\r\n\0two", 10));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(WriteFileAtomically(path.string(), "three"), 0);
    EXPECT_EQ(ReadFileBytes(path), "three");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    const fs::path target = m_dir / "target.xml";
    const fs::path link = m_dir / "link.xml";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    ASSERT_EQ(WriteFileAtomically(link.string(), "new"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), "new");
}

TEST_F(AtomicFileTest, FailureLeavesTheOldContentAndNoTemporaryFile) {
    EXPECT_EQ(WriteFileAtomically((m_dir / "missing" / "a.xml").string(), "x"), ENOENT);
    const fs::path folder = m_dir / "folder";
    fs::create_directories(folder / "inner");
    EXPECT_NE(WriteFileAtomically(folder.string(), "x"), 0);
    EXPECT_TRUE(fs::is_directory(folder / "inner"));
    EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
}  // namespace orv
