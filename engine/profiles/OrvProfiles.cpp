// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/profiles/OrvProfiles.h"

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/Storage.h"
#include "engine/profiles/StorageStream.h"
#include "engine/base/Variant.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/AtomicFile.h"
#include "platform/StorageMode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace orv {
namespace {

constexpr std::size_t kMaxCurrentName = 255;  // the stream "Current" is read no further
constexpr const char* kCurrentStream = "Current";
constexpr const char* kDataStream = "Data";

// Every live store of the process; their documents are shared by file name.
std::mutex g_storesLock;
// The pointers do not own the stores: each one adds itself in its constructor and removes itself
// in its destructor, under g_storesLock.
std::vector<TOrvProfiles*> g_stores;

// Both slashes separate, and empty parts are dropped, so "\A\\B/" gives "A" and "B".
std::vector<std::string> PathComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (!part.empty()) parts.push_back(std::move(part));
        // A string that was moved from has an unspecified value, so it is cleared before the next
        // component is collected.
        part.clear();
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// The XML form uses this as the section name: of "X\Sessions" only "Sessions" counts. A path
// without components gives an empty name.
std::string LastComponent(std::string_view path) {
    auto parts = PathComponents(path);
    return parts.empty() ? std::string() : parts.back();
}

// A name ending in " (d)" names location d; the name without it and d, or nothing.
std::optional<std::pair<std::string, int>> SplitLocationSuffix(std::string_view name) {
    const std::size_t n = name.size();
    // Only one digit fits: "Host (3)" gives "Host" and 3, while "Host (12)" is an ordinary name
    // because a "1" stands where the "(" is expected.
    if (n < 4 || name[n - 4] != ' ' || name[n - 3] != '(' || name[n - 1] != ')') return std::nullopt;
    const char digit = name[n - 2];
    if (digit < '0' || digit > '9') return std::nullopt;
    return std::make_pair(std::string(name.substr(0, n - 4)), digit - '0');
}

// An item "name=value" split at its first "="; value empty without one.
std::pair<std::string_view, std::string_view> SplitItem(std::string_view item) {
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) return {item, {}};
    return {item.substr(0, equals), item.substr(equals + 1)};
}

void SetAttribute(pugi::xml_node node, const char* name, std::string_view value) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) attribute = node.append_attribute(name);
    // The copy supplies the terminating null that a string_view need not have.
    attribute.set_value(std::string(value).c_str());
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The storages of a path inside an open compound file, one component at a time; children
// are freed before their parents.
class StoragePath final {
public:
    StoragePath(TRootStorage& root, std::string_view path, bool create, StorageAccessKind access) {
        // With an empty path the loop adds nothing and Last() is the root storage itself.
        TStorage* parent = &root;
        for (const auto& name : PathComponents(path)) {
            // Each storage is allocated by itself, so parent stays valid when the vector grows.
            m_storages.push_back(std::make_unique<TStorage>(name, create, false, access, parent));
            parent = m_storages.back().get();
        }
        m_last = parent;
    }
    // Popped from the back by hand, because the language does not fix the order in which a vector
    // destroys its elements.
    ~StoragePath() {
        while (!m_storages.empty()) m_storages.pop_back();
    }
    StoragePath(const StoragePath&) = delete;
    StoragePath& operator=(const StoragePath&) = delete;

    TStorage& Last() const { return *m_last; }

private:
    std::vector<std::unique_ptr<TStorage>> m_storages;
    // Not owned: the root, or the last element of m_storages.
    TStorage* m_last;
};

// A compound file opened by one store operation: for reading (deny write, never created)
// or for writing (exclusive, created with the missing storages).
struct CompoundAccess {
    CompoundAccess(const std::string& fileName, std::string_view path, bool write)
        : root(fileName, write, false, StorageShareKind::DenyWrite,
               write ? StorageAccessKind::ReadWrite : StorageAccessKind::Read),
          storages(root, path, write, write ? StorageAccessKind::ReadWrite : StorageAccessKind::Read) {}

    // Declared before storages, so it is opened first and closed last, as the storages live inside
    // it. Commit is not called here; each writing method calls root.Commit() itself once its
    // streams are closed.
    TRootStorage root;
    StoragePath storages;
};

