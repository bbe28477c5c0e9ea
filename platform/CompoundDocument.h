#pragma once
// One open compound file: its tree, read whole when it is opened, the descriptor that holds
// its share locks, and how it was opened. Every storage and stream opened from it shares it;
// the last one to go closes the file. Changes reach the file only as a whole: written to a
// temporary file beside it, which is then renamed over it, so that the old file stays
// intact until the new one is complete.
//
// Not thread-safe: one thread at a time uses a document and everything opened from it.
#include "platform/CompoundFile.h"
#include "platform/HResult.h"
#include "platform/StorageMode.h"

#include <memory>
#include <string>
#include <string_view>

namespace orv {

class CompoundDocument final {
public:
    // File names are ANSI text; "\" and "/" both separate folders.
    //
    // Opens an existing compound file with the access and share mode of mode (STGM_*).
    // STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED, STG_E_SHAREVIOLATION,
    // STG_E_INVALIDHEADER (not a compound file), STG_E_DOCFILECORRUPT, ...
    static HRESULT Open(std::string_view fileName, std::uint32_t mode, std::shared_ptr<CompoundDocument>& document);

    // Creates a compound file, which must be opened for writing. A missing file is created
    // at once, empty. An existing file gives STG_E_FILEALREADYEXISTS unless mode holds
    // STGM_CREATE; with it, an existing compound file is opened with an empty tree (its
    // old content stays on disk until the next commit), and any other file is refused with
    // STG_E_FILEALREADYEXISTS, never replaced.
    static HRESULT Create(std::string_view fileName, std::uint32_t mode, std::shared_ptr<CompoundDocument>& document);

    // S_OK for a compound file, S_FALSE for another file, else the error of opening it.
    static HRESULT IsStorageFile(std::string_view fileName);

    // Without STGM_TRANSACTED uncommitted changes are written when the document closes (as
    // the storage system does in direct mode), and errors of that write are lost;
    // transacted documents discard them.
    ~CompoundDocument();
    CompoundDocument(const CompoundDocument&) = delete;
    CompoundDocument& operator=(const CompoundDocument&) = delete;

    const StorageAccess& Access() const { return m_access; }
    const std::shared_ptr<CompoundNode>& Root() const { return m_root; }

    // Called by every change of the tree.
    void MarkChanged() { m_changed = true; }

    // Writes the tree to the file when it changed since it was read or last written.
    HRESULT Commit();

private:
    CompoundDocument(std::string path, const StorageAccess& access, bool transacted, int fd,
                     std::shared_ptr<CompoundNode> root);

    std::string m_path;  // the file's own path, symbolic links resolved
    StorageAccess m_access;
    bool m_transacted;
    int m_fd;
    std::shared_ptr<CompoundNode> m_root;
    bool m_changed = false;
};

}  // namespace orv
