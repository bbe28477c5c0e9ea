#include "platform/CompoundStorage.h"

#include "platform/AnsiText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kReadDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr std::uint32_t kWriteExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kChildRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kChildWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kChildCreate = kChildWrite | STGM_CREATE;

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

std::string Fnv1a64(const std::vector<std::uint8_t>& data) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const auto b : data) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(h));
    return text.data();
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    status = pclose(pipe);
    return output;
}

void WriteStream(CompoundStorage& storage, const std::string& name, const std::vector<std::uint8_t>& data) {
    std::unique_ptr<CompoundStream> stream;
    ASSERT_EQ(storage.CreateStream(name, kChildCreate, stream), S_OK) << name;
    std::size_t written = 0;
    ASSERT_EQ(stream->Write(data, written), S_OK);
    ASSERT_EQ(written, data.size());
}

std::vector<std::uint8_t> ReadStream(const CompoundStorage& storage, const std::string& name) {
    std::unique_ptr<CompoundStream> stream;
    EXPECT_EQ(storage.OpenStream(name, kChildRead, stream), S_OK) << name;
    if (!stream) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stream->Size()));
    std::size_t got = 0;
    EXPECT_EQ(stream->Read(data, got), S_OK);
    EXPECT_EQ(got, data.size());
    return data;
}

std::vector<std::string> Names(const CompoundStorage& storage) {
    std::vector<CompoundElement> elements;
    EXPECT_EQ(storage.EnumElements(elements), S_OK);
    std::vector<std::string> names;
    for (const auto& element : elements) names.push_back(element.name);
    return names;
}

// The dump our own reader gives, in the form of tests/support/cfbdump.py (without the
// red-black lines, which only the peer can see).
void DumpTree(const CompoundStorage& storage, const std::string& path, std::vector<std::string>& lines) {
    lines.push_back("storage " + (path.empty() ? "/" : path));
    std::vector<CompoundElement> elements;
    ASSERT_EQ(storage.EnumElements(elements), S_OK);
    std::string order = "order " + (path.empty() ? "/" : path) + ": ";
    for (std::size_t i = 0; i < elements.size(); ++i) order += (i ? "," : "") + AnsiToUtf8(elements[i].name);
    lines.push_back(order);
    for (const auto& element : elements) {
        const std::string childPath = path + "/" + AnsiToUtf8(element.name);
        if (element.type == CompoundType::Storage) {
            std::unique_ptr<CompoundStorage> child;
            ASSERT_EQ(storage.OpenStorage(element.name, kChildRead, child), S_OK);
            DumpTree(*child, childPath, lines);
        } else {
            const auto data = ReadStream(storage, element.name);
            lines.push_back("stream " + childPath + " " + std::to_string(data.size()) + " " + Fnv1a64(data));
        }
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CompoundStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cfbtest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // A file with a storage "Sub" holding streams at the mini-stream boundary, a nested
    // storage, an empty stream and a name outside ASCII.
    std::string MakeSample(const std::string& name) {
        const std::string path = PathOf(name);
        std::unique_ptr<CompoundStorage> root;
        EXPECT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive | STGM_CREATE, root), S_OK);
        WriteStream(*root, "Current", {'p', 'r', 'o', 'f'});
        std::unique_ptr<CompoundStorage> sub;
        EXPECT_EQ(root->CreateStorage("Sub", kChildCreate, sub), S_OK);
        WriteStream(*sub, "Mini4095", Pattern(4095, 1));
        WriteStream(*sub, "Big4096", Pattern(4096, 2));
        WriteStream(*sub, "Empty", {});
        std::unique_ptr<CompoundStorage> deeper;
        EXPECT_EQ(sub->CreateStorage("Pr\xFC" "fung", kChildCreate, deeper), S_OK);
        WriteStream(*deeper, "Data", Pattern(100, 3));
        deeper.reset();
        sub.reset();
        EXPECT_EQ(root->Commit(), S_OK);
        return path;
    }

    fs::path m_dir;
};