// Appends to out, and limit bounds the total size of out, including what it held before the call.
void ReadAll(TStorageStream& stream, std::vector<std::uint8_t>& out, std::size_t limit) {
    std::array<std::uint8_t, 65536> chunk{};
    while (out.size() < limit) {
        const std::size_t want = std::min(chunk.size(), limit - out.size());
        const std::size_t got = stream.Read(std::span(chunk.data(), want));
        // Checked before the test for zero, so that a failed read is not taken for the end of the
        // stream.
        stream.Check("Stream read error");
        if (got == 0) return;
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
}

void WriteAll(TStorageStream& stream, std::span<const std::uint8_t> bytes) {
    const std::size_t written = stream.Write(bytes);
    stream.Check("Stream write error");
    // A short write counts as an error even when the stream itself reports none.
    if (written != bytes.size()) throw ECDStreamError("Stream write error");
}

}  // namespace

std::string TOrvProfiles::ProfileNotFoundText(std::string_view name) const {
    const std::string notFound = "Profile \"" + std::string(name) + "\" not found!";
    if (m_locations.empty()) return notFound;
    // A missing file would read as a missing profile in it and send the user looking for a
    // typing error in the name.
    const std::string& file = Current().LocalFileName();
    // The form with an error code does not throw for a failed file check, which would otherwise
    // replace the message being built here.
    std::error_code error;
    if (file.empty() || std::filesystem::exists(file, error)) return notFound;
    return "The profile file \"" + file + "\" does not exist, so profile \"" + std::string(name) + "\" was not found.";
}

TOrvProfiles::TOrvProfiles(Component* owner) : Component(owner), m_http(new TAdvHttp(this)) {
    // Location 0 exists from the start, before a file name is set, so Current() has something to
    // return.
    m_locations.push_back(std::make_unique<TRmFile>(*this, "local", false));
    const std::scoped_lock lock(g_storesLock);
    g_stores.push_back(this);
}

TOrvProfiles::~TOrvProfiles() {
    BeginDestroy();
    const std::scoped_lock lock(g_storesLock);
    // Runs before the members are destroyed, so another store walking g_stores under the lock does
    // not meet locations that are already gone.
    std::erase(g_stores, this);
}

const std::string& TOrvProfiles::FileName() const { return Current().FileName(); }

void TOrvProfiles::SetFileName(const std::string& fileName) { Current().SetFileName(fileName); }

// In the XML form the key is fixed and m_key is passed over.
std::string TOrvProfiles::Key() const { return IsXml() ? std::string(kXmlKey) : m_key; }

void TOrvProfiles::SetStreamingType(TStreamingType type) {
    m_streamingType = type;
    // The former key is overwritten, so a later change to another type does not bring it back.
    if (type == TStreamingType::stXML) m_key = kXmlKey;
}

std::string TOrvProfiles::Path(std::string_view subKey) const {
    std::string path = Key();
    // Adds the separator only when the key lacks one: "A" and "A\" with the subkey "B" both give
    // "A\B".
    if (!path.ends_with('\\')) path += '\\';
    return path + std::string(subKey);
}

// A store without locations counts as read-only; the test comes first so that Current() is not
// asked for one.
bool TOrvProfiles::GetReadOnly() const { return m_locations.empty() || Current().ReadOnly(); }

void TOrvProfiles::SetLocationIndex(int index) {
    // An index out of range is ignored without notice and the former location stays current, so a
    // caller that must know checks the range itself, as searchIn in FindProfileNode does.
    if (index < 0 || index >= GetLocationCount()) return;
    m_locationIndex = index;
}

void TOrvProfiles::AddLocation(std::string_view name, const std::string& fileName, bool deleteOnRelease) {
    for (const auto& location : m_locations) {
        // A file already listed is not added again; the existing location keeps its name and its
        // release setting.
        if (SameFileName(location->FileName(), fileName)) return;
    }
    auto location = std::make_unique<TRmFile>(*this, std::string(name), deleteOnRelease);
    location->SetFileName(fileName);
    m_locations.push_back(std::move(location));
}

// Takes the document the current location already holds, else one that a location of any live
// store holds for the same file, else loads it. Sharing lets the stores see each other's unsaved
// changes.
ProfileDocument& TOrvProfiles::EnsureDocument() {
    TRmFile& location = Current();
    if (location.Document()) return *location.Document();
    // Locations without a file name skip the search, so one unnamed location does not take over
    // the document of another.
    if (!location.FileName().empty()) {
        const std::scoped_lock lock(g_storesLock);
        for (const TOrvProfiles* store : g_stores) {
            for (const auto& other : store->m_locations) {
                if (other->Document() && SameFileName(other->FileName(), location.FileName())) {
                    location.SetDocument(other->Document());
                    return *location.Document();
                }
            }
        }
    }
    location.SetDocument(ProfileDocument::Load(location.LocalFileName()));
    return *location.Document();
}

