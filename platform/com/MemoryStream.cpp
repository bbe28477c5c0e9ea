#include "platform/com/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace orv::com {

std::uint64_t MemoryBuffer::Size() const {
    std::scoped_lock hold(m_lock);
    return m_bytes.size();
}

std::vector<std::uint8_t> MemoryBuffer::Bytes() const {
    std::scoped_lock hold(m_lock);
    return m_bytes;
}

void MemoryBuffer::Assign(std::span<const std::uint8_t> bytes) {
    std::scoped_lock hold(m_lock);
    m_bytes.assign(bytes.begin(), bytes.end());
}

std::size_t MemoryBuffer::ReadAt(std::uint64_t at, std::span<std::uint8_t> into) const {
    std::scoped_lock hold(m_lock);
    if (at >= m_bytes.size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(into.size(), m_bytes.size() - at);
    std::memcpy(into.data(), m_bytes.data() + at, count);
    return count;
}

HRESULT MemoryBuffer::WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return S_OK;
    if (at > kMaxSize || bytes.size() > kMaxSize - at) return STG_E_MEDIUMFULL;
    std::scoped_lock hold(m_lock);
    try {
        if (m_bytes.size() < at + bytes.size()) m_bytes.resize(at + bytes.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
    return S_OK;
}

HRESULT MemoryBuffer::Resize(std::uint64_t size) {
    if (size > kMaxSize) return STG_E_MEDIUMFULL;
    std::scoped_lock hold(m_lock);
    try {
        m_bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

namespace {

// The new position of a seek from `position` in a buffer of `size`; false for one before the
// start, past what a position can say, or from an unknown origin.
bool SeekTarget(std::uint64_t position, std::uint64_t size, std::int64_t move, std::uint32_t origin, std::uint64_t& target) {
    std::uint64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = position; break;
    case STREAM_SEEK_END: base = size; break;
    default: return false;
    }
    if (move < 0) {
        const std::uint64_t back = move == std::numeric_limits<std::int64_t>::min()
                                       ? std::uint64_t{1} << 63
                                       : static_cast<std::uint64_t>(-move);
        if (back > base) return false;
        target = base - back;
        return true;
    }
    if (static_cast<std::uint64_t>(move) > std::numeric_limits<std::uint64_t>::max() - base) return false;
    target = base + static_cast<std::uint64_t>(move);
    return true;
}

class MemoryStream final : public Object<IStream> {
public:
    MemoryStream(std::shared_ptr<MemoryBuffer> buffer, std::uint64_t position)
        : m_buffer(std::move(buffer)), m_position(position) {}

    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override {
        if (read) *read = 0;
        if (count == 0) return S_OK;
        if (!buffer) return STG_E_INVALIDPOINTER;
        const std::size_t got = m_buffer->ReadAt(m_position, {static_cast<std::uint8_t*>(buffer), count});
        m_position += got;
        if (read) *read = static_cast<std::uint32_t>(got);
        return S_OK;
    }
    HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) override {
        if (written) *written = 0;
        if (count == 0) return S_OK;
        if (!buffer) return STG_E_INVALIDPOINTER;
        const HRESULT result = m_buffer->WriteAt(m_position, {static_cast<const std::uint8_t*>(buffer), count});
        if (Failed(result)) return result;
        m_position += count;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(std::int64_t move, std::uint32_t origin, std::uint64_t* position) override {
        std::uint64_t target = 0;
        if (!SeekTarget(m_position, m_buffer->Size(), move, origin, target)) return STG_E_INVALIDFUNCTION;
        m_position = target;
        if (position) *position = target;
        return S_OK;
    }
    HRESULT SetSize(std::uint64_t size) override { return m_buffer->Resize(size); }
    HRESULT CopyTo(IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(std::uint64_t, std::uint64_t, std::uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, std::uint32_t flags) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return E_INVALIDARG;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize = m_buffer->Size();
        return S_OK;
    }
    HRESULT Clone(IStream** copy) override {
        if (!copy) return STG_E_INVALIDPOINTER;
        *copy = New<MemoryStream>(m_buffer, m_position).Detach();
        return S_OK;
    }

private:
    std::shared_ptr<MemoryBuffer> m_buffer;
    std::uint64_t m_position;
};

}  // namespace

ComPtr<IStream> NewMemoryStream(std::shared_ptr<MemoryBuffer> buffer) {
    return ComPtr<IStream>(New<MemoryStream>(std::move(buffer), 0));
}

MemoryBufferStream::MemoryBufferStream(std::shared_ptr<MemoryBuffer> buffer)
    : std::iostream(nullptr), m_buf(std::move(buffer)) {
    rdbuf(&m_buf);
}

MemoryBufferStream::Buf::int_type MemoryBufferStream::Buf::underflow() {
    std::uint8_t byte = 0;
    if (m_buffer->ReadAt(m_position, {&byte, 1}) == 0) return traits_type::eof();
    return traits_type::to_int_type(static_cast<char>(byte));
}

MemoryBufferStream::Buf::int_type MemoryBufferStream::Buf::uflow() {
    const int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++m_position;
    return c;
}

std::streamsize MemoryBufferStream::Buf::xsgetn(char* into, std::streamsize count) {
    if (count <= 0) return 0;
    const std::size_t got = m_buffer->ReadAt(m_position, {reinterpret_cast<std::uint8_t*>(into), static_cast<std::size_t>(count)});
    m_position += got;
    return static_cast<std::streamsize>(got);
}

std::streamsize MemoryBufferStream::Buf::showmanyc() {
    const std::uint64_t size = m_buffer->Size();
    return size > m_position ? static_cast<std::streamsize>(size - m_position) : -1;
}

MemoryBufferStream::Buf::int_type MemoryBufferStream::Buf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const auto byte = static_cast<std::uint8_t>(traits_type::to_char_type(c));
    if (Failed(m_buffer->WriteAt(m_position, {&byte, 1}))) return traits_type::eof();
    ++m_position;
    return c;
}

std::streamsize MemoryBufferStream::Buf::xsputn(const char* from, std::streamsize count) {
    if (count <= 0) return 0;
    if (Failed(m_buffer->WriteAt(m_position, {reinterpret_cast<const std::uint8_t*>(from), static_cast<std::size_t>(count)}))) {
        return 0;
    }
    m_position += static_cast<std::uint64_t>(count);
    return count;
}

MemoryBufferStream::Buf::pos_type MemoryBufferStream::Buf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                                  std::ios_base::openmode) {
    const std::uint32_t origin = dir == std::ios_base::beg ? STREAM_SEEK_SET : dir == std::ios_base::cur ? STREAM_SEEK_CUR : STREAM_SEEK_END;
    std::uint64_t target = 0;
    if (!SeekTarget(m_position, m_buffer->Size(), offset, origin, target) || target > MemoryBuffer::kMaxSize) {
        return pos_type(off_type(-1));
    }
    m_position = target;
    return pos_type(static_cast<off_type>(target));
}

MemoryBufferStream::Buf::pos_type MemoryBufferStream::Buf::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace orv::com
