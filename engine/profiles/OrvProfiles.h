#pragma once
// The profile store: where every persistable component keeps its named settings
// ("profiles"), in one of two forms:
//   - stXML: one XML file, root ORVANE, one element per section (named by the component's
//     sub-key), one element per profile. The section element carries MRUId and MRUName,
//     the last used profile. Changes stay in the parsed document until Save.
//   - stOLEDOC: one compound file, storage Key, a storage per section holding the stream
//     "Current" (the last used profile's name) and a storage per profile holding the
//     stream "Data" (the profile's bytes). Every change is committed at once.
// A store has one or more locations (files); location 0 is "local". Every store in the
// process that names the same XML file shares one parsed document, so a profile written
// through one store is seen at once by the others.
//
// Paths: the operations that take a sub-key use the path Key + "\" + SubKey and call their
// ByPath twins. In the XML form only the path's last component counts: it names the
// section. "\" and "/" both separate components.
//
// Threads: stores and their documents are used from the main thread only; a remote file
// is fetched synchronously there when a location gets its URL.
#include "engine/profiles/AdvHttp.h"
#include "engine/profiles/RmFile.h"
#include "platform/Component.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace orv {

enum class TStreamingType : std::uint8_t { stXML, stOLEDOC };

class TOrvProfiles final : public Component {
public:
    static constexpr std::string_view kXmlKey = "ORVANE";

    // One location "local" without a file; Key "Default"; the XML form.
    explicit TOrvProfiles(Component* owner = nullptr);
    // Frees the locations (temporary copies are deleted). Unsaved changes are lost unless
    // another store still shares the document.
    ~TOrvProfiles() override;
    TOrvProfiles(const TOrvProfiles&) = delete;
    TOrvProfiles& operator=(const TOrvProfiles&) = delete;

    // The current location's file name or URL; setting it resolves it (see
    // TRmFile::SetFileName, which may fetch a URL and raise EInetError).
    const std::string& FileName() const;
    void SetFileName(const std::string& fileName);
    // The text for a profile name that is not there: 'Profile "NAME" not found!', or, when the
    // current location's file does not exist, a text that says the file is missing.
    std::string ProfileNotFoundText(std::string_view name) const;
    // "ORVANE" in the XML form, else the stored key.
    std::string Key() const;
    void SetKey(std::string_view key) { m_key = key; }
    TStreamingType StreamingType() const { return m_streamingType; }
    // stXML also stores "ORVANE" as the key.
    void SetStreamingType(TStreamingType type);

    // The store's own client for remote files, owned by the store: set its CA file,
    // credentials prompt or time-outs before giving a URL.
    TAdvHttp& Http() { return *m_http; }

    // XML form. The XML text of the profile (FindProfileNode, location -1), and the
    // location where it was found becomes current; empty when not found, and then
    // location 0 becomes current.
    std::string ReadProfile(std::string_view section, std::string_view name, std::string_view type = {},
                            std::string_view id = {});
    // XML form. Stores one profile element (ProfileDocument::WriteProfile) in the cached
    // document of location (below 0, outside the list, or read-only: the first writable
    // location); nothing reaches the file before Save. std::runtime_error "The target
    // configuration file is readonly" when no location is writable; EOrvException for
    // text that is no XML element or a file that could not be read.
    void WriteProfile(std::string_view section, std::string_view xml, int location = -1);
    // The name under which the profile exists: name when location 0 has it; else, for a
    // name with a location suffix " (n)", the shortened name when location n has it; else
    // name when any location has it. None when nothing has it. The compound-file form
    // answers name.
    std::optional<std::string> FindProfile(std::string_view section, std::string_view name,
                                           std::string_view type = {}, std::string_view id = {});
    // The profile element: the current location is searched; when that fails, a name with a
    // location suffix " (n)" (n one digit) is searched shortened in location n, any other
    // name in every location from 0 on. location >= 0 searches only that location. The
    // location where the search ended stays current. Null when not found.
    pugi::xml_node FindProfileNode(std::string_view section, std::string_view name, int location,
                                   std::string_view type = {}, std::string_view id = {});

    // The profile names of the section. XML form: every location (allLocations) or the
    // current one; a name already listed gets " (n)", n being the location; a profile
    // with an Id that an earlier entry of that name has is listed once; with checkVisible
    // a profile whose Visible reads false is left out; withIds gives "name=Id" for
    // profiles with an Id. Compound-file form: the profile storages. Failures of the
    // compound file give what was listed so far.
    std::vector<std::string> GetItems(std::string_view subKey, std::string_view type = {}, bool withIds = false,
                                      bool allLocations = true, bool checkVisible = false);
    std::vector<std::string> GetItemsByPath(std::string_view path, std::string_view type = {}, bool withIds = false,
                                            bool allLocations = true, bool checkVisible = false);

