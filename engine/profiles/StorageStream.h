#pragma once
// One stream element of a storage, read and written like a file. Opening failures raise
// ECDStreamError with a fixed text, ": " and the storage system's message; Read, Write and
// Seek never raise: they report through their results and keep the result code.
// The storage is not owned and must outlive the stream. Not thread-safe.
#include "engine/profiles/Storage.h"
#include "platform/CompoundStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class TStorageStream final {
public:
    // Opens the stream name of storage, exclusively and not transacted. With createNew the
    // stream is created, replacing one of that name with an empty one; without it the name
    // must not be empty and the stream must exist.
    TStorageStream(std::string_view name, bool createNew, StorageAccessKind access, TStorage& storage);
    TStorageStream(const TStorageStream&) = delete;
    TStorageStream& operator=(const TStorageStream&) = delete;

    const std::string& Name() const { return m_name; }
    TStorage& Storage() const { return m_owner; }
    HRESULT Result() const { return m_result; }

    // Up to buffer.size() bytes from the position; fewer at the end. 0 on failure.
    std::size_t Read(std::span<std::uint8_t> buffer);
    // The number of bytes written; 0 on failure.
    std::size_t Write(std::span<const std::uint8_t> bytes);
    // origin STREAM_SEEK_SET, _CUR or _END. The new position, or -1 on failure.
    std::int64_t Seek(std::int64_t offset, std::uint32_t origin);
    std::int64_t Position() { return Seek(0, STREAM_SEEK_CUR); }
    // The stream's length in bytes; the position is kept.
    std::int64_t Size();

    // Raises ECDStreamError "text: <system message>" unless the last result is 0.
    void Check(std::string_view text) const;

private:
    std::string m_name;
    TStorage& m_owner;
    std::unique_ptr<CompoundStream> m_stream;
    HRESULT m_result = S_OK;
};

}  // namespace orv