TEST_F(CompoundStorageTest, RoundTripKeepsStoragesStreamsAndBytes) {
    const std::string path = MakeSample("sample.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"Sub", "Current"}));
    std::unique_ptr<CompoundStorage> sub;
    ASSERT_EQ(root->OpenStorage("Sub", kChildRead, sub), S_OK);
    EXPECT_EQ(ReadStream(*sub, "Mini4095"), Pattern(4095, 1));
    EXPECT_EQ(ReadStream(*sub, "Big4096"), Pattern(4096, 2));
    EXPECT_TRUE(ReadStream(*sub, "Empty").empty());
    std::unique_ptr<CompoundStorage> deeper;
    ASSERT_EQ(sub->OpenStorage("Pr\xFC" "fung", kChildRead, deeper), S_OK);
    EXPECT_EQ(ReadStream(*deeper, "Data"), Pattern(100, 3));
}

TEST_F(CompoundStorageTest, PeerReaderSeesWhatWeWrote) {
    const std::string path = MakeSample("peer.stg");
    int status = 0;
    const std::string peer = RunCommand("/usr/bin/python3 " ORV_SOURCE_DIR "/tests/support/cfbdump.py '" + path + "' 2>&1", status);
    ASSERT_EQ(status, 0) << "python3-olefile must be installed: " << peer;

    std::vector<std::string> ours;
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    DumpTree(*root, "", ours);
    std::vector<std::string> theirs;
    for (const auto& line : SplitLines(peer)) {
        if (line.rfind("redblack ", 0) == 0) {
            EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
        } else {
            theirs.push_back(line);
        }
    }
    EXPECT_EQ(theirs, ours);
    EXPECT_NE(std::find(theirs.begin(), theirs.end(), "stream /Sub/Pr\xC3\xBC" "fung/Data 100 " + Fnv1a64(Pattern(100, 3))),
              theirs.end());
}

// Shorter names first, then by upper-cased characters; the peer reads the same order
// from the directory's trees.
TEST_F(CompoundStorageTest, ChildrenComeInDirectoryOrder) {
    const std::string path = PathOf("order.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive, root), S_OK);
    for (const char* name : {"alpha", "Zeta", "ab", "B", "\xE9", "AC", "a", "zz", "Zy", "Beta", "x1", "X0"}) {
        WriteStream(*root, name, {1});
    }
    const std::vector<std::string> expected = {"a", "B", "\xE9", "ab", "AC", "X0", "x1", "Zy", "zz", "Beta", "Zeta", "alpha"};
    EXPECT_EQ(Names(*root), expected);
    ASSERT_EQ(root->Commit(), S_OK);
    root.reset();

    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_EQ(Names(*root), expected);
    int status = 0;
    const auto peer = SplitLines(RunCommand("/usr/bin/python3 " ORV_SOURCE_DIR "/tests/support/cfbdump.py '" + path + "' 2>&1", status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(peer.at(1), "order /: a,B,\xC3\xA9,ab,AC,X0,x1,Zy,zz,Beta,Zeta,alpha");
    EXPECT_EQ(peer.at(2), "redblack / ok");
}

TEST_F(CompoundStorageTest, ReadsFileOfAnotherWriter) {
    const fs::path source = m_dir / "src";
    fs::create_directories(source / "Sub" / "Deeper");
    const auto small = Pattern(5, 4);
    const auto big = Pattern(5000, 5);
    std::ofstream(source / "a", std::ios::binary).write(reinterpret_cast<const char*>(small.data()), 5);
    std::ofstream(source / "Sub" / "big", std::ios::binary).write(reinterpret_cast<const char*>(big.data()), 5000);
    std::ofstream(source / "Sub" / "Deeper" / "tiny", std::ios::binary).write("x", 1);
    const std::string path = PathOf("gsf.ole");
    int status = 0;
    const std::string output = RunCommand("cd '" + m_dir.string() + "' && gsf createole gsf.ole src 2>&1", status);
    ASSERT_EQ(status, 0) << "libgsf-bin's gsf must be installed: " << output;

    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    std::unique_ptr<CompoundStorage> src;
    ASSERT_EQ(root->OpenStorage("src", kChildRead, src), S_OK);
    EXPECT_EQ(Names(*src), (std::vector<std::string>{"a", "Sub"}));
    EXPECT_EQ(ReadStream(*src, "a"), small);
    std::unique_ptr<CompoundStorage> sub;
    ASSERT_EQ(src->OpenStorage("Sub", kChildRead, sub), S_OK);
    EXPECT_EQ(ReadStream(*sub, "big"), big);
    std::unique_ptr<CompoundStorage> deeper;
    ASSERT_EQ(sub->OpenStorage("Deeper", kChildRead, deeper), S_OK);
    EXPECT_EQ(ReadStream(*deeper, "tiny"), (std::vector<std::uint8_t>{'x'}));
}

TEST_F(CompoundStorageTest, PlainTextFileIsRefusedAndKept) {
    const std::string path = PathOf("plain.txt");
    std::ofstream(path) << std::string(600, 'x');
    const auto before = FileBytes(path);
    std::unique_ptr<CompoundStorage> root;
    EXPECT_EQ(CompoundStorage::IsStorageFile(path), S_FALSE);
    EXPECT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), STG_E_INVALIDHEADER);
    EXPECT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive | STGM_CREATE, root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(HResultText(S_FALSE), "Incorrect function");
}

TEST_F(CompoundStorageTest, CorruptCompoundFileIsRefusedAndKept) {
    const std::string path = MakeSample("corrupt.stg");
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(48);  // first directory sector, far beyond the end
        file.write("\x00\x10\x00\x00", 4);
    }
    const auto before = FileBytes(path);
    std::unique_ptr<CompoundStorage> root;
    EXPECT_EQ(CompoundStorage::IsStorageFile(path), S_OK);
    EXPECT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), STG_E_DOCFILECORRUPT);
    EXPECT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive | STGM_CREATE, root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(CompoundStorageTest, MissingFilesAndFolders) {
    std::unique_ptr<CompoundStorage> root;
    EXPECT_EQ(CompoundStorage::IsStorageFile(PathOf("none.stg")), STG_E_FILENOTFOUND);
    EXPECT_EQ(CompoundStorage::OpenFile(PathOf("none.stg"), kReadDenyWrite, root), STG_E_FILENOTFOUND);
    EXPECT_EQ(CompoundStorage::OpenFile(PathOf("nodir/none.stg"), kReadDenyWrite, root), STG_E_PATHNOTFOUND);
    EXPECT_EQ(CompoundStorage::CreateFile(PathOf("nodir/new.stg"), kWriteExclusive, root), STG_E_PATHNOTFOUND);
    EXPECT_EQ(CompoundStorage::OpenFile(m_dir.string(), kReadDenyWrite, root), STG_E_ACCESSDENIED);
}

