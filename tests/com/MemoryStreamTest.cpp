// The memory IStream: reads and writes across the end, seeks from every origin, sizes,
// clones with their own position, refused pointers and origins, and a stream that outlives
// everyone else who held its bytes. The C++ stream over the same bytes shares them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/MemoryStream.h"
#include "tests/com/ComTestBase.h"

namespace orv::com {
namespace memory_stream_test {

using Bytes = std::vector<std::uint8_t>;

// One byte for each character, with no terminating zero.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The tests hold the buffer as well as the stream over it, so they can check the bytes directly,
// without relying on the stream's own reading.
class MemoryStreamTest : public ComTest {
protected:
    // The stream's bytes from its start, read through the stream itself.
    static Bytes ReadAll(IStream& stream) {
        std::uint64_t at = 0;
        EXPECT_EQ(stream.Seek(0, STREAM_SEEK_SET, &at), S_OK);
        // Reads at most 4096 bytes in one call, enough for the short contents here; longer
        // contents would be cut. The position is left behind the last byte read, so tests that
        // care about it must seek again.
        Bytes all(4096);
        std::uint32_t read = 0;
        EXPECT_EQ(stream.Read(all.data(), static_cast<std::uint32_t>(all.size()), &read), S_OK);
        all.resize(read);
        return all;
    }
    static std::uint64_t Position(IStream& stream) {
        std::uint64_t at = 0;
        // Moving by 0 from the current place reports the position without changing it.
        EXPECT_EQ(stream.Seek(0, STREAM_SEEK_CUR, &at), S_OK);
        return at;
    }

    std::shared_ptr<MemoryBuffer> m_buffer = std::make_shared<MemoryBuffer>();
};

TEST_F(MemoryStreamTest, ReadsAndWritesAcrossTheEnd) {
    m_buffer->Assign(Of("abcdef"));
    ComPtr<IStream> stream = NewMemoryStream(m_buffer);
    std::array<std::uint8_t, 8> into{};
    std::uint32_t count = 99;

    // From 4 in six bytes only "ef" is left, so a read of 8 delivers 2.
    ASSERT_EQ(stream->Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(into.data(), 8, &count), S_OK) << "a short read is no error";
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Bytes(into.begin(), into.begin() + 2), Of("ef"));
    ASSERT_EQ(stream->Read(into.data(), 8, &count), S_OK);
    EXPECT_EQ(count, 0u) << "at the end";

    // 6 - 2 puts the position at 4. Three bytes then replace "ef" and add one more, so the size
    // grows from 6 to 7.
    ASSERT_EQ(stream->Seek(-2, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(stream->Write("XYZ", 3, &count), S_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(m_buffer->Bytes(), Of("abcdXYZ")) << "the write overwrites and grows";

    // 7 + 2 gives position 9. The write there fills 7 and 8 with zeros and leaves ten bytes.
    ASSERT_EQ(stream->Seek(2, STREAM_SEEK_END, nullptr), S_OK) << "past the end is allowed";
    ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);
    EXPECT_EQ(m_buffer->Bytes(), (Bytes{'a', 'b', 'c', 'd', 'X', 'Y', 'Z', 0, 0, '!'})) << "the gap reads as zeros";
}

TEST_F(MemoryStreamTest, SeeksFromEachOriginAndRefusesBeforeTheStart) {
    m_buffer->Assign(Of("0123456789"));
    ComPtr<IStream> stream = NewMemoryStream(m_buffer);
    struct Case {
        std::int64_t move;
        std::uint32_t origin;
        HRESULT result;
        std::uint64_t position;  // after the seek; the one before when refused
    };
    // The rows run in order on one stream, each starting where the one before ended: 3, then 3 + 2
    // = 5, then 5 - 5 = 0. From the end of ten bytes, -4 gives 6 and -11 would give -1, which is
    // refused. INT64_MIN checks the extreme move, and 3 is no known origin. Inserting or moving a
    // row changes the positions expected after it.
    const Case cases[] = {
        {3, STREAM_SEEK_SET, S_OK, 3},
        {2, STREAM_SEEK_CUR, S_OK, 5},
        {-5, STREAM_SEEK_CUR, S_OK, 0},
        {-1, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 0},
        {-4, STREAM_SEEK_END, S_OK, 6},
        {-11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 6},
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 6},
        {INT64_MIN, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 6},
        {0, 3, STG_E_INVALIDFUNCTION, 6},
        {25, STREAM_SEEK_SET, S_OK, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move) + " from " + std::to_string(c.origin));
        std::uint64_t reported = 777;
        EXPECT_EQ(stream->Seek(c.move, c.origin, &reported), c.result);
        // The reported position is checked only after success; for a refused seek the test asks
        // the stream again below, to show that it did not move.
        if (c.result == S_OK) {
            EXPECT_EQ(reported, c.position);
        }
        EXPECT_EQ(Position(*stream), c.position);
    }
}

TEST_F(MemoryStreamTest, SetSizeShrinksAndGrowsAndStatGivesTheSize) {
    m_buffer->Assign(Of("abcdef"));
    ComPtr<IStream> stream = NewMemoryStream(m_buffer);
    STATSTG stat;

    ASSERT_EQ(stream->SetSize(3), S_OK);
    EXPECT_EQ(ReadAll(*stream), Of("abc"));
    // Growing again after the cut must give zeros, not the "de" that stood there before.
    ASSERT_EQ(stream->SetSize(5), S_OK);
    EXPECT_EQ(ReadAll(*stream), (Bytes{'a', 'b', 'c', 0, 0}));
    // STATFLAG_NONAME asks for no name, so pwcsName stays null and there is nothing to free.
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 5u);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.pwcsName, nullptr);
    // One byte above the limit is the smallest size that must be refused.
    EXPECT_EQ(stream->SetSize(MemoryBuffer::kMaxSize + 1), STG_E_MEDIUMFULL);
    EXPECT_EQ(m_buffer->Size(), 5u) << "a refused size changes nothing";
}

