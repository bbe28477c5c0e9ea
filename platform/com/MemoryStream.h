#pragma once
// Streams over one block of memory: the bytes (MemoryBuffer), shared by everyone who holds
// them, an IStream over them with a position of its own, and a std::iostream over them for
// code that reads and writes C++ streams. The buffer lives while anyone holds it, so a stream
// kept after its maker went still reads and writes the same bytes.
//
// Every count, offset and pointer is checked before use: a bad one gets STG_E_INVALIDPOINTER,
// STG_E_INVALIDFUNCTION, E_INVALIDARG or STG_E_MEDIUMFULL (past kMaxSize), never a crash.
// CopyTo, Commit, Revert and the region locks answer E_NOTIMPL.
//
// Threads: any. Each call on the buffer is whole under its lock; a stream's position belongs
// to that stream, which one thread uses at a time.
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <span>
#include <streambuf>
#include <vector>

#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr IID IID_ISequentialStream = MakeGuid(0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D);
inline constexpr IID IID_IStream = MakeGuid(0x0000000C, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

inline constexpr std::uint32_t STREAM_SEEK_SET = 0;
inline constexpr std::uint32_t STREAM_SEEK_CUR = 1;
inline constexpr std::uint32_t STREAM_SEEK_END = 2;
inline constexpr std::uint32_t STATFLAG_DEFAULT = 0;
inline constexpr std::uint32_t STATFLAG_NONAME = 1;
inline constexpr std::uint32_t STGTY_STREAM = 2;

struct FILETIME {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};

struct STATSTG {
    OLECHAR* pwcsName = nullptr;  // a memory stream has no name
    std::uint32_t type = 0;
    std::uint64_t cbSize = 0;
    FILETIME mtime, ctime, atime;
    std::uint32_t grfMode = 0;
    std::uint32_t grfLocksSupported = 0;
    CLSID clsid{};
    std::uint32_t grfStateBits = 0;
    std::uint32_t reserved = 0;
};

class ISequentialStream : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISequentialStream;
    using Base = IUnknown;
    // Up to `count` bytes from the position; fewer (none) at the end, which is no error.
    virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
    // At the position, growing the stream; a gap after a seek past the end reads as zeros.
    virtual HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
    static constexpr const IID& kIid = IID_IStream;
    using Base = ISequentialStream;
    // Before the start, or an unknown origin: STG_E_INVALIDFUNCTION, position unchanged.
    virtual HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) = 0;
    virtual HRESULT SetSize(std::uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written) = 0;
    virtual HRESULT Commit(std::uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type) = 0;
    virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type) = 0;
    virtual HRESULT Stat(STATSTG* stat, std::uint32_t flags) = 0;
    // A new stream over the same bytes, at this one's position, moving on its own.
    virtual HRESULT Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};

class MemoryBuffer final {
public:
    // The most a buffer holds: what one 32-bit signed count can say.
    static constexpr std::uint64_t kMaxSize = 0x7FFFFFFF;

    std::uint64_t Size() const;
    std::vector<std::uint8_t> Bytes() const;
    void Assign(std::span<const std::uint8_t> bytes);
    void Clear() { Assign({}); }

    // Bytes from `at` on; none past the end.
    std::size_t ReadAt(std::uint64_t at, std::span<std::uint8_t> into) const;
    // STG_E_MEDIUMFULL, nothing written, when the end would pass kMaxSize.
    HRESULT WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes);
    HRESULT Resize(std::uint64_t size);

private:
    mutable std::mutex m_lock;
    std::vector<std::uint8_t> m_bytes;
};

// A new IStream over `buffer`, at its start.
ComPtr<IStream> NewMemoryStream(std::shared_ptr<MemoryBuffer> buffer);

// A std::iostream over a buffer with one position for reading and writing, as a file has:
// seekg and seekp move the same position.
class MemoryBufferStream final : public std::iostream {
public:
    explicit MemoryBufferStream(std::shared_ptr<MemoryBuffer> buffer);

private:
    class Buf final : public std::streambuf {
    public:
        explicit Buf(std::shared_ptr<MemoryBuffer> buffer) : m_buffer(std::move(buffer)) {}

    protected:
        int_type underflow() override;
        int_type uflow() override;
        std::streamsize xsgetn(char* into, std::streamsize count) override;
        std::streamsize showmanyc() override;
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* from, std::streamsize count) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        std::shared_ptr<MemoryBuffer> m_buffer;
        std::uint64_t m_position = 0;
    };

    Buf m_buf;
};

}  // namespace orv::com