TEST_F(CompoundStorageTest, CreateMakesAnEmptyFileAtOnceAndBackslashesSeparateFolders) {
    fs::create_directory(m_dir / "sub");
    const std::string windowsStyle = m_dir.string() + "\\sub\\new.stg";
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::CreateFile(windowsStyle, kWriteExclusive, root), S_OK);
    EXPECT_EQ(CompoundStorage::IsStorageFile(PathOf("sub/new.stg")), S_OK);
    EXPECT_TRUE(Names(*root).empty());
    std::unique_ptr<CompoundStorage> again;
    EXPECT_EQ(CompoundStorage::CreateFile(PathOf("sub/new.stg"), kWriteExclusive, again), STG_E_FILEALREADYEXISTS);
}

TEST_F(CompoundStorageTest, CreateOverCompoundFileStartsEmptyButKeepsOldUntilCommit) {
    const std::string path = MakeSample("again.stg");
    const auto before = FileBytes(path);
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive | STGM_CREATE | STGM_TRANSACTED, root), S_OK);
    EXPECT_TRUE(Names(*root).empty());
    EXPECT_EQ(FileBytes(path), before);
    root.reset();
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(CompoundStorageTest, MissingChildWithAndWithoutCreate) {
    const std::string path = MakeSample("child.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, root), S_OK);
    std::unique_ptr<CompoundStorage> child;
    EXPECT_EQ(root->OpenStorage("Nope", kChildWrite, child), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStorage("Current", kChildWrite, child), STG_E_FILENOTFOUND) << "a stream is no storage";
    std::unique_ptr<CompoundStream> stream;
    EXPECT_EQ(root->OpenStream("Sub", kChildWrite, stream), STG_E_FILENOTFOUND) << "a storage is no stream";
    EXPECT_EQ(root->CreateStorage("Nope", kChildCreate, child), S_OK);
    child.reset();
    EXPECT_EQ(root->OpenStorage("NOPE", kChildWrite, child), S_OK) << "names ignore case";
    EXPECT_EQ(root->CreateStorage("nope", kChildWrite, child), STG_E_FILEALREADYEXISTS);
}

TEST_F(CompoundStorageTest, RecreatedStreamIsEmpty) {
    const std::string path = MakeSample("recreate.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, root), S_OK);
    std::unique_ptr<CompoundStream> stream;
    ASSERT_EQ(root->CreateStream("Current", kChildCreate, stream), S_OK);
    EXPECT_EQ(stream->Size(), 0u);
    stream.reset();
    ASSERT_EQ(root->Commit(), S_OK);
    root.reset();
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_TRUE(ReadStream(*root, "Current").empty());
}

TEST_F(CompoundStorageTest, ReadPastEndGivesTheBytesThatExist) {
    const std::string path = MakeSample("past.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    std::unique_ptr<CompoundStream> stream;
    ASSERT_EQ(root->OpenStream("Current", kChildRead, stream), S_OK);
    std::uint64_t position = 0;
    ASSERT_EQ(stream->Seek(2, STREAM_SEEK_SET, position), S_OK);
    std::array<std::uint8_t, 10> buffer{};
    std::size_t got = 0;
    EXPECT_EQ(stream->Read(buffer, got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[0], 'o');
    EXPECT_EQ(stream->Read(buffer, got), S_OK);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(stream->Seek(100, STREAM_SEEK_END, position), S_OK);
    EXPECT_EQ(position, 104u);
    EXPECT_EQ(stream->Read(buffer, got), S_OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(stream->Seek(-105, STREAM_SEEK_CUR, position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_CUR, position), S_OK);
    EXPECT_EQ(position, 103u);
}

TEST_F(CompoundStorageTest, WriteAfterSeekFillsTheGapWithZeros) {
    const std::string path = PathOf("gap.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive, root), S_OK);
    std::unique_ptr<CompoundStream> stream;
    ASSERT_EQ(root->CreateStream("S", kChildCreate, stream), S_OK);
    std::uint64_t position = 0;
    ASSERT_EQ(stream->Seek(3, STREAM_SEEK_SET, position), S_OK);
    const std::array<std::uint8_t, 2> bytes = {7, 8};
    std::size_t written = 0;
    ASSERT_EQ(stream->Write(bytes, written), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, position), S_OK);
    ASSERT_EQ(stream->Write(std::span(bytes).first(1), written), S_OK);
    EXPECT_EQ(ReadStream(*root, "S"), (std::vector<std::uint8_t>{7, 0, 0, 7, 8}));
}

TEST_F(CompoundStorageTest, AccessIsCheckedOnEveryLevel) {
    const std::string path = MakeSample("access.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    std::unique_ptr<CompoundStorage> child;
    std::unique_ptr<CompoundStream> stream;
    EXPECT_EQ(root->OpenStorage("Sub", kChildWrite, child), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream("New", kChildCreate, stream), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement("Sub"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement("Sub", "Other"), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream("Current", kChildRead, stream), S_OK);
    std::size_t written = 0;
    EXPECT_EQ(stream->Write(std::vector<std::uint8_t>{1}, written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(root->OpenStream("Current", STGM_READWRITE | 0x70, stream), STG_E_INVALIDFLAG);
}

TEST_F(CompoundStorageTest, NamesAreChecked) {
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::CreateFile(PathOf("names.stg"), kWriteExclusive, root), S_OK);
    std::unique_ptr<CompoundStream> stream;
    for (const std::string& name : {std::string(), std::string(32, 'n'), std::string("a/b"), std::string("a\\b"),
                                   std::string("a:b"), std::string("a!b")}) {
        EXPECT_EQ(root->CreateStream(name, kChildCreate, stream), STG_E_INVALIDNAME) << name;
    }
    EXPECT_EQ(root->CreateStream(std::string(31, 'n'), kChildCreate, stream), S_OK);
}

TEST_F(CompoundStorageTest, DeleteAndRename) {
    const std::string path = MakeSample("edit.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, root), S_OK);
    EXPECT_EQ(root->DestroyElement("Missing"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement("Missing", "X"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement("Sub", "current"), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->RenameElement("Sub", "Renamed"), S_OK);
    ASSERT_EQ(root->DestroyElement("CURRENT"), S_OK);
    ASSERT_EQ(root->Commit(), S_OK);
    root.reset();
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"Renamed"}));
    std::unique_ptr<CompoundStorage> renamed;
    ASSERT_EQ(root->OpenStorage("Renamed", kChildRead, renamed), S_OK);
    EXPECT_EQ(ReadStream(*renamed, "Mini4095"), Pattern(4095, 1));
}

TEST_F(CompoundStorageTest, DirectModeWritesOnReleaseTransactedDiscards) {
    const std::string path = MakeSample("modes.stg");
    struct Case {
        std::uint32_t extra;
        bool kept;
    };
    for (const Case c : {Case{STGM_TRANSACTED, false}, Case{0, true}}) {
        std::unique_ptr<CompoundStorage> root;
        ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive | c.extra, root), S_OK);
        ASSERT_EQ(root->RenameElement("Sub", c.kept ? "Kept" : "Dropped"), S_OK);
        root.reset();
        ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
        EXPECT_EQ(Names(*root), (std::vector<std::string>{c.kept ? "Kept" : "Sub", "Current"})) << c.extra;
    }
}

TEST_F(CompoundStorageTest, CommitReplacesTheFileWholeAndKeepsItsPermissions) {
    const std::string path = MakeSample("perm.stg");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, root), S_OK);
    WriteStream(*root, "More", {1, 2, 3});
    ASSERT_EQ(root->Commit(), S_OK);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written to a new file, renamed into place";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(m_dir)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"perm.stg"}) << "no temporary file left";
}

TEST_F(CompoundStorageTest, CommitWritesThroughASymbolicLink) {
    const std::string path = MakeSample("target.stg");
    fs::create_symlink(path, m_dir / "link.stg");
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(PathOf("link.stg"), kWriteExclusive, root), S_OK);
    ASSERT_EQ(root->DestroyElement("Sub"), S_OK);
    ASSERT_EQ(root->Commit(), S_OK);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.stg"));
    root.reset();
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_EQ(Names(*root), std::vector<std::string>{"Current"});
}

TEST_F(CompoundStorageTest, ParallelDenyWriteReadersShutOutWriters) {
    const std::string path = MakeSample("shared.stg");
    std::unique_ptr<CompoundStorage> first;
    std::unique_ptr<CompoundStorage> second;
    std::unique_ptr<CompoundStorage> writer;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, first), S_OK);
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, second), S_OK);
    EXPECT_EQ(ReadStream(*second, "Current"), (std::vector<std::uint8_t>{'p', 'r', 'o', 'f'}));
    EXPECT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, writer), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundStorage::OpenFile(path, STGM_READWRITE | STGM_SHARE_DENY_NONE, writer), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive | STGM_CREATE, writer), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundStorage::OpenFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE, writer), STG_E_SHAREVIOLATION);
    first.reset();
    second.reset();
    EXPECT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, writer), S_OK);
}

