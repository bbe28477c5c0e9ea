#include "platform/CompoundStream.h"

#include <algorithm>
#include <limits>
#include <new>

namespace orv {

CompoundStream::CompoundStream(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node,
                               const StorageAccess& access)
    : m_document(std::move(document)), m_node(std::move(node)), m_access(access) {}

HRESULT CompoundStream::Read(std::span<std::uint8_t> buffer, std::size_t& bytesRead) {
    bytesRead = 0;
    if (!m_access.read) return STG_E_ACCESSDENIED;
    const auto& data = m_node->data;
    if (m_position >= data.size()) return S_OK;
    bytesRead = std::min<std::size_t>(buffer.size(), data.size() - static_cast<std::size_t>(m_position));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(m_position), bytesRead, buffer.begin());
    m_position += bytesRead;
    return S_OK;
}

HRESULT CompoundStream::Write(std::span<const std::uint8_t> bytes, std::size_t& bytesWritten) {
    bytesWritten = 0;
    if (!m_access.write) return STG_E_ACCESSDENIED;
    if (bytes.empty()) return S_OK;
    if (m_position > CompoundFile::kMaxStreamSize || bytes.size() > CompoundFile::kMaxStreamSize - m_position) {
        return STG_E_DOCFILETOOLARGE;
    }
    auto& data = m_node->data;
    const auto end = static_cast<std::size_t>(m_position) + bytes.size();
    try {
        if (end > data.size()) data.resize(end, 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_position = end;
    bytesWritten = bytes.size();
    m_document->MarkChanged();
    return S_OK;
}

HRESULT CompoundStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t& position) {
    std::int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(m_position); break;
    case STREAM_SEEK_END: base = static_cast<std::int64_t>(m_node->data.size()); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) return STG_E_INVALIDFUNCTION;
    const std::int64_t target = base + offset;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<std::uint64_t>(target);
    position = m_position;
    return S_OK;
}

}  // namespace orv
