#pragma once
// A storage element of a compound file (or its root), through which its children are
// opened, created, listed, renamed and destroyed. Element names are ANSI text
// (Windows-1252), at most 31 characters, none of "/", "\", ":" and "!"; names that differ
// only in letter case name the same element. Every call returns the storage system's result
// code. Handles keep the file open (and its share locks held) while they live; a child
// does not need its parent to stay alive. Not thread-safe, like the document.
#include "platform/CompoundDocument.h"
#include "platform/CompoundStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct CompoundElement {
    std::string name;  // ANSI; characters the code page lacks read as "?"
    CompoundType type = CompoundType::Storage;
    std::uint64_t size = 0;  // bytes of a stream, 0 for a storage
};

class CompoundStorage final {
public:
    CompoundStorage(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node,
                    const StorageAccess& access);

    // The root storage of a file; see CompoundDocument::Open and CompoundDocument::Create
    // for modes and results.
    static HRESULT OpenFile(std::string_view fileName, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage);
    static HRESULT CreateFile(std::string_view fileName, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage);
    static HRESULT IsStorageFile(std::string_view fileName) { return CompoundDocument::IsStorageFile(fileName); }

    // Child modes give the access (STGM_READ, _WRITE, _READWRITE), which may not exceed this
    // storage's; share and transacted bits are accepted and play no part.
    // Open: STG_E_FILENOTFOUND when no element of that name and kind exists.
    HRESULT OpenStorage(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage) const;
    HRESULT OpenStream(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStream>& stream) const;
    // Create: an existing element of that name gives STG_E_FILEALREADYEXISTS, or with
    // STGM_CREATE is replaced by a new empty one.
    HRESULT CreateStorage(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage);
    HRESULT CreateStream(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStream>& stream);

    // STG_E_FILENOTFOUND for a missing element; renaming onto another existing element
    // gives STG_E_ACCESSDENIED.
    HRESULT DestroyElement(std::string_view name);
    HRESULT RenameElement(std::string_view oldName, std::string_view newName);

    // The root writes the whole file when anything changed (flags such as STGC_OVERWRITE
    // change nothing: the old file is always kept until the new one is complete); other
    // storages have nothing of their own to commit.
    HRESULT Commit(std::uint32_t flags = STGC_DEFAULT);

    // Every child in the directory's order (see CompoundNameLess).
    HRESULT EnumElements(std::vector<CompoundElement>& elements) const;

private:
    struct Child {
        HRESULT result = S_OK;
        std::shared_ptr<CompoundNode> node;
        StorageAccess access;
    };
    Child FindChild(std::string_view name, CompoundType type, std::uint32_t mode) const;
    Child AddChild(std::string_view name, CompoundType type, std::uint32_t mode);
    template <class Handle>
    HRESULT MakeHandle(Child child, std::unique_ptr<Handle>& handle) const;

    std::shared_ptr<CompoundDocument> m_document;
    std::shared_ptr<CompoundNode> m_node;
    StorageAccess m_access;
};

}  // namespace orv
