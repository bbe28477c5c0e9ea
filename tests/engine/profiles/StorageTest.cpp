/*
 * Tests the wrappers around compound files: a root storage opens or creates the file, storages
 * nest below it, and streams hold the bytes. Most tests build a small file with MakeProfileFile,
 * which closes it again, and then reopen it in the mode under test, walking down from the root.
 * Each child is opened through its parent, so parents are declared first and destroyed last.
 * Constructors raise on failure, while reads, writes and seeks on a stream leave a result that
 * Check turns into an exception.
 */
#include "engine/profiles/Storage.h"

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/StorageStream.h"
#include "platform/StorageMode.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

using Access = StorageAccessKind;
using Share = StorageShareKind;

// Views the characters without copying them, so the text has to outlive the span. The terminating
// zero is not counted: "Profile" gives 7 bytes.
std::span<const std::uint8_t> TextSpan(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class StorageTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.Path(name); }

    // A file holding Key\Section\Profile with stream "Data" = data, and a stream "Current"
    // beside the profile.
    std::string MakeProfileFile(std::string_view data) {
        const std::string path = Path("store.ole");
        // Exclusive access lasts until this object is destroyed. All objects here are local, so
        // the file is closed on return and a test can reopen it with its own share mode.
        TRootStorage root(path, true, false, Share::Exclusive, Access::ReadWrite);
        TStorage key("Key", true, false, Access::ReadWrite, &root);
        TStorage section("Section", true, false, Access::ReadWrite, &key);
        {
            TStorageStream current("Current", true, Access::ReadWrite, section);
            current.Write(TextSpan("Profile"));
        }
        TStorage profile("Profile", true, false, Access::ReadWrite, &section);
        TStorageStream stream("Data", true, Access::ReadWrite, profile);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(stream.Write(TextSpan(data)), data.size());
        root.Commit();
        return path;
    }

    TestFolder m_folder{"orv-storage"};
};

TEST(StorageModeWordTest, EncodesAccessShareTransactedAndCreate) {
    // STGM_READ is zero, so the first two cases really check the share bits, and the later ones
    // check that the other flags are combined with them.
    EXPECT_EQ(StorageModeWord(Access::Read, Share::Exclusive, false, false), STGM_READ | STGM_SHARE_EXCLUSIVE);
    EXPECT_EQ(StorageModeWord(Access::Read, Share::DenyWrite, false, false), STGM_READ | STGM_SHARE_DENY_WRITE);
    EXPECT_EQ(StorageModeWord(Access::Write, Share::DenyRead, false, false), STGM_WRITE | STGM_SHARE_DENY_READ);
    EXPECT_EQ(StorageModeWord(Access::ReadWrite, Share::DenyNone, true, true),
              STGM_READWRITE | STGM_SHARE_DENY_NONE | STGM_TRANSACTED | STGM_CREATE);
}

