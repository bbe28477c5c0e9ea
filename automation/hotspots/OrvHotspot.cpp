#include "automation/hotspots/OrvHotspot.h"

#include <mutex>

#include "automation/hotspots/CompiledHotspot.h"
#include "automation/hotspots/HotspotXml.h"
#include "automation/hotspots/OrvHotspots.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlUtils.h"
#include "engine/session/IOrvHotspotPress.h"
#include "platform/Format.h"

namespace orv {

namespace {

// An area attribute: a missing one is the set's value (the writer leaves out exactly those),
// one that is no integer number 0.
std::int32_t AreaOr(const XmlNode& node, const char* name, std::int32_t missing) {
    if (!node.HasAttribute(name)) return missing;
    return ParseInt32(node.GetText(name), IntegerSyntax{}).value_or(0);
}

// The set's area and style, which a hotspot's element leaves out when its own are the same.
struct SetDefaults {
    std::int32_t startRow = 0, startCol = 0, endRow = 0, endCol = 0;
    TOrvHotspotViewAs viewAs = TOrvHotspotViewAs::hsNone;
};

SetDefaults DefaultsOf(const TOrvHotspots* set) {
    if (!set) return {};
    return {set->StartRow(), set->StartCol(), set->EndRow(), set->EndCol(), set->ViewAs()};
}

bool HasText(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 32) return true;
    }
    return false;
}

// Written only when it differs from the set's value.
void SetAreaIfOwn(XmlNode& node, const char* name, std::int32_t value, std::int32_t setValue) {
    if (value != setValue) node.SetInteger(name, value);
}

// A flag of "HostType": surrounding blanks are ignored, missing or empty reads false.
bool HostFlag(const TXMLHostTypeType& node, const char* name) {
    std::string text = node.GetText(name);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    const auto value = Variant::FromText(text, VariantKind::Bool);
    if (!value) throw EXmlConversionError(Format("'%s' is not a valid boolean value", text.c_str()));
    return value->Bool();
}

}  // namespace

TOrvHotspot::TOrvHotspot(TOrvHotspots* ownerSet) : m_ownerSet(ownerSet), m_id(Guid::Create()) {
    SetViewAs(TOrvHotspotViewAs::hsButton);
    if (!ownerSet) return;
    m_startRow = ownerSet->StartRow();
    m_startCol = ownerSet->StartCol();
    m_endRow = ownerSet->EndRow();
    m_endCol = ownerSet->EndCol();
    SetViewAs(ownerSet->ViewAs());
}

TOrvHotspot::~TOrvHotspot() = default;

template <class Change>
void TOrvHotspot::Edit(Change change) {
    if (!m_ownerSet) {
        change();
        m_compiled.reset();
        return;
    }
    std::scoped_lock lock(m_ownerSet->DefinitionLock());
    change();
    m_compiled.reset();
}

void TOrvHotspot::SetActive(bool value) {
    Edit([&] { m_active = value; });
}
void TOrvHotspot::SetDescription(std::string value) {
    Edit([&] { m_description = std::move(value); });
}
void TOrvHotspot::SetStartRow(std::int32_t value) {
    Edit([&] { m_startRow = value; });
}
void TOrvHotspot::SetStartCol(std::int32_t value) {
    Edit([&] { m_startCol = value; });
}
void TOrvHotspot::SetEndRow(std::int32_t value) {
    Edit([&] { m_endRow = value; });
}
void TOrvHotspot::SetEndCol(std::int32_t value) {
    Edit([&] { m_endCol = value; });
}
void TOrvHotspot::SetViewAs(TOrvHotspotViewAs value) {
    Edit([&] {
        m_viewAs = value;
        m_color = TOrvHotspots::DefaultForeground(value);
        m_background = TOrvHotspots::DefaultBackground(value);
    });
}
void TOrvHotspot::SetActionFieldData(std::string value) {
    Edit([&] { m_actionFieldData = std::move(value); });
}
void TOrvHotspot::SetActionFieldDataVT(std::string value) {
    Edit([&] { m_actionFieldDataVT = std::move(value); });
}
void TOrvHotspot::SetPattern(std::string value) {
    Edit([&] { m_pattern = std::move(value); });
}
void TOrvHotspot::SetToolbar(std::string value) {
    Edit([&] { m_toolbar = std::move(value); });
}
void TOrvHotspot::SetColor(ColorValue value) {
    Edit([&] { m_color = value; });
}
void TOrvHotspot::SetBackground(ColorValue value) {
    Edit([&] { m_background = value; });
}
void TOrvHotspot::AddItem(THotSpotItem item) {
    Edit([&] { m_items.push_back(std::make_unique<THotSpotItem>(std::move(item))); });
}
void TOrvHotspot::ClearItems() {
    Edit([&] { m_items.clear(); });
}

