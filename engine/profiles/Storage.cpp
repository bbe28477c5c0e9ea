/*
 * Wraps the platform's compound file calls so that failures arrive as exceptions. The constructors
 * open or create a storage into m_storage, a child through its parent's handle and a root by file
 * name, and the other methods work on that handle. Opening, committing, deleting and renaming
 * leave their code in m_result, which Check turns into an ECDStorageError, so Check has to run
 * before another call replaces the code. GetStorageNames tests its result itself.
 */
#include "engine/profiles/Storage.h"

#include "engine/base/OrvExceptions.h"
#include "platform/StorageMode.h"

namespace orv {

std::uint32_t StorageModeWord(StorageAccessKind access, StorageShareKind share, bool transacted, bool create) {
    // Share kinds count from 0 but their encoded values start at 0x10, hence the added 1 before
    // the shift. ReadWrite (2) with DenyWrite (1) gives 2 | (2 << 4) = 0x22; Exclusive (0)
    // contributes 0x10.
    std::uint32_t mode = static_cast<std::uint32_t>(access) | ((static_cast<std::uint32_t>(share) + 1) << 4);
    if (transacted) mode |= STGM_TRANSACTED;
    if (create) mode |= STGM_CREATE;
    return mode;
}

TStorage::TStorage(std::string_view fileName) : m_name(fileName) {}

TStorage::TStorage(std::string_view name, bool createNew, bool transacted, StorageAccessKind access, TStorage* parent)
    : m_name(name), m_parent(parent) {
    if (parent == nullptr) {
        // No storage call has failed here, so a code is set by hand for Check to raise; this keeps
        // the null parent from being dereferenced below.
        m_result = E_FAIL;
        Check("no parent storage speciified");
    }
    CompoundStorage& outer = parent->Handle();
    const auto exclusive = StorageShareKind::Exclusive;
    if (createNew) {
        // Opening comes first so that a storage already there keeps its content; STGM_CREATE,
        // which replaces an existing element, is used only when opening did not succeed.
        m_result = outer.OpenStorage(name, StorageModeWord(access, exclusive, transacted, false), m_storage);
        if (m_result != S_OK)
            m_result = outer.CreateStorage(name, StorageModeWord(access, exclusive, transacted, true), m_storage);
        Check("storage create failed");
        return;
    }
    if (name.empty()) {
        m_result = E_FAIL;
        Check("no storage name given");
    }
    m_result = outer.OpenStorage(name, StorageModeWord(access, exclusive, transacted, false), m_storage);
    Check("storage open failed");
}

TStorage::~TStorage() = default;

std::string StorageErrorText(std::string_view text, HRESULT code) {
    std::string message(text);
    message += ": ";
    message += HResultText(code);
    return message;
}

void TStorage::Check(std::string_view text) const {
    // Compares with S_OK instead of testing the sign, so success codes such as S_FALSE raise as
    // well.
    if (m_result != S_OK) throw ECDStorageError(StorageErrorText(text, m_result));
}

void TStorage::Commit() {
    m_result = m_storage->Commit(STGC_DEFAULT);
    // STGC_OVERWRITE lets new data take the place of old data and so needs less room, but a
    // failure during it can cost the old state too. That is why it is only the second attempt.
    // Check then sees the code of the last attempt.
    if (m_result == STG_E_MEDIUMFULL) m_result = m_storage->Commit(STGC_OVERWRITE);
    Check("storage failed to commit");
}

void TStorage::DeleteElement(std::string_view name) {
    m_result = m_storage->DestroyElement(name);
    Check("failed to delete element");
}

void TStorage::RenameElement(std::string_view oldName, std::string_view newName) {
    m_result = m_storage->RenameElement(oldName, newName);
    Check("failed to rename element");
}

void TStorage::GetStorageNames(std::vector<std::string>& list) const {
    std::vector<CompoundElement> elements;
    // The method is const and leaves m_result alone, so Result still tells of the call before it.
    if (m_storage->EnumElements(elements) != S_OK) throw ECompDocError("failed enumeration");
    for (const auto& element : elements) {
        if (element.type == CompoundType::Storage) list.push_back(element.name);
    }
}

TRootStorage::TRootStorage(std::string_view fileName, bool createNew, bool transacted, StorageShareKind share,
                           StorageAccessKind access)
    : TStorage(fileName) {
    if (createNew) {
        const auto exclusive = StorageShareKind::Exclusive;
        // The starting value sends a name that is no compound file straight to CreateFile; only
        // one that passes the test is opened, and so keeps its content.
        m_result = E_FAIL;
        if (CompoundStorage::IsStorageFile(fileName) == S_OK)
            m_result = CompoundStorage::OpenFile(fileName, StorageModeWord(access, exclusive, transacted, false), m_storage);
        // The platform refuses to create over a file that is not a compound file.
        if (m_result != S_OK)
            m_result = CompoundStorage::CreateFile(fileName, StorageModeWord(access, exclusive, transacted, true), m_storage);
        Check("root storage create failed");
        return;
    }
    if (fileName.empty()) {
        m_result = E_FAIL;
        Check("no storage name given");
    }
    // Tested before opening, so that a name that is no compound file is reported with a text of
    // its own and OpenFile is not reached.
    m_result = CompoundStorage::IsStorageFile(fileName);
    Check("not a storage file");
    m_result = CompoundStorage::OpenFile(fileName, StorageModeWord(access, share, transacted, false), m_storage);
    Check("root storage open failed");
}

}  // namespace orv
