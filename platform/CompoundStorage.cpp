#include "platform/CompoundStorage.h"

#include "platform/AnsiText.h"

#include <new>

namespace orv {
namespace {

std::u16string ToUtf16(std::string_view ansi) {
    std::u16string name;
    name.reserve(ansi.size());
    for (const char c : ansi) name.push_back(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(c))));
    return name;
}

// The access a child may have: what its mode asks, within what the parent has.
HRESULT ChildAccess(std::uint32_t mode, const StorageAccess& parent, StorageAccess& access) {
    const auto asked = DecodeStorageMode(mode);
    if (!asked) return STG_E_INVALIDFLAG;
    if ((asked->read && !parent.read) || (asked->write && !parent.write)) return STG_E_ACCESSDENIED;
    access = *asked;
    return S_OK;
}

HRESULT OpenRoot(HRESULT opened, const std::shared_ptr<CompoundDocument>& document,
                 std::unique_ptr<CompoundStorage>& storage) {
    if (opened != S_OK) return opened;
    storage = std::make_unique<CompoundStorage>(document, document->Root(), document->Access());
    return S_OK;
}

}  // namespace

CompoundStorage::CompoundStorage(std::shared_ptr<CompoundDocument> document, std::shared_ptr<CompoundNode> node,
                                 const StorageAccess& access)
    : m_document(std::move(document)), m_node(std::move(node)), m_access(access) {}

HRESULT CompoundStorage::OpenFile(std::string_view fileName, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage) {
    std::shared_ptr<CompoundDocument> document;
    return OpenRoot(CompoundDocument::Open(fileName, mode, document), document, storage);
}

HRESULT CompoundStorage::CreateFile(std::string_view fileName, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage) {
    std::shared_ptr<CompoundDocument> document;
    return OpenRoot(CompoundDocument::Create(fileName, mode, document), document, storage);
}

CompoundStorage::Child CompoundStorage::FindChild(std::string_view name, CompoundType type, std::uint32_t mode) const {
    Child child;
    if ((child.result = ChildAccess(mode, m_access, child.access)) != S_OK) return child;
    const std::u16string key = ToUtf16(name);
    if ((child.result = CompoundFile::CheckName(key)) != S_OK) return child;
    const auto found = m_node->children.find(key);
    if (found == m_node->children.end() || found->second->type != type) {
        child.result = STG_E_FILENOTFOUND;
        return child;
    }
    child.node = found->second;
    return child;
}

CompoundStorage::Child CompoundStorage::AddChild(std::string_view name, CompoundType type, std::uint32_t mode) {
    Child child;
    if (!m_access.write) {
        child.result = STG_E_ACCESSDENIED;
        return child;
    }
    if ((child.result = ChildAccess(mode, m_access, child.access)) != S_OK) return child;
    std::u16string key = ToUtf16(name);
    if ((child.result = CompoundFile::CheckName(key)) != S_OK) return child;
    try {
        const auto found = m_node->children.find(key);
        if (found != m_node->children.end()) {
            if ((mode & STGM_CREATE) == 0) {
                child.result = STG_E_FILEALREADYEXISTS;
                return child;
            }
            m_node->children.erase(found);
        }
        child.node = std::make_shared<CompoundNode>();
        child.node->name = key;
        child.node->type = type;
        m_node->children.emplace(std::move(key), child.node);
    } catch (const std::bad_alloc&) {
        child.result = STG_E_INSUFFICIENTMEMORY;
        return child;
    }
    m_document->MarkChanged();
    return child;
}

template <class Handle>
HRESULT CompoundStorage::MakeHandle(Child child, std::unique_ptr<Handle>& handle) const {
    if (child.result != S_OK) return child.result;
    handle = std::make_unique<Handle>(m_document, std::move(child.node), child.access);
    return S_OK;
}

HRESULT CompoundStorage::OpenStorage(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage) const {
    return MakeHandle(FindChild(name, CompoundType::Storage, mode), storage);
}

HRESULT CompoundStorage::OpenStream(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStream>& stream) const {
    return MakeHandle(FindChild(name, CompoundType::Stream, mode), stream);
}

HRESULT CompoundStorage::CreateStorage(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStorage>& storage) {
    return MakeHandle(AddChild(name, CompoundType::Storage, mode), storage);
}

HRESULT CompoundStorage::CreateStream(std::string_view name, std::uint32_t mode, std::unique_ptr<CompoundStream>& stream) {
    return MakeHandle(AddChild(name, CompoundType::Stream, mode), stream);
}

HRESULT CompoundStorage::DestroyElement(std::string_view name) {
    if (!m_access.write) return STG_E_ACCESSDENIED;
    const std::u16string key = ToUtf16(name);
    if (const HRESULT hr = CompoundFile::CheckName(key); hr != S_OK) return hr;
    if (m_node->children.erase(key) == 0) return STG_E_FILENOTFOUND;
    m_document->MarkChanged();
    return S_OK;
}

HRESULT CompoundStorage::RenameElement(std::string_view oldName, std::string_view newName) {
    if (!m_access.write) return STG_E_ACCESSDENIED;
    const std::u16string oldKey = ToUtf16(oldName);
    std::u16string newKey = ToUtf16(newName);
    if (const HRESULT hr = CompoundFile::CheckName(oldKey); hr != S_OK) return hr;
    if (const HRESULT hr = CompoundFile::CheckName(newKey); hr != S_OK) return hr;
    auto& children = m_node->children;
    const auto found = children.find(oldKey);
    if (found == children.end()) return STG_E_FILENOTFOUND;
    const auto clash = children.find(newKey);
    if (clash != children.end() && clash != found) return STG_E_ACCESSDENIED;
    std::u16string storedName;
    try {
        storedName = newKey;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // Nothing below allocates, so the element cannot get lost half-way.
    auto entry = children.extract(found);
    entry.mapped()->name = std::move(storedName);
    entry.key() = std::move(newKey);
    children.insert(std::move(entry));
    m_document->MarkChanged();
    return S_OK;
}

HRESULT CompoundStorage::Commit(std::uint32_t /*flags*/) {
    if (m_node != m_document->Root()) return S_OK;
    return m_document->Commit();
}

HRESULT CompoundStorage::EnumElements(std::vector<CompoundElement>& elements) const {
    try {
        elements.clear();
        elements.reserve(m_node->children.size());
        for (const auto& [key, child] : m_node->children) {
            elements.push_back({Utf16ToAnsi(child->name), child->type, child->data.size()});
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

}  // namespace orv