void TOrvHotspot::SetId(std::string_view text) {
    const auto id = Guid::Parse(text);
    if (!id) throw EConvertError(Format("'%.*s' is not a valid GUID value", static_cast<int>(text.size()), text.data()));
    m_id = *id;
}

void TOrvHotspot::Assign(const TOrvHotspot& source) {
    if (&source == this) return;
    Edit([&] {
        m_active = source.m_active;
        m_startRow = source.m_startRow;
        m_startCol = source.m_startCol;
        m_endRow = source.m_endRow;
        m_endCol = source.m_endCol;
        m_description = source.m_description;
        m_actionFieldData = source.m_actionFieldData;
        m_actionFieldDataVT = source.m_actionFieldDataVT;
        m_pattern = source.m_pattern;
        m_color = source.m_color;
        m_background = source.m_background;
        m_viewAs = source.m_viewAs;
        m_id = source.m_id;
        m_allowedIn = source.m_allowedIn;
    });
}

std::shared_ptr<const CompiledHotspot> TOrvHotspot::Compiled() {
    if (!m_compiled) m_compiled = std::make_shared<const CompiledHotspot>(*this);
    return m_compiled;
}

void TOrvHotspot::MatchLines(const std::vector<std::string>& lines, THostFields& fields) {
    std::shared_ptr<const CompiledHotspot> compiled;
    if (m_ownerSet) {
        std::scoped_lock lock(m_ownerSet->DefinitionLock());
        compiled = Compiled();
    } else {
        compiled = Compiled();
    }
    compiled->Match(lines, fields);
}

void TOrvHotspot::Press(IKeyStringTarget* target, TOrvHotSpotField& field) {
    bool executeDefault = false;
    if (m_ownerSet && m_ownerSet->OnHotspotPressed) m_ownerSet->OnHotspotPressed(field, executeDefault);
    if (executeDefault && target) target->SendKeys(field.ActionText());
}

// ---- XML ----

std::string TOrvHotspot::GetXml() const {
    auto node = NewHotspot();
    SaveToNode(node);
    return ProfileDocument::ElementText(node.Node());
}

void TOrvHotspot::SetXml(std::string_view text) { LoadFromNode(GetHotspot(ParseXmlDocument(text))); }

void TOrvHotspot::SaveToNode(TXMLHotspotItemType& node) const {
    const SetDefaults set = DefaultsOf(m_ownerSet);
    node.SetText("Name", m_description);
    node.SetText("Id", IdText());
    if (!m_active) node.SetBoolean("Active", false);
    SetAreaIfOwn(node, "StartRow", m_startRow, set.startRow);
    SetAreaIfOwn(node, "StartCol", m_startCol, set.startCol);
    SetAreaIfOwn(node, "EndRow", m_endRow, set.endRow);
    SetAreaIfOwn(node, "EndCol", m_endCol, set.endCol);
    if (m_viewAs != set.viewAs) node.SetText("ViewAs", ViewAsToText(m_viewAs));
    if (HasText(m_toolbar)) node.SetText("Toolbar", m_toolbar);
    if (HasText(m_actionFieldData)) node.SetText("ActionFieldData", m_actionFieldData);
    if (HasText(m_actionFieldDataVT)) node.SetText("ActionFieldDataVT", m_actionFieldDataVT);
    if (HasText(m_pattern)) node.SetText("Pattern", m_pattern);
    node.SetText("FgColor", ColorToText(m_color));
    node.SetText("BgColor", ColorToText(m_background));
    TXMLHostTypeType hostType = node.HostType();
    hostType.SetAllowedIn3270(m_allowedIn.Contains(TOrvHostType::ht3270));
    hostType.SetAllowedIn5250(m_allowedIn.Contains(TOrvHostType::ht5250));
    hostType.SetAllowedInVt(m_allowedIn.Contains(TOrvHostType::htVt));
    for (const auto& item : m_items) {
        auto element = node.Add();
        item->Save(element);
    }
}

