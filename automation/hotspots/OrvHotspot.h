#pragma once
// One hotspot definition: an area of the screen, a pattern, and how its matches look and what
// they send. A hotspot lives in the collection of a set (TOrvHotspots), whose area, style and
// profile store apply to it.
//
// Threads: definitions are edited on the main thread. A session may match screens on its
// reader thread meanwhile: every setter changes the definition under the set's lock and drops
// the compiled form, and matching works on a compiled snapshot taken under that lock.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/HotSpotItem.h"
#include "engine/session/HotspotTypes.h"
#include "engine/fields/HostFields.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "platform/Guid.h"

namespace orv {

class IKeyStringTarget;
class TOrvHotSpotField;
class TOrvHotspots;
class TXMLHotspotItemType;
struct CompiledHotspot;

// A text that is no GUID text given as an Id.
class EConvertError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TOrvHotspot final {
public:
    // A new hotspot: active, a new Id, the set's area and style (button without a set) with
    // that style's default colours. The set's collection makes its hotspots through Add.
    explicit TOrvHotspot(TOrvHotspots* ownerSet = nullptr);
    ~TOrvHotspot();
    TOrvHotspot(const TOrvHotspot&) = delete;
    TOrvHotspot& operator=(const TOrvHotspot&) = delete;

    bool Active() const { return m_active; }
    void SetActive(bool value);
    // Came from a read-only store location; never written back.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    // The hotspot's name ("Name" in XML).
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string value);
    // The area, 1-based; 0 means from the first or to the last row or column.
    std::int32_t StartRow() const { return m_startRow; }
    void SetStartRow(std::int32_t value);
    std::int32_t StartCol() const { return m_startCol; }
    void SetStartCol(std::int32_t value);
    std::int32_t EndRow() const { return m_endRow; }
    void SetEndRow(std::int32_t value);
    std::int32_t EndCol() const { return m_endCol; }
    void SetEndCol(std::int32_t value);
    TOrvHotspotViewAs ViewAs() const { return m_viewAs; }
    // Also sets Color and Background to the style's default colours.
    void SetViewAs(TOrvHotspotViewAs value);
    // The key string sent when the hotspot has no pattern items; "$1" takes group 1.
    const std::string& ActionFieldData() const { return m_actionFieldData; }
    void SetActionFieldData(std::string value);
    const std::string& ActionFieldDataVT() const { return m_actionFieldDataVT; }
    void SetActionFieldDataVT(std::string value);
    // When not empty, the hotspot's expression; the items then only choose the action.
    const std::string& Pattern() const { return m_pattern; }
    void SetPattern(std::string value);
    const std::string& Toolbar() const { return m_toolbar; }
    void SetToolbar(std::string value);
    ColorValue Color() const { return m_color; }
    void SetColor(ColorValue value);
    ColorValue Background() const { return m_background; }
    void SetBackground(ColorValue value);
    const THotspotItemList& Items() const { return m_items; }
    void AddItem(THotSpotItem item);
    void ClearItems();
    // Only stored; matching ignores it.
    TOrvHostTypes AllowedIn() const { return m_allowedIn; }
    void SetAllowedIn(TOrvHostTypes value) { m_allowedIn = value; }

    const Guid& Id() const { return m_id; }
    std::string IdText() const { return m_id.ToString(); }
    // EConvertError, the Id unchanged, for anything but "{8-4-4-4-12}" hexadecimal digits.
    void SetId(std::string_view text);
    TOrvHotspots* OwnerSet() const { return m_ownerSet; }
    // The profile-store location the hotspot was read from; 0 for a new one.
    std::int32_t LocationIndex() const { return m_locationIndex; }
    void SetLocationIndex(std::int32_t value) { m_locationIndex = value; }

    // Copies Active, the area, Description, ActionFieldData(VT), Pattern, the colours, ViewAs,
    // Id and AllowedIn; not Toolbar, ReadOnly, LocationIndex, the items or the set.
    void Assign(const TOrvHotspot& source);

    // Row texts (entry 0 is row 1) of the visible protected fields; every match in the
    // hotspot's area becomes a hotspot field spliced into fields. Never raises.
    void MatchLines(const std::vector<std::string>& lines, THostFields& fields);
    // The set's OnHotspotPressed decides; with ExecuteDefault the field's ActionText goes to
    // target (nothing for a null target or without a handler).
    void Press(IKeyStringTarget* target, TOrvHotSpotField& field);

    // The "Hotspot" element alone, without a declaration.
    std::string GetXml() const;
    // Text without a declaration gets one. Raises for broken XML, a flag that is no boolean
    // or an Id that is no GUID text.
    void SetXml(std::string_view text);
    // Reads the element's values over the current ones; items are appended.
    void LoadFromNode(const TXMLHotspotItemType& node);
    void SaveToNode(TXMLHotspotItemType& node) const;
    // XML store of the set only: the entry of section "HotSpots", its location remembered.
    // Failures are swallowed; the hotspot keeps what it had.
    void LoadProfileEntry(std::string_view entryName);
    // Writes the hotspot as its entry at LocationIndex (the first writable location when that
    // one is read-only). EOrvException "Property OrvProfiles is empty!" without a store.
    void SaveProfileEntry();

    // The compiled definition; built on first use after a change. Call under the set's lock.
    std::shared_ptr<const CompiledHotspot> Compiled();

    // Expires when the hotspot goes: a holder outside the set (an automation object) checks it
    // before every use of the hotspot.
    std::weak_ptr<const void> Lifetime() const { return m_lifetime; }

private:
    template <class Change>
    void Edit(Change change);

    TOrvHotspots* m_ownerSet;
    bool m_active = true;
    bool m_readOnly = false;
    std::string m_description;
    std::int32_t m_startRow = 0;
    std::int32_t m_startCol = 0;
    std::int32_t m_endRow = 0;
    std::int32_t m_endCol = 0;
    TOrvHotspotViewAs m_viewAs = TOrvHotspotViewAs::hsButton;
    std::string m_actionFieldData;
    std::string m_actionFieldDataVT;
    std::string m_pattern;
    std::string m_toolbar;
    ColorValue m_color = 0;
    ColorValue m_background = kColorNone;
    THotspotItemList m_items;
    TOrvHostTypes m_allowedIn;
    Guid m_id;
    std::int32_t m_locationIndex = 0;
    std::shared_ptr<const CompiledHotspot> m_compiled;  // null after a change
    std::shared_ptr<const void> m_lifetime = std::make_shared<const char>('\0');
};

}  // namespace orv
