/*
 * Gives byte access to one stream of a storage through the platform's stream handle. The
 * constructor raises when the stream cannot be opened or created; after that Read, Write and Seek
 * only leave their code in m_result, so a caller that wants an exception calls Check right after
 * them. Position and Size are built on Seek and replace that code too.
 */
#include "engine/profiles/StorageStream.h"

#include "engine/base/OrvExceptions.h"
#include "platform/StorageMode.h"

namespace orv {

TStorageStream::TStorageStream(std::string_view name, bool createNew, StorageAccessKind access, TStorage& storage)
    : m_name(name), m_owner(storage) {
    const auto exclusive = StorageShareKind::Exclusive;
    if (createNew) {
        // Unlike a storage, a stream is not opened first: STGM_CREATE goes with the only attempt,
        // so earlier content under this name is gone.
        std::uint32_t mode = StorageModeWord(access, exclusive, false, true);
        // A nameless stream is a scratch stream that goes with its handle.
        if (name.empty()) mode |= STGM_DELETEONRELEASE;
        m_result = storage.Handle().CreateStream(name, mode, m_stream);
        Check("stream create failed");
        return;
    }
    if (name.empty()) {
        m_result = E_FAIL;
        Check("no stream name given");
    }
    m_result = storage.Handle().OpenStream(name, StorageModeWord(access, exclusive, false, false), m_stream);
    Check("stream open failed");
}

void TStorageStream::Check(std::string_view text) const {
    if (m_result != S_OK) throw ECDStreamError(StorageErrorText(text, m_result));
}

std::size_t TStorageStream::Read(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    m_result = m_stream->Read(buffer, done);
    // Any code other than S_OK drops the count, even if some bytes were moved; m_result tells a
    // failed read from the end of the stream.
    return m_result == S_OK ? done : 0;
}

std::size_t TStorageStream::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    m_result = m_stream->Write(bytes, done);
    return m_result == S_OK ? done : 0;
}

std::int64_t TStorageStream::Seek(std::int64_t offset, std::uint32_t origin) {
    std::uint64_t position = 0;
    m_result = m_stream->Seek(offset, origin, position);
    return m_result == S_OK ? static_cast<std::int64_t>(position) : -1;
}

std::int64_t TStorageStream::Size() {
    const std::int64_t position = Position();
    if (position < 0) return -1;
    const std::int64_t size = Seek(0, STREAM_SEEK_END);
    // Puts the position back: at 10 in a stream of 100 bytes, the calls go to 100 and return to
    // 10, and the result is 100. m_result now holds the code of this last seek, so the length's
    // own failure shows as -1.
    Seek(position, STREAM_SEEK_SET);
    return size;
}

}  // namespace orv