void TOrvHotspot::LoadFromNode(const TXMLHotspotItemType& node) {
    const SetDefaults set = DefaultsOf(m_ownerSet);
    if (node.HasAttribute("Id")) SetId(node.GetText("Id"));
    // Any text but a false one leaves the hotspot active.
    if (node.HasAttribute("Active")) {
        const auto active = Variant::FromText(node.GetText("Active"), VariantKind::Bool);
        SetActive(!active || active->Bool());
    }
    SetDescription(node.GetText("Name"));
    SetStartRow(AreaOr(node, "StartRow", set.startRow));
    SetStartCol(AreaOr(node, "StartCol", set.startCol));
    SetEndRow(AreaOr(node, "EndRow", set.endRow));
    SetEndCol(AreaOr(node, "EndCol", set.endCol));
    SetViewAs(node.HasAttribute("ViewAs") ? TextToViewAs(node.GetText("ViewAs")) : set.viewAs);
    SetToolbar(node.GetText("Toolbar"));
    SetActionFieldData(node.GetText("ActionFieldData"));
    SetActionFieldDataVT(node.GetText("ActionFieldDataVT"));
    SetPattern(node.GetText("Pattern"));
    if (node.HasAttribute("FgColor")) SetColor(TextToColor(node.GetText("FgColor")));
    if (node.HasAttribute("BgColor")) SetBackground(TextToColor(node.GetText("BgColor")));
    TOrvHostTypes allowed;
    if (node.HasHostType()) {
        const TXMLHostTypeType hostType = node.HostType();
        if (HostFlag(hostType, "AllowedIn3270")) allowed.Include(TOrvHostType::ht3270);
        if (HostFlag(hostType, "AllowedIn5250")) allowed.Include(TOrvHostType::ht5250);
        if (HostFlag(hostType, "AllowedInVt")) allowed.Include(TOrvHostType::htVt);
    }
    SetAllowedIn(allowed.Empty() ? kAllHostTypes : allowed);
    for (std::size_t i = 0; i < node.Count(); ++i) AddItem(THotSpotItem::Create(node.Items(i)));
}

// ---- Profile entries ----

void TOrvHotspot::LoadProfileEntry(std::string_view entryName) {
    TOrvProfiles* store = m_ownerSet ? m_ownerSet->OrvProfiles() : nullptr;
    if (!store || store->StreamingType() != TStreamingType::stXML) return;
    try {
        const std::string xml = store->ReadProfile(TOrvHotspots::kXmlSection, entryName);
        m_readOnly = store->GetReadOnly();
        m_locationIndex = store->GetLocationIndex();
        SetXml(xml);
    } catch (const std::exception&) {
        // An entry that cannot be read leaves the hotspot as it was added.
    }
}

void TOrvHotspot::SaveProfileEntry() {
    TOrvProfiles* store = m_ownerSet ? m_ownerSet->OrvProfiles() : nullptr;
    if (!store) throw EOrvException(std::string(TOrvHotspots::kProfilesEmpty));
    if (store->StreamingType() != TStreamingType::stXML) return;
    store->WriteProfile(TOrvHotspots::kXmlSection, GetXml(), m_locationIndex);
}

}  // namespace orv
