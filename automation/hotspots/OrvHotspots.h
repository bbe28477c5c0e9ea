#pragma once
// A hotspot set: a default area and style, and the hotspots (TOrvHotspotItems). A session
// bound to the set matches it against every new field list (IOrvHotspots); the emulator and
// programs press the hotspot fields it made (IOrvHotspotPress).
//
// Stored forms: the stream form (".orh" files, the "Data" stream of a compound-file store),
// the XML form ("HotspotGroup"), and an XML profile store, where every hotspot is an entry of
// the section "HotSpots" and the store holds one set made of all of them.
//
// Threads: the set is a component of the main thread: loading, saving, editing and pressing
// run there. MatchScreen runs on whatever thread the session matches on; it works on a snapshot
// of the compiled definitions taken under DefinitionLock(), which every change also takes.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/OrvHotspot.h"
#include "automation/hotspots/OrvHotspotItems.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/IOrvHotspotPress.h"
#include "engine/session/IOrvHotspots.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"

namespace orv {

class TXMLHotspotsType;

// Sender is the pressed field; setting executeDefault sends its key string.
using THotSpotPressedEvent = std::function<void(TOrvHotSpotField& sender, bool& executeDefault)>;

class TOrvHotspots final : public Component, public IOrvHotspots, public IOrvHotspotPress {
public:
    static constexpr std::string_view kXmlSection = "HotSpots";
    static constexpr std::string_view kProfilesEmpty = "Property OrvProfiles is empty!";

    explicit TOrvHotspots(Component* owner = nullptr);
    ~TOrvHotspots() override;

    static ColorValue DefaultForeground(TOrvHotspotViewAs viewAs);
    static ColorValue DefaultBackground(TOrvHotspotViewAs viewAs);

    // The default area and style of new hotspots.
    std::int32_t StartRow() const { return m_startRow; }
    void SetStartRow(std::int32_t value) { m_startRow = value; }
    std::int32_t StartCol() const { return m_startCol; }
    void SetStartCol(std::int32_t value) { m_startCol = value; }
    std::int32_t EndRow() const { return m_endRow; }
    void SetEndRow(std::int32_t value) { m_endRow = value; }
    std::int32_t EndCol() const { return m_endCol; }
    void SetEndCol(std::int32_t value) { m_endCol = value; }
    TOrvHotspotViewAs ViewAs() const { return m_viewAs; }
    void SetViewAs(TOrvHotspotViewAs value) { m_viewAs = value; }

    TOrvHotspotItems& Items() { return m_items; }
    const TOrvHotspotItems& Items() const { return m_items; }
    void SetItems(const TOrvHotspotItems& items) { m_items.Assign(items); }

    // The section in non-XML stores; "OrvHotspots" at first.
    const std::string& SubKey() const { return m_subKey; }
    void SetSubKey(std::string value) { m_subKey = std::move(value); }

    THotSpotPressedEvent OnHotspotPressed;

    // Name of the loaded set: a profile name or a file path. Setting it loads: an empty name
    // zeroes the default area and style and keeps the hotspots; another name removes every
    // hotspot and loads the stored set of that name, or, when there is none (no store, no
    // such compound-file profile, or an XML store and a name that is a file), the file.
    const std::string& HotspotName() const { return m_hotspotName; }
    void SetHotspotName(const std::string& name);
    TOrvProfiles* OrvProfiles() const { return m_profiles.Get(); }
    // Links the store and loads its last used set (LoadCurrent); linking the same store again
    // does nothing.
    void SetOrvProfiles(TOrvProfiles* store);

    // Copies the area, style, SubKey, HotspotName and the store link as values (nothing is
    // loaded), then the hotspots.
    void Assign(const TOrvHotspots& source);

    // IOrvHotspots
    void MatchScreen(const std::shared_ptr<THostFields>& fields) override;
    // IOrvHotspotPress: only fields of this set's hotspots are pressed.
    void Press(IKeyStringTarget* target, TOrvHotSpotField& field) override;

    // Stream form: the set header (version 1) and the hotspot list.
    void SaveToStream(FilerWriter& writer) const;
    void LoadFromStream(FilerReader& reader);
    // Creates or replaces the file (through a temporary file).
    void SaveToFile(const std::string& fileName) const;
    // Loads the file when it exists (read and stream errors pass on); HotspotName becomes the
    // file name in every case.
    void LoadFromFile(const std::string& fileName);

    // XML form: the "HotspotGroup" element alone, without a declaration.
    std::string GetXml() const;
    // Raises for broken XML and values that do not convert; the hotspots read before stay.
    void SetXml(std::string_view text);
    TXMLHotspotsType SaveToDoc() const;
    void LoadFromNode(const TXMLHotspotsType& node);

    // "HotSpots" with an XML store, else SubKey.
    std::string GetProfileSection() const;
    // Compound-file store: the set stored as name (failures end the load silently). XML
    // store: every entry of "HotSpots" in every location, whatever the name.
    void LoadFromProfile(const std::string& name);
    // Compound-file store: the stream form as profile name. XML store: every hotspot that is
    // not read-only as its entry, and the entries of hotspots deleted since the last load go.
    // EOrvException "Property OrvProfiles is empty!" without a store.
    void SaveToProfile(const std::string& name);
    // The section's last used set.
    void LoadCurrent();

    // Taken by every change of a definition or of the collection, and by MatchScreen to take
    // its snapshot.
    std::recursive_mutex& DefinitionLock() const { return m_definitionLock; }

    // Called by the collection: an entry to remove from the XML store at the next save.
    void RememberDeletion(const TOrvHotspot& hotspot);
    void ForgetDeletions() { m_deleted.clear(); }

private:
    struct Deletion {
        std::string name;
        std::string id;
    };

    // LoadFromProfile, answering whether a set was found (a compound-file store's profile
    // read, or an XML store's entries listed).
    bool LoadStoredSet(const std::string& name);
    void RemoveDeletedEntries(TOrvProfiles& store);

    mutable std::recursive_mutex m_definitionLock;
    std::int32_t m_startRow = 0;
    std::int32_t m_startCol = 0;
    std::int32_t m_endRow = 0;
    std::int32_t m_endCol = 0;
    TOrvHotspotViewAs m_viewAs = TOrvHotspotViewAs::hsNone;
    TOrvHotspotItems m_items;
    std::string m_subKey = "OrvHotspots";
    std::string m_hotspotName;
    ComponentLink<TOrvProfiles> m_profiles;
    std::vector<Deletion> m_deleted;
};

}  // namespace orv
