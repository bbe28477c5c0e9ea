#pragma once
// Storages of a compound file as the engine uses them: every failed call raises
// ECDStorageError with a fixed text, ": " and the storage system's message for the result.
// A storage keeps its compound file open (and its share locks held) while it lives. The
// parent passed to a child is not owned; free a child before its parent. Freeing commits
// nothing of its own; a direct-mode file still gets its changes when its last handle goes.
// Not thread-safe: one thread uses a file and everything opened from it.
#include "platform/CompoundStorage.h"
#include "platform/HResult.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The access part of a mode word; the values are the storage system's own.
enum class StorageAccessKind : std::uint32_t { Read = 0, Write = 1, ReadWrite = 2 };

// The sharing part of a mode word, before encoding.
enum class StorageShareKind : std::uint32_t { Exclusive = 0, DenyWrite = 1, DenyRead = 2, DenyNone = 3 };

// The mode word every storage and stream call is given.
std::uint32_t StorageModeWord(StorageAccessKind access, StorageShareKind share, bool transacted, bool create);

// The message of a failed call: text, ": " and the system's message for code.
std::string StorageErrorText(std::string_view text, HRESULT code);

class TStorage {
public:
    // Opens the storage name inside parent, always exclusively. With createNew a missing
    // storage is created; without it the name must not be empty and the storage must exist.
    // No parent: ECDStorageError "no parent storage speciified: ...".
    TStorage(std::string_view name, bool createNew, bool transacted, StorageAccessKind access, TStorage* parent);
    virtual ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // The element name, or the file name of a root storage.
    const std::string& Name() const { return m_name; }
    TStorage* Parent() const { return m_parent; }
    // The result of the last storage call.
    HRESULT Result() const { return m_result; }

    // Commits; a commit that fails for lack of space is tried once more with STGC_OVERWRITE.
    void Commit();
    void DeleteElement(std::string_view name);
    void RenameElement(std::string_view oldName, std::string_view newName);

    // Appends the names of the child storages, in the enumeration's order; streams are
    // skipped and list is not cleared. ECompDocError "failed enumeration" when the children
    // cannot be listed.
    void GetStorageNames(std::vector<std::string>& list) const;

    // Raises ECDStorageError "text: <system message>" unless the last result is 0.
    void Check(std::string_view text) const;

    // The open storage; streams are opened through it.
    CompoundStorage& Handle() const { return *m_storage; }

protected:
    // For the root storage, which opens its file itself.
    explicit TStorage(std::string_view fileName);

    std::unique_ptr<CompoundStorage> m_storage;
    HRESULT m_result = S_OK;

private:
    std::string m_name;
    TStorage* m_parent = nullptr;
};

class TRootStorage final : public TStorage {
public:
    // Without createNew: fileName must name an existing compound file, opened with access,
    // share and transacted. With createNew: an existing compound file is opened
    // exclusively, a missing one is created; share plays no part. A file that is not a
    // compound file is refused ("root storage create failed"), never replaced.
    TRootStorage(std::string_view fileName, bool createNew, bool transacted, StorageShareKind share,
                 StorageAccessKind access);
};

}  // namespace orv