// A location without a file name shares its document with no one.
void TOrvProfiles::DropDocuments(TRmFile& location) {
    if (location.FileName().empty()) {
        location.SetDocument(nullptr);
        return;
    }
    const std::string fileName = location.FileName();
    const std::scoped_lock lock(g_storesLock);
    // The walk covers all stores, this one included, so no location keeps an outdated document of
    // the file. Changes not yet saved are lost for all of them, and the next EnsureDocument loads
    // the file anew.
    for (TOrvProfiles* store : g_stores) {
        for (auto& other : store->m_locations) {
            if (SameFileName(other->FileName(), fileName)) other->SetDocument(nullptr);
        }
    }
}

// Searches one location when location is 0 or more; otherwise the current one, then the one named
// by a suffix, or else all in order. The location searched last stays current, and callers build
// on that: after a hit, Current() is where the profile was found.
pugi::xml_node TOrvProfiles::FindProfileNode(std::string_view section, std::string_view name, int location,
                                             std::string_view type, std::string_view id) {
    auto searchIn = [&](int index, std::string_view searched) -> pugi::xml_node {
        // Only the upper bound needs a test: the indexes come from a location of 0 or more, a
        // digit or the loop below.
        if (index >= GetLocationCount()) return {};
        SetLocationIndex(index);
        return EnsureDocument().FindProfile(section, searched, type, id);
    };
    if (location >= 0) return searchIn(location, name);
    if (pugi::xml_node found = EnsureDocument().FindProfile(section, name, type, id)) return found;
    // "Host (2)" is first looked up as it stands in the current location, then as "Host" in
    // location 2. A miss there ends the search; the other locations are not tried.
    if (const auto suffix = SplitLocationSuffix(name)) return searchIn(suffix->second, suffix->first);
    for (int index = 0; index < GetLocationCount(); ++index) {
        if (pugi::xml_node found = searchIn(index, name)) return found;
    }
    return {};
}

std::string TOrvProfiles::ReadProfile(std::string_view section, std::string_view name, std::string_view type,
                                      std::string_view id) {
    const pugi::xml_node node = FindProfileNode(section, name, -1, type, id);
    if (node) return ProfileDocument::ElementText(node);
    // A failed search may leave another location current, so the first one is selected again.
    SetLocationIndex(0);
    return {};
}

void TOrvProfiles::WriteProfile(std::string_view section, std::string_view xml, int location) {
    const int count = GetLocationCount();
    int index = location;
    // An index that is out of range or read-only is replaced by the first writable location: with
    // locations 0 read-only and 1 and 2 writable, -1 selects 1.
    if (index < 0 || index >= count || m_locations[static_cast<std::size_t>(index)]->ReadOnly()) {
        index = 0;
        while (index + 1 < count && m_locations[static_cast<std::size_t>(index)]->ReadOnly()) ++index;
    }
    SetLocationIndex(index);
    // Reached when no location is writable, since the loop stops at the last one whatever its
    // state, and also when there are no locations at all.
    if (GetReadOnly()) throw std::runtime_error("The target configuration file is readonly");
    // Changes the document in memory; the file is written by Save.
    EnsureDocument().WriteProfile(section, xml);
}

// Returns the name under which the profile is stored, so "Host (2)" found in location 2 comes back
// as "Host" with that location current. Outside the XML form the name is returned without a
// lookup.
std::optional<std::string> TOrvProfiles::FindProfile(std::string_view section, std::string_view name,
                                                     std::string_view type, std::string_view id) {
    if (!IsXml()) return std::string(name);
    // Tried in location 0 rather than in the current one, with the name as given, before a suffix
    // is split off.
    if (FindProfileNode(section, name, 0, type, id)) return std::string(name);
    if (const auto suffix = SplitLocationSuffix(name)) {
        if (FindProfileNode(section, suffix->first, suffix->second, type, id)) return suffix->first;
        // A name with a suffix is bound to its location, so a miss there does not fall back to the
        // others.
        return std::nullopt;
    }
    for (int index = 0; index < GetLocationCount(); ++index) {
        if (FindProfileNode(section, name, index, type, id)) return std::string(name);
    }
    return std::nullopt;
}

std::vector<std::string> TOrvProfiles::GetItems(std::string_view subKey, std::string_view type, bool withIds,
                                                bool allLocations, bool checkVisible) {
    return GetItemsByPath(Path(subKey), type, withIds, allLocations, checkVisible);
}