TEST_F(StorageTest, RootOpenFailuresNameTheStepAndTheSystemText) {
    const std::string text = Path("plain.txt");
    std::ofstream(text) << "just text\n";
    const std::string missing = Path("missing.ole");
    struct Case {
        const char* name;
        std::string fileName;
        bool createNew;
        const char* raised;
    };
    // The expected texts hold the exception class, the step that failed and the system's message,
    // in which the %1 placeholder stays unfilled.
    const Case cases[] = {
        {"plain text", text, false, "ECDStorageError: not a storage file: Incorrect function"},
        {"plain text with create", text, true, "ECDStorageError: root storage create failed: %1 already exists"},
        {"missing file", missing, false, "ECDStorageError: not a storage file: %1 could not be found"},
        {"no name", "", false, "ECDStorageError: no storage name given: Unspecified error"},
    };
    for (const auto& c : cases) {
        // Creating needs write access; the cases that only open use read access.
        const Access access = c.createNew ? Access::ReadWrite : Access::Read;
        EXPECT_EQ(Raised([&] { TRootStorage root(c.fileName, c.createNew, false, Share::DenyWrite, access); }),
                  c.raised)
            << c.name;
    }
    // A failed create must leave a foreign file as it was, and a failed open must not leave a new
    // file behind.
    EXPECT_EQ(ReadFileBytes(text), "just text\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(StorageTest, CreateNewMakesAMissingFileAndOpensAnExistingOne) {
    const std::string path = MakeProfileFile("abc");
    {
        // Asking to create over an existing storage file opens it with its content, so Key is
        // still there. Creating an existing stream, in contrast, empties it.
        TRootStorage root(path, true, false, Share::DenyNone, Access::ReadWrite);
        std::vector<std::string> names;
        root.GetStorageNames(names);
        EXPECT_EQ(names, std::vector<std::string>{"Key"});
    }
    const std::string fresh = Path("fresh.ole");
    { TRootStorage root(fresh, true, false, Share::DenyNone, Access::ReadWrite); }
    // The object that made the file ended with its block, so the file is free to be opened again
    // here, now read-only.
    TRootStorage reopened(fresh, false, false, Share::DenyWrite, Access::Read);
    EXPECT_EQ(reopened.Name(), fresh);
    EXPECT_EQ(reopened.Parent(), nullptr);
}

TEST_F(StorageTest, MissingChildWithAndWithoutCreate) {
    const std::string path = MakeProfileFile("abc");
    TRootStorage root(path, true, false, Share::Exclusive, Access::ReadWrite);
    EXPECT_EQ(Raised([&] { TStorage child("Nope", false, false, Access::ReadWrite, &root); }),
              "ECDStorageError: storage open failed: %1 could not be found");
    EXPECT_EQ(Raised([&] { TStorage child("", false, false, Access::ReadWrite, &root); }),
              "ECDStorageError: no storage name given: Unspecified error");
    // Key does exist, so the missing parent is the only reason for this failure.
    EXPECT_EQ(Raised([&] { TStorage child("Key", false, false, Access::ReadWrite, nullptr); }),
              "ECDStorageError: no parent storage speciified: Unspecified error");
    {
        TStorage created("Nope", true, false, Access::ReadWrite, &root);
        EXPECT_EQ(created.Parent(), &root);
        EXPECT_EQ(created.Name(), "Nope");
    }
    // Opens without create what the block above created. That first object is already closed, so
    // the two do not compete for the same storage.
    TStorage opened("Nope", false, false, Access::Read, &root);
    EXPECT_EQ(opened.Result(), S_OK);
}

TEST_F(StorageTest, StorageNamesSkipStreamsAndAppend) {
    const std::string path = MakeProfileFile("abc");
    TRootStorage root(path, true, false, Share::Exclusive, Access::ReadWrite);
    TStorage key("Key", false, false, Access::ReadWrite, &root);
    TStorage section("Section", false, false, Access::ReadWrite, &key);
    { TStorage other("Another", true, false, Access::ReadWrite, &section); }
    // The entry already present shows that names are appended and the vector is not cleared. The
    // stream Current is left out, and Another comes before Profile although it was created later.
    std::vector<std::string> names{"kept"};
    section.GetStorageNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Another", "Profile"}));

    // Profile contains just the stream Data, so it has no names to give.
    TStorage profile("Profile", false, false, Access::Read, &section);
    std::vector<std::string> none;
    profile.GetStorageNames(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(StorageTest, StreamReadsPastTheEndWithoutRaising) {
    const std::string path = MakeProfileFile("abcdef");
    TRootStorage root(path, false, false, Share::DenyWrite, Access::Read);
    TStorage key("Key", false, false, Access::Read, &root);
    TStorage section("Section", false, false, Access::Read, &key);
    TStorage profile("Profile", false, false, Access::Read, &section);
    TStorageStream stream("Data", false, Access::Read, profile);
    EXPECT_EQ(stream.Size(), 6);
    std::vector<std::uint8_t> buffer(10);
    // From position 4 of 6, two bytes remain, so a read into ten bytes returns 2 and the next
    // returns 0. Neither counts as a failure.
    EXPECT_EQ(stream.Seek(4, STREAM_SEEK_SET), 4);
    EXPECT_EQ(stream.Read(buffer), 2u);
    EXPECT_EQ(buffer[0], 'e');
    EXPECT_EQ(stream.Read(buffer), 0u);
    EXPECT_EQ(stream.Result(), S_OK);

    // Failures come back as results, never as exceptions.
    EXPECT_EQ(stream.Write(TextSpan("x")), 0u);
    EXPECT_EQ(stream.Result(), STG_E_ACCESSDENIED);
    // A failed seek returns -1 and leaves the reason in Result.
    EXPECT_EQ(stream.Seek(-1, STREAM_SEEK_SET), -1);
    EXPECT_EQ(stream.Result(), STG_E_INVALIDFUNCTION);
    // Check raises for the result of the last call and puts the caller's text in front of the
    // system's message.
    EXPECT_EQ(Raised([&] { stream.Check("stream seek"); }), "ECDStreamError: stream seek: Unable to perform requested operation");
    // Two bytes back from the end of 6 gives 4, so the stream is still usable after the failed
    // calls.
    EXPECT_EQ(stream.Seek(-2, STREAM_SEEK_END), 4);
}

TEST_F(StorageTest, StreamOpenAndCreate) {
    const std::string path = MakeProfileFile("abcdef");
    TRootStorage root(path, true, false, Share::Exclusive, Access::ReadWrite);
    TStorage key("Key", false, false, Access::ReadWrite, &root);
    TStorage section("Section", false, false, Access::ReadWrite, &key);
    EXPECT_EQ(Raised([&] { TStorageStream s("Nope", false, Access::Read, section); }),
              "ECDStreamError: stream open failed: %1 could not be found");
    // Without create an empty name is refused with the wrapper's own message. With create, as in
    // the next case, the refusal carries the system's message about the name.
    EXPECT_EQ(Raised([&] { TStorageStream s("", false, Access::Read, section); }),
              "ECDStreamError: no stream name given: Unspecified error");
    EXPECT_EQ(Raised([&] { TStorageStream s("", true, Access::ReadWrite, section); }),
              "ECDStreamError: stream create failed: The name %1 is not valid");
    {
        // The block closes this stream before the same name is created again below. Its size is
        // that of the text "Profile".
        TStorageStream current("Current", false, Access::Read, section);
        EXPECT_EQ(current.Size(), 7);
        EXPECT_EQ(&current.Storage(), &section);
    }
    // Creating a stream that exists gives an empty one.
    TStorageStream recreated("Current", true, Access::ReadWrite, section);
    EXPECT_EQ(recreated.Size(), 0);
}

TEST_F(StorageTest, CommitDeleteAndRenameReachTheFile) {
    const std::string path = MakeProfileFile("abc");
    {
        TRootStorage root(path, true, false, Share::Exclusive, Access::ReadWrite);
        TStorage key("Key", false, false, Access::ReadWrite, &root);
        TStorage section("Section", false, false, Access::ReadWrite, &key);
        // Renaming and deleting go through the parent storage, while the elements themselves are
        // not open.
        section.RenameElement("Profile", "Renamed");
        section.DeleteElement("Current");
        // The second delete fails at once, so the first took effect before the commit.
        EXPECT_EQ(Raised([&] { section.DeleteElement("Current"); }),
                  "ECDStorageError: failed to delete element: %1 could not be found");
        EXPECT_EQ(Raised([&] { section.RenameElement("Nope", "Other"); }),
                  "ECDStorageError: failed to rename element: %1 could not be found");
        root.Commit();
    }
    // Reopened from disk, so what follows is what the file holds and not what the first root
    // remembered.
    TRootStorage root(path, false, false, Share::DenyWrite, Access::Read);
    TStorage key("Key", false, false, Access::Read, &root);
    TStorage section("Section", false, false, Access::Read, &key);
    std::vector<std::string> names;
    section.GetStorageNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Renamed"});
    EXPECT_EQ(Raised([&] { TStorageStream s("Current", false, Access::Read, section); }),
              "ECDStreamError: stream open failed: %1 could not be found");
}

TEST_F(StorageTest, TransactedRootDiscardsWhatWasNotCommitted) {
    const std::string path = MakeProfileFile("abc");
    {
        // Root and child are both transacted, and the block ends without a Commit, so Extra never
        // reaches the file.
        TRootStorage root(path, true, true, Share::Exclusive, Access::ReadWrite);
        TStorage extra("Extra", true, true, Access::ReadWrite, &root);
    }
    TRootStorage root(path, false, false, Share::DenyWrite, Access::Read);
    std::vector<std::string> names;
    root.GetStorageNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Key"});
}

TEST_F(StorageTest, DenyWriteReadersShareAndShutOutAWriter) {
    const std::string path = MakeProfileFile("abc");
    TRootStorage first(path, false, false, Share::DenyWrite, Access::Read);
    TRootStorage second(path, false, false, Share::DenyWrite, Access::Read);
    // The writer itself denies nothing; it is the readers' DenyWrite that keeps it out. Both
    // readers must stay open until this line.
    EXPECT_EQ(Raised([&] { TRootStorage writer(path, true, false, Share::DenyNone, Access::ReadWrite); }),
              "ECDStorageError: root storage create failed: A share violation has occurred");
}

TEST_F(StorageTest, WriterWithCreateNewIsExclusive) {
    const std::string path = MakeProfileFile("abc");
    TRootStorage writer(path, true, false, Share::DenyNone, Access::ReadWrite);
    // The writer asked for DenyNone, yet the reader is refused, so opening with create shuts
    // others out whatever share mode is given. The message says the open failed and not that the
    // file is no storage file.
    EXPECT_EQ(Raised([&] { TRootStorage reader(path, false, false, Share::DenyNone, Access::Read); }),
              "ECDStorageError: root storage open failed: A share violation has occurred");
}

}  // namespace
}  // namespace orv
