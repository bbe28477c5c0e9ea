#pragma once
// The hotspots of a set, in order; owned by the set. Adding, deleting and clearing take the
// set's lock, so a reader thread that matches a screen sees the collection before or after a
// change, never during one.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "platform/Filer.h"

namespace orv {

class TOrvHotspot;
class TOrvHotspots;

class TOrvHotspotItems final {
public:
    explicit TOrvHotspotItems(TOrvHotspots& set) : m_set(set) {}
    ~TOrvHotspotItems();
    TOrvHotspotItems(const TOrvHotspotItems&) = delete;
    TOrvHotspotItems& operator=(const TOrvHotspotItems&) = delete;

    // A new hotspot at the end, with the set's area and style.
    TOrvHotspot& Add();
    std::size_t Count() const { return m_items.size(); }
    // std::out_of_range beyond the end.
    TOrvHotspot& GetItem(std::size_t index) const { return *m_items.at(index); }
    // The user's removals: the set remembers them, so that saving to an XML store removes
    // their entries too. std::out_of_range beyond the end.
    void Delete(std::size_t index);
    void Clear();
    // Removal by a load, which replaces the set: nothing is remembered.
    void RemoveAll();
    bool Contains(const TOrvHotspot* hotspot) const;

    // Clear, then a copy (Assign) of each of source's hotspots.
    void Assign(const TOrvHotspotItems& source);

    // The hotspot list of the stream form, version 2.
    void SaveToStream(FilerWriter& writer) const;
    // Removes every hotspot, then reads versions 1 and 2. EReadError on values of the wrong
    // kind or a stream cut short; the hotspots read before stay. EConvertError for an Id
    // that is no GUID text.
    void LoadFromStream(FilerReader& reader);

    // Row texts against every hotspot, in order; fields of earlier hotspots are in fields
    // when later ones run.
    void MatchAll(const std::vector<std::string>& lines, THostFields& fields);

private:
    TOrvHotspots& m_set;
    std::vector<std::unique_ptr<TOrvHotspot>> m_items;
};

}  // namespace orv
