#pragma once
// One stream element of an open compound file, with its own position. Keeps the file open
// (and its share locks held) while it lives. Not thread-safe, like its document.
#include "platform/CompoundDocument.h"

#include <cstdint>
#include <memory>
#include <span>

namespace orv {

class CompoundStream final {
public:
    CompoundStream(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node,
                   const StorageAccess& access);

    // Up to buffer.size() bytes from the position; fewer (possibly none) at the end of the
    // stream, which is no error. STG_E_ACCESSDENIED when opened for writing only.
    HRESULT Read(std::span<std::uint8_t> buffer, std::size_t& bytesRead);

    // Writes at the position, growing the stream (a gap after a seek past the end reads as
    // zeros). STG_E_ACCESSDENIED when opened for reading only, STG_E_DOCFILETOOLARGE past
    // the format's stream size limit.
    HRESULT Write(std::span<const std::uint8_t> bytes, std::size_t& bytesWritten);

    // origin STREAM_SEEK_SET, _CUR or _END. A position before the start, or an unknown
    // origin, gives STG_E_INVALIDFUNCTION and leaves the position alone; past the end is allowed.
    HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t& position);

    std::uint64_t Size() const { return m_node->data.size(); }

private:
    std::shared_ptr<CompoundDocument> m_document;
    std::shared_ptr<CompoundNode> m_node;
    StorageAccess m_access;
    std::uint64_t m_position = 0;
};

}  // namespace orv