std::vector<std::string> TOrvProfiles::GetItemsByPath(std::string_view path, std::string_view type, bool withIds,
                                                      bool allLocations, bool checkVisible) {
    std::vector<std::string> items;
    if (!IsXml()) {
        const std::string& fileName = Current().LocalFileName();
        // No file name, or a file that is not a compound file, gives an empty list rather than an
        // error. The type, id, location and visibility arguments have no effect in this form.
        if (fileName.empty() || CompoundStorage::IsStorageFile(fileName) != S_OK) return items;
        try {
            const CompoundAccess file(fileName, path, false);
            file.storages.Last().GetStorageNames(items);
        } catch (const ECompDocError&) {
        }
        return items;
    }
    const std::string section = LastComponent(path);
    if (allLocations) {
        for (int index = 0; index < GetLocationCount(); ++index) {
            // ListLocation works on the current location, so the last one remains current after a
            // full listing.
            SetLocationIndex(index);
            ListLocation(items, section, type, checkVisible);
        }
    } else {
        ListLocation(items, section, type, checkVisible);
    }
    // The ids are removed only now, because ListLocation needs them in items to recognize a
    // profile it has already listed.
    if (withIds) return items;
    for (auto& item : items) {
        const auto [name, value] = SplitItem(item);
        // name is a view into item, so a separate string is made before item is overwritten.
        if (!value.empty()) item = std::string(name);
    }
    return items;
}

// Appends the current location's entries to items, which already hold those of earlier locations.
// If location 0 gave "A=1", an A with the Id 2 in location 1 becomes "A (1)=2", while one with the
// Id 1 is left out as the same profile.
void TOrvProfiles::ListLocation(std::vector<std::string>& items, std::string_view section, std::string_view type,
                                bool checkVisible) {
    const pugi::xml_node sectionNode = EnsureDocument().Section(section);
    auto firstNamed = [&](std::string_view name) {
        return std::ranges::find_if(items, [&](const std::string& item) {
            return EqualsIgnoringCase(SplitItem(item).first, name);
        });
    };
    for (const pugi::xml_node child : sectionNode.children()) {
        const pugi::xml_attribute nameAttribute = child.attribute("Name");
        // Comments and text between the elements are skipped here, as are elements without a name.
        if (child.type() != pugi::node_element || !nameAttribute) continue;
        if (!type.empty()) {
            const pugi::xml_attribute typeAttribute = child.attribute("Type");
            if (!typeAttribute || !EqualsIgnoringCase(typeAttribute.value(), type)) continue;
        }
        const std::string name = nameAttribute.value();
        // Points into items, so it is used only before the push_back that ends this round, which
        // may invalidate it.
        const auto first = firstNamed(name);
        std::string entry = name;
        // The same name from an earlier entry, with or without its Id, gets the suffix of
        // this location, so that both can be told apart and found.
        if (first != items.end()) entry += " (" + std::to_string(m_locationIndex) + ")";
        const pugi::xml_attribute idAttribute = child.attribute("Id");
        // Without an Id there is nothing to tell a repeated profile by, so the entry is listed
        // even if its name occurred before, and Visible is not consulted.
        if (!idAttribute) {
            items.push_back(std::move(entry));
            continue;
        }
        if (checkVisible) {
            const pugi::xml_attribute visible = child.attribute("Visible");
            const auto shown = Variant::FromText(visible.value(), VariantKind::Bool);
            // Hides the entry only when Visible is present and reads as false; a missing or
            // unreadable value leaves it listed.
            if (visible && shown && !shown->Bool()) continue;
        }
        if (first != items.end() && EqualsIgnoringCase(SplitItem(*first).second, idAttribute.value())) continue;
        items.push_back(entry + "=" + idAttribute.value());
    }
}

std::string TOrvProfiles::GetCurrent(std::string_view subKey) { return GetCurrentByPath(Path(subKey)); }

// Gives the id of the current profile in the XML form if one is stored, else its name; the
// compound form stores a name only.
std::string TOrvProfiles::GetCurrentByPath(std::string_view path) {
    if (IsXml()) {
        const pugi::xml_node section = EnsureDocument().Section(LastComponent(path));
        const std::string id = section.attribute("MRUId").value();
        return id.empty() ? section.attribute("MRUName").value() : id;
    }
    std::vector<std::uint8_t> name;
    try {
        const CompoundAccess file(Current().LocalFileName(), path, false);
        TStorageStream stream(kCurrentStream, false, StorageAccessKind::Read, file.storages.Last());
        ReadAll(stream, name, kMaxCurrentName);
    } catch (const ECompDocError&) {
        // A compound-file error on the way, in the file, the path or the stream, reads as having
        // no current profile.
        return {};
    }
    return std::string(name.begin(), name.end());
}