TEST_F(MemoryStreamTest, ACloneKeepsItsOwnPositionOverTheSameBytes) {
    m_buffer->Assign(Of("abcdef"));
    ComPtr<IStream> stream = NewMemoryStream(m_buffer);
    ASSERT_EQ(stream->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.Out()), S_OK);
    EXPECT_EQ(Position(*clone), 2u) << "the clone starts where its original was";

    std::uint8_t byte = 0;
    ASSERT_EQ(clone->Read(&byte, 1, nullptr), S_OK);
    EXPECT_EQ(byte, 'c');
    EXPECT_EQ(Position(*stream), 2u) << "reading the clone leaves the original alone";
    ASSERT_EQ(stream->Write("Q", 1, nullptr), S_OK);
    // The clone read one byte and stands at 3, so it steps back to 2, where the original has just
    // put "Q" over "c".
    ASSERT_EQ(clone->Seek(-1, STREAM_SEEK_CUR, nullptr), S_OK);
    ASSERT_EQ(clone->Read(&byte, 1, nullptr), S_OK);
    EXPECT_EQ(byte, 'Q') << "one set of bytes";
}

TEST_F(MemoryStreamTest, BadPointersCountsAndFlagsAreRefused) {
    m_buffer->Assign(Of("abc"));
    ComPtr<IStream> stream = NewMemoryStream(m_buffer);
    std::uint32_t count = 5;
    EXPECT_EQ(stream->Read(nullptr, 1, &count), STG_E_INVALIDPOINTER);
    // count started at 5, so the 0 shows that a refused read still reports that nothing was
    // transferred.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream->Write(nullptr, 1, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream->Read(nullptr, 0, nullptr), S_OK) << "nothing asked, nothing touched";
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, 7), E_INVALIDARG);
    EXPECT_EQ(stream->Clone(nullptr), STG_E_INVALIDPOINTER);
    // The position may stand at the limit itself; it is the next byte written there that would
    // pass it.
    ASSERT_EQ(stream->Seek(MemoryBuffer::kMaxSize, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream->Write("x", 1, &count), STG_E_MEDIUMFULL) << "past the largest buffer";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m_buffer->Bytes(), Of("abc"));

    // These operations of IStream are not supported and say so with a code, instead of reporting a
    // success that did nothing.
    EXPECT_EQ(stream->CopyTo(stream.Get(), 1, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(0), E_NOTIMPL);
    EXPECT_EQ(stream->Revert(), E_NOTIMPL);
    EXPECT_EQ(stream->LockRegion(0, 1, 0), E_NOTIMPL);
    EXPECT_EQ(stream->UnlockRegion(0, 1, 0), E_NOTIMPL);
    EXPECT_TRUE(stream.As<ISequentialStream>()) << "the base interface answers";
}

TEST_F(MemoryStreamTest, AStreamOutlivesEveryoneElseWhoHeldItsBytes) {
    ComPtr<IStream> stream;
    {
        // The local pointer and the C++ stream both end with this block, so from then on the COM
        // stream alone keeps the buffer alive.
        auto buffer = std::make_shared<MemoryBuffer>();
        MemoryBufferStream cxx(buffer);
        cxx << "kept";
        stream = NewMemoryStream(buffer);
    }
    EXPECT_EQ(ReadAll(*stream), Of("kept"));
    ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);
    EXPECT_EQ(ReadAll(*stream), Of("kept!"));
}

TEST_F(MemoryStreamTest, TheCxxStreamHasOnePositionForReadingAndWriting) {
    MemoryBufferStream cxx(m_buffer);
    cxx.write("hello world", 11);
    cxx.seekg(0, std::ios::end);
    EXPECT_EQ(cxx.tellg(), 11);
    cxx.seekg(6);
    // Only the reading position was set to 6, yet "W" replaces the "w" there, because both
    // directions share one position.
    cxx.write("W", 1);
    EXPECT_EQ(m_buffer->Bytes(), Of("hello World")) << "seekg moved the writing position too";
    cxx.seekp(0);
    char into[32] = {};
    // Asks for 32 bytes where 11 exist, so the stream delivers 11 and enters its failed state;
    // gcount gives the real number.
    cxx.read(into, sizeof into);
    EXPECT_EQ(cxx.gcount(), 11);
    EXPECT_EQ(std::string(into, 11), "hello World");
    // Without this, the failure left by the short read would still be set and the last check would
    // pass whatever the seek did.
    cxx.clear();
    cxx.seekg(-1, std::ios::beg);
    EXPECT_TRUE(cxx.fail()) << "before the start";
}

}  // namespace memory_stream_test
}  // namespace orv::com