    // The last used profile: MRUId, else MRUName (XML); the "Current" stream, at most 255
    // bytes (compound file). Empty when there is none or the file cannot be read.
    std::string GetCurrent(std::string_view subKey);
    std::string GetCurrentByPath(std::string_view path);
    // Records the last used profile when the current location is writable. XML: a name
    // that is not found becomes empty; an id goes to MRUId, else the name to MRUName.
    // Compound file: only in an existing compound file. SetCurrent swallows every error.
    void SetCurrent(std::string_view subKey, std::string_view name, std::string_view type = {},
                    std::string_view id = {});
    void SetCurrentByPath(std::string_view path, std::string_view name, std::string_view type = {},
                          std::string_view id = {});

    // Renames the profile and records newName as the last used one. XML: EOrvException
    // "Profile "NAME" not found!"; compound file: ECDStorageError. Nothing happens to a
    // compound file of a read-only location.
    void Rename(std::string_view subKey, std::string_view oldName, std::string_view type, std::string_view id,
                std::string_view newName);
    void RenameByPath(std::string_view path, std::string_view oldName, std::string_view type, std::string_view id,
                      std::string_view newName);
    // Removes the profile (not in a read-only location) and records an empty last used
    // profile. XML: EOrvException "Profile "NAME" not found!"; compound file: a profile
    // that is not there is no error.
    void Delete(std::string_view subKey, std::string_view name, std::string_view type = {},
                std::string_view id = {});
    void DeleteByPath(std::string_view path, std::string_view name, std::string_view type = {},
                      std::string_view id = {});

    // Compound-file form only (std::logic_error in the XML form). Appends the profile's
    // "Data" stream to stream; ECDStorageError or ECDStreamError when it cannot be read.
    void ReadStream(std::string_view subKey, std::string_view name, std::vector<std::uint8_t>& stream);
    void ReadStreamByPath(std::string_view path, std::string_view name, std::vector<std::uint8_t>& stream);
    // Replaces the profile's "Data" stream with bytes and commits, creating the file and
    // storages on the way; nothing in a read-only location. A file that is not a compound
    // file is refused (ECDStorageError), never replaced.
    void WriteStream(std::string_view subKey, std::string_view name, std::span<const std::uint8_t> bytes);
    void WriteStreamByPath(std::string_view path, std::string_view name, std::span<const std::uint8_t> bytes);

    // XML form: writes the cached document of every writable location that has one, each
    // through a temporary file renamed over the old one, and then drops the cached
    // documents of those files in every store (also after a failure). A document whose
    // file could not be read is not written: EOrvException naming the file, after the
    // other locations were saved. A write failure raises EOrvException "Cannot create
    // file ...". The last location is current afterwards.
    void Save();
    // When the current location holds a cached document (XML form), drops the documents
    // of every location's file in every store, so the next access reads the files again.
    void Reload();

    bool GetReadOnly() const;
    int GetLocationCount() const { return static_cast<int>(m_locations.size()); }
    int GetLocationIndex() const { return m_locationIndex; }
    // An index outside the list is ignored.
    void SetLocationIndex(int index);
    const TRmFile& GetLocation(int index) const { return *m_locations.at(static_cast<std::size_t>(index)); }
    // Adds a location unless one has the same file name (as the file system compares).
    void AddLocation(std::string_view name, const std::string& fileName, bool deleteOnRelease);

    // The root element's name and its Type, Id and Name attributes of an XML file; an
    // absent attribute leaves its output unchanged. EOrvException when the file cannot be
    // read or parsed.
    static void ReadProfileFileInfo(const std::string& fileName, std::string& root, std::string& type,
                                    std::string& id, std::string& name);

private:
    std::string Path(std::string_view subKey) const;
    TRmFile& Current() const { return *m_locations[static_cast<std::size_t>(m_locationIndex)]; }
    ProfileDocument& EnsureDocument();
    void DropDocuments(TRmFile& location);
    void ListLocation(std::vector<std::string>& items, std::string_view section, std::string_view type,
                      bool checkVisible);
    void SaveLocation(TRmFile& location);
    bool IsXml() const { return m_streamingType == TStreamingType::stXML; }

    std::string m_key = "Default";
    TStreamingType m_streamingType = TStreamingType::stXML;
    TAdvHttp* m_http;  // an owned component
    std::vector<std::unique_ptr<TRmFile>> m_locations;
    int m_locationIndex = 0;
};

}  // namespace orv