// Remembering the current profile is optional here, so standard exceptions are dropped.
// SetCurrentByPath lets them through, and Rename and Delete call that form.
void TOrvProfiles::SetCurrent(std::string_view subKey, std::string_view name, std::string_view type,
                              std::string_view id) {
    try {
        SetCurrentByPath(Path(subKey), name, type, id);
    } catch (const std::exception&) {
    }
}

void TOrvProfiles::SetCurrentByPath(std::string_view path, std::string_view name, std::string_view type,
                                    std::string_view id) {
    if (GetReadOnly()) return;
    if (IsXml()) {
        const std::string section = LastComponent(path);
        std::string found(name);
        try {
            // A name that cannot be found is stored as empty. The search may also change the
            // current location, so the section is fetched after it and belongs to the location
            // where the profile was found.
            if (!found.empty() && !FindProfileNode(section, found, -1, type, id)) found.clear();
        } catch (const std::exception&) {
            found.clear();
        }
        const pugi::xml_node sectionNode = EnsureDocument().Section(section);
        // A missing section is not created just to remember a name.
        if (!sectionNode) return;
        if (!id.empty())
            SetAttribute(sectionNode, "MRUId", id);
        else
            SetAttribute(sectionNode, "MRUName", found);
        return;
    }
    const std::string& fileName = Current().LocalFileName();
    // Opening for writing creates a missing file, so anything that is not yet a compound file is
    // turned away first.
    if (fileName.empty() || CompoundStorage::IsStorageFile(fileName) != S_OK) return;
    CompoundAccess file(fileName, path, true);
    {
        // The inner block closes the stream before the commit below.
        TStorageStream stream(kCurrentStream, true, StorageAccessKind::ReadWrite, file.storages.Last());
        WriteAll(stream, Bytes(name));
    }
    file.root.Commit();
}

void TOrvProfiles::Rename(std::string_view subKey, std::string_view oldName, std::string_view type,
                          std::string_view id, std::string_view newName) {
    RenameByPath(Path(subKey), oldName, type, id, newName);
}

void TOrvProfiles::RenameByPath(std::string_view path, std::string_view oldName, std::string_view type,
                                std::string_view id, std::string_view newName) {
    if (IsXml()) {
        const pugi::xml_node node = FindProfileNode(LastComponent(path), oldName, -1, type, id);
        if (!node) throw EOrvException(ProfileNotFoundText(oldName));
        // Only the document in memory changes; Save carries the new name into the file.
        SetAttribute(node, "Name", newName);
    } else {
        if (GetReadOnly()) return;
        CompoundAccess file(Current().LocalFileName(), path, true);
        file.storages.Last().RenameElement(oldName, newName);
        file.root.Commit();
    }
    // Comes after the renaming because the XML form looks the name up and would store an empty one
    // if newName did not exist yet.
    SetCurrentByPath(path, newName, type, id);
}

void TOrvProfiles::Delete(std::string_view subKey, std::string_view name, std::string_view type,
                          std::string_view id) {
    DeleteByPath(Path(subKey), name, type, id);
}

void TOrvProfiles::DeleteByPath(std::string_view path, std::string_view name, std::string_view type,
                                std::string_view id) {
    if (IsXml()) {
        const pugi::xml_node node = FindProfileNode(LastComponent(path), name, -1, type, id);
        if (!node) throw EOrvException(ProfileNotFoundText(name));
        // Tested after the search, since the search selects the location that holds the profile.
        // In a read-only location the profile stays and the call returns without an error.
        if (GetReadOnly()) return;
        node.parent().remove_child(node);
    } else {
        if (GetReadOnly()) return;
        CompoundAccess file(Current().LocalFileName(), path, true);
        try {
            // A storage error here is passed over, so deleting a name that is already gone still
            // goes on to reset the current profile.
            file.storages.Last().DeleteElement(name);
        } catch (const ECDStorageError&) {
        }
        file.root.Commit();
    }
    // The empty name skips the lookup in SetCurrentByPath and is stored as it is.
    SetCurrentByPath(path, {}, {}, {});
}