TEST_F(CompoundStorageTest, ExclusiveWriterShutsOutOthersAlsoAfterCommitAndInOtherProcesses) {
    const std::string path = MakeSample("exclusive.stg");
    std::unique_ptr<CompoundStorage> writer;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kWriteExclusive, writer), S_OK);
    WriteStream(*writer, "More", {1});
    ASSERT_EQ(writer->Commit(), S_OK);
    std::unique_ptr<CompoundStorage> reader;
    EXPECT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, reader), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundStorage::OpenFile(path, STGM_READ | STGM_SHARE_DENY_NONE, reader), STG_E_SHAREVIOLATION);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<CompoundStorage> other;
        _exit(CompoundStorage::OpenFile(path, kReadDenyWrite, other) == STG_E_SHAREVIOLATION ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is shut out too";
    writer.reset();
    EXPECT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, reader), S_OK);
}

// 7.5 MB needs more FAT sectors than the header's 109 DIFAT entries can list.
TEST_F(CompoundStorageTest, BigStreamNeedsDifatSectorsAndRoundTrips) {
    const std::string path = PathOf("big.stg");
    const auto big = Pattern(7 * 1024 * 1024 + 512 * 1024, 9);
    {
        std::unique_ptr<CompoundStorage> root;
        ASSERT_EQ(CompoundStorage::CreateFile(path, kWriteExclusive, root), S_OK);
        WriteStream(*root, "Big", big);
        WriteStream(*root, "Small", Pattern(10, 10));
        ASSERT_EQ(root->Commit(), S_OK);
    }
    const auto image = FileBytes(path);
    ASSERT_GE(image.size(), 512u);
    const std::uint32_t difatSectors = image[72] | image[73] << 8 | image[74] << 16 | image[75] << 24;
    EXPECT_GT(difatSectors, 0u);

    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, kReadDenyWrite, root), S_OK);
    EXPECT_EQ(ReadStream(*root, "Big"), big);
    EXPECT_EQ(ReadStream(*root, "Small"), Pattern(10, 10));
    int status = 0;
    const auto peer = SplitLines(RunCommand("/usr/bin/python3 " ORV_SOURCE_DIR "/tests/support/cfbdump.py '" + path + "' 2>&1", status));
    ASSERT_EQ(status, 0);
    EXPECT_NE(std::find(peer.begin(), peer.end(), "stream /Big " + std::to_string(big.size()) + " " + Fnv1a64(big)), peer.end());
}

}  // namespace
}  // namespace orv