void TOrvProfiles::ReadStream(std::string_view subKey, std::string_view name, std::vector<std::uint8_t>& stream) {
    ReadStreamByPath(Path(subKey), name, stream);
}

void TOrvProfiles::ReadStreamByPath(std::string_view path, std::string_view name, std::vector<std::uint8_t>& stream) {
    // The XML form has no streams, so calling this there is an error of the caller, unlike a
    // missing profile.
    if (IsXml()) throw std::logic_error("profile streams belong to the compound-file form");
    const CompoundAccess file(Current().LocalFileName(), path, false);
    // Each profile is a storage of its own below path, with its content in one stream inside it.
    // Nothing is created when reading.
    TStorage profile(name, false, false, StorageAccessKind::Read, &file.storages.Last());
    TStorageStream data(kDataStream, false, StorageAccessKind::Read, profile);
    // Appended to what the caller's vector already holds, with no limit on the size.
    ReadAll(data, stream, SIZE_MAX);
}

void TOrvProfiles::WriteStream(std::string_view subKey, std::string_view name, std::span<const std::uint8_t> bytes) {
    WriteStreamByPath(Path(subKey), name, bytes);
}

void TOrvProfiles::WriteStreamByPath(std::string_view path, std::string_view name,
                                     std::span<const std::uint8_t> bytes) {
    if (IsXml()) throw std::logic_error("profile streams belong to the compound-file form");
    if (GetReadOnly()) return;
    CompoundAccess file(Current().LocalFileName(), path, true);
    {
        // The profile's storage is created on demand. data closes before profile, its parent, and
        // both close before the commit.
        TStorage profile(name, true, false, StorageAccessKind::ReadWrite, &file.storages.Last());
        TStorageStream data(kDataStream, true, StorageAccessKind::ReadWrite, profile);
        WriteAll(data, bytes);
    }
    file.root.Commit();
}

// The location must hold a document; Save checks that before calling.
void TOrvProfiles::SaveLocation(TRmFile& location) {
    const std::string& fileName = location.LocalFileName();
    if (fileName.empty()) return;
    const ProfileDocument& document = *location.Document();
    // A document that failed to load must not be written over the file it came from.
    if (document.Failed()) throw EOrvException(document.FailureText());
    if (const int error = WriteFileAtomically(fileName, document.Text()); error != 0)
        throw EOrvException("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

// Tries to write every writable location that holds a document, then drops those documents, so
// later reads load the files again. The last location is current afterwards.
void TOrvProfiles::Save() {
    if (!IsXml()) return;
    std::exception_ptr failure;
    std::vector<TRmFile*> saved;
    for (int index = 0; index < GetLocationCount(); ++index) {
        SetLocationIndex(index);
        TRmFile& location = Current();
        if (location.ReadOnly() || !location.Document()) continue;
        // Listed before the attempt, so a location whose saving fails loses its document and the
        // unsaved changes as well.
        saved.push_back(&location);
        try {
            SaveLocation(location);
        } catch (const std::exception&) {
            // Only the first failure is kept; the remaining locations are still saved and the
            // exception is raised at the end.
            if (!failure) failure = std::current_exception();
        }
    }
    for (TRmFile* location : saved) DropDocuments(*location);
    if (failure) std::rethrow_exception(failure);
}

void TOrvProfiles::Reload() {
    // Goes by the current location alone: while it has no document loaded, nothing is dropped, not
    // even in the other locations.
    if (!IsXml() || !Current().Document()) return;
    // Nothing is loaded here; EnsureDocument does that on the next access. Unsaved changes are
    // discarded, also in other stores that share the files.
    for (const auto& location : m_locations) DropDocuments(*location);
}

void TOrvProfiles::ReadProfileFileInfo(const std::string& fileName, std::string& root, std::string& type,
                                       std::string& id, std::string& name) {
    // Loaded apart from the stores, so neither their shared documents nor the current location are
    // touched.
    const auto document = ProfileDocument::Load(fileName);
    if (document->Failed()) throw EOrvException(document->FailureText());
    const pugi::xml_node element = document->Xml().document_element();
    if (!element) throw EOrvException("The file \"" + fileName + "\" holds no XML element");
    root = element.name();
    // An absent attribute leaves the caller's string as it was, so defaults can be set before the
    // call; root is replaced whenever an element is found.
    if (const auto attribute = element.attribute("Type")) type = attribute.value();
    if (const auto attribute = element.attribute("Id")) id = attribute.value();
    if (const auto attribute = element.attribute("Name")) name = attribute.value();
}

}  // namespace orv
