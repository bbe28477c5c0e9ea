/*
 * Holds a hotspot set's defaults and moves the whole set between memory and its stored forms:
 * stream, file, XML and profile store. Loads replace the defaults where the form carries them,
 * forget pending deletions, empty the collection and refill it through Add. Saving to an XML store
 * works entry by entry, so deletions by the user are collected in between and carried out at the
 * next save. Matching and pressing are handed on to the collection and to the hotspot behind the
 * field.
 */
#include "automation/hotspots/OrvHotspots.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "automation/hotspots/CompiledHotspot.h"
#include "automation/hotspots/HotspotXml.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"

namespace orv {

namespace {

// Versions the set header alone; the hotspot list that follows it in the stream carries its own
// version.
constexpr std::int32_t kHeaderVersion = 1;
constexpr ColorValue kBlack = 0x000000;
constexpr ColorValue kBlue = 0xFF0000;
constexpr ColorValue kButtonFace = kSystemColorBase + 15;

// A text that ParseInt32 does not accept counts as 0, which in an area means no limit on that
// side, so it does not stop a load.
std::int32_t IntegerOr0(const XmlNode& node, const char* name) {
    return ParseInt32(node.GetText(name), IntegerSyntax{}).value_or(0);
}

}  // namespace

TOrvHotspots::TOrvHotspots(Component* owner) : Component(owner), m_items(*this) {}

// The hotspots are removed in the body, while the lock that RemoveAll takes and the set they point
// back to still exist.
TOrvHotspots::~TOrvHotspots() {
    BeginDestroy();
    m_items.RemoveAll();
}

ColorValue TOrvHotspots::DefaultForeground(TOrvHotspotViewAs viewAs) {
    switch (viewAs) {
        case TOrvHotspotViewAs::hsLink:
        case TOrvHotspotViewAs::hsHover:
            return kBlue;
        default:
            return kBlack;
    }
}

// Pairs with DefaultForeground: hsButton gives black on the button face, hsLink gives blue with
// kColorNone as background.
ColorValue TOrvHotspots::DefaultBackground(TOrvHotspotViewAs viewAs) {
    switch (viewAs) {
        case TOrvHotspotViewAs::hsPlain:
        case TOrvHotspotViewAs::hsButton:
            return kButtonFace;
        default:
            return kColorNone;
    }
}

void TOrvHotspots::Assign(const TOrvHotspots& source) {
    if (&source == this) return;
    m_endCol = source.m_endCol;
    m_endRow = source.m_endRow;
    m_startRow = source.m_startRow;
    m_startCol = source.m_startCol;
    m_viewAs = source.m_viewAs;
    m_subKey = source.m_subKey;
    m_hotspotName = source.m_hotspotName;
    // Sets the link directly and not through SetOrvProfiles, which would load the store's current
    // set over the values being copied.
    m_profiles = source.m_profiles.Get();
    // The hotspots replaced here go through Clear and are remembered as deletions, so the next
    // save to an XML store removes their entries.
    m_items.Assign(source.m_items);
}

// ---- Matching and pressing ----

void TOrvHotspots::MatchScreen(const std::shared_ptr<THostFields>& fields) {
    if (!fields) return;
    // The row texts are built once before the first match, so every hotspot tests the same text,
    // whatever fields earlier ones have spliced in.
    m_items.MatchAll(HotspotRowTexts(*fields), *fields);
}

void TOrvHotspots::Press(IKeyStringTarget* target, TOrvHotSpotField& field) {
    // The field may outlive its hotspot (a screen kept in the history); a deleted hotspot is
    // never reached through it.
    if (!m_items.Contains(field.Hotspot())) return;
    field.Hotspot()->Press(target, field);
}

// ---- Stream form ----

void TOrvHotspots::SaveToStream(FilerWriter& writer) const {
    writer.WriteInteger(kHeaderVersion);
    writer.WriteInteger(m_startRow);
    writer.WriteInteger(m_startCol);
    writer.WriteInteger(m_endRow);
    writer.WriteInteger(m_endCol);
    writer.WriteInteger(static_cast<std::int32_t>(m_viewAs));
    writer.WriteString(m_hotspotName);
    m_items.SaveToStream(writer);
}

void TOrvHotspots::LoadFromStream(FilerReader& reader) {
    reader.ReadInteger();  // the header version; every version reads alike
    m_startRow = reader.ReadInteger();
    m_startCol = reader.ReadInteger();
    m_endRow = reader.ReadInteger();
    m_endCol = reader.ReadInteger();
    m_viewAs = static_cast<TOrvHotspotViewAs>(reader.ReadInteger() & 0xFF);
    m_hotspotName = reader.ReadString();
    // Reached only when the whole header could be read; a stream that fails before this point
    // leaves the hotspots and the pending deletions as they were.
    m_deleted.clear();
    m_items.LoadFromStream(reader);
}

void TOrvHotspots::SaveToFile(const std::string& fileName) const {
    FilerWriter writer;
    SaveToStream(writer);
    // The stream form is complete in memory before the file is touched, so a failure while
    // building it leaves an existing file alone.
    const auto& bytes = writer.Bytes();
    const int error = WriteFileAtomically(
        fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error != 0) throw EOrvException(Format("Cannot create file \"%s\". %s", fileName.c_str(), std::strerror(error)));
}

void TOrvHotspots::LoadFromFile(const std::string& fileName) {
    std::error_code error;
    // With the error code this test does not throw for a path it cannot examine. A missing file or
    // a directory skips the load, and only the name changes.
    if (std::filesystem::is_regular_file(fileName, error)) {
        std::ifstream file(fileName, std::ios::binary);
        if (!file) throw EOrvException(Format("Cannot open file \"%s\".", fileName.c_str()));
        // The extra parentheses around the first iterator make this a variable; without them the
        // line would declare a function.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        FilerReader reader(bytes);
        // The name is set whatever the load does.
        try {
            LoadFromStream(reader);
        } catch (...) {
            m_hotspotName = fileName;
            throw;
        }
    }
    m_hotspotName = fileName;
}

// ---- XML form ----

TXMLHotspotsType TOrvHotspots::SaveToDoc() const {
    TXMLHotspotsType group = NewHotspotGroup();
    group.SetText("Name", m_hotspotName);
    group.SetInteger("StartRow", m_startRow);
    group.SetInteger("StartCol", m_startCol);
    group.SetInteger("EndRow", m_endRow);
    group.SetInteger("EndCol", m_endCol);
    group.SetText("ViewAs", ViewAsToText(m_viewAs));
    // The elements follow the collection's order, which is also the order of matching, so a reload
    // keeps it.
    for (std::size_t i = 0; i < m_items.Count(); ++i) {
        TXMLHotspotItemType node = group.Add();
        m_items.GetItem(i).SaveToNode(node);
    }
    return group;
}

std::string TOrvHotspots::GetXml() const { return ProfileDocument::ElementText(SaveToDoc().Node()); }

void TOrvHotspots::SetXml(std::string_view text) {
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = ParseXmlText(*document, text);
    if (!result) {
        throw EXmlBindingError(Format("XML error at offset %lld: %s", static_cast<long long>(result.offset),
                                      result.description()));
    }
    // Parsing and finding the group both come before the load, so a text that fails there leaves
    // the set unchanged.
    LoadFromNode(GetHotspotGroup(document));
}

void TOrvHotspots::LoadFromNode(const TXMLHotspotsType& node) {
    m_hotspotName = node.GetText("Name");
    // The area and style are set before the first Add below, because each new hotspot starts with
    // the set's values.
    m_startRow = IntegerOr0(node, "StartRow");
    m_startCol = IntegerOr0(node, "StartCol");
    m_endRow = IntegerOr0(node, "EndRow");
    m_endCol = IntegerOr0(node, "EndCol");
    m_viewAs = TextToViewAs(node.GetText("ViewAs"));
    m_deleted.clear();
    m_items.RemoveAll();
    for (std::size_t i = 0; i < node.Count(); ++i) m_items.Add().LoadFromNode(node.Items(i));
}

// ---- Profile store ----

std::string TOrvHotspots::GetProfileSection() const {
    const TOrvProfiles* store = OrvProfiles();
    if (store && store->StreamingType() == TStreamingType::stXML) return std::string(kXmlSection);
    return m_subKey;
}

void TOrvHotspots::LoadFromProfile(const std::string& name) { LoadStoredSet(name); }

// False makes SetHotspotName try the name as a file. An XML store answers true even when it lists
// no entries, and the name plays no part there.
bool TOrvHotspots::LoadStoredSet(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) return false;
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        try {
            std::vector<std::uint8_t> bytes;
            store->ReadStream(GetProfileSection(), name, bytes);
            FilerReader reader(bytes);
            LoadFromStream(reader);
            // The stream has just brought in the name it was saved with; the profile's name
            // replaces it.
            m_hotspotName = name;
            return true;
        } catch (const std::exception&) {
            // A missing or damaged profile leaves what was read.
            return false;
        }
    }
    // The entries are listed before anything is removed, so a failure here leaves the current
    // hotspots in place.
    const auto names = store->GetItems(kXmlSection, {}, false, true);
    m_deleted.clear();
    m_items.RemoveAll();
    for (const auto& entry : names) m_items.Add().LoadProfileEntry(entry);
    return true;
}

void TOrvHotspots::SaveToProfile(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) throw EOrvException(std::string(kProfilesEmpty));
    // The stream replaces the profile as a whole, so deleted hotspots vanish with it and the
    // remembered deletions are not needed here.
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        FilerWriter writer;
        SaveToStream(writer);
        store->WriteStream(GetProfileSection(), name, writer.Bytes());
        return;
    }
    if (!name.empty()) m_hotspotName = name;
    // Removal comes before writing: a hotspot with the same name and Id may be back in the set,
    // for example after Assign, and its new entry must not be removed.
    RemoveDeletedEntries(*store);
    for (std::size_t i = 0; i < m_items.Count(); ++i) {
        TOrvHotspot& hotspot = m_items.GetItem(i);
        if (!hotspot.ReadOnly()) hotspot.SaveProfileEntry();
    }
}

void TOrvHotspots::RememberDeletion(const TOrvHotspot& hotspot) {
    if (hotspot.ReadOnly()) return;
    // Copies the name and Id, since the collection destroys the hotspot right after this call.
    m_deleted.push_back({hotspot.Description(), hotspot.IdText()});
}

void TOrvHotspots::RemoveDeletedEntries(TOrvProfiles& store) {
    const int current = store.GetLocationIndex();
    for (const auto& gone : m_deleted) {
        // Tries every writable location, as the entry may be stored in more than one. With three
        // locations of which 1 is read-only, 0 and 2 are searched.
        for (int location = 0; location < store.GetLocationCount(); ++location) {
            if (store.GetLocation(location).ReadOnly()) continue;
            store.SetLocationIndex(location);
            const pugi::xml_node node = store.FindProfileNode(kXmlSection, gone.name, location, {}, gone.id);
            if (node) node.parent().remove_child(node);
        }
    }
    m_deleted.clear();
    // The loop moved the store's selected location, so the caller's choice is put back.
    store.SetLocationIndex(current);
}

void TOrvHotspots::LoadCurrent() {
    TOrvProfiles* store = OrvProfiles();
    if (!store) return;
    const std::string current = store->GetCurrent(GetProfileSection());
    // A compound-file set that already bears the current name is not loaded again. For an XML
    // store the name says nothing about the content, so it is always loaded.
    if (store->StreamingType() == TStreamingType::stXML || current != m_hotspotName) LoadFromProfile(current);
    if (!current.empty()) m_hotspotName = current;
}

void TOrvHotspots::SetOrvProfiles(TOrvProfiles* store) {
    if (IsDestroying() || store == OrvProfiles()) return;
    // The link is set first because LoadCurrent finds the store through it. Unlinking with null
    // keeps the hotspots already loaded.
    m_profiles = store;
    if (store) LoadCurrent();
}

void TOrvHotspots::SetHotspotName(const std::string& name) {
    m_hotspotName = name;
    if (name.empty()) {
        m_startRow = m_startCol = m_endRow = m_endCol = 0;
        m_viewAs = TOrvHotspotViewAs::hsNone;
        return;
    }
    m_items.RemoveAll();
    m_deleted.clear();
    // An XML store holds one set whatever the name, so a name that is a file means the file.
    const TOrvProfiles* store = OrvProfiles();
    std::error_code error;
    const bool xmlStore = store && store->StreamingType() == TStreamingType::stXML;
    if (xmlStore && std::filesystem::is_regular_file(name, error)) {
        LoadFromFile(name);
        return;
    }
    // Without a store the name is tried as a file. If "A" is no file either, the set ends up empty
    // and named "A", with its default area and style kept.
    if (!LoadStoredSet(name)) LoadFromFile(name);
}

}  // namespace orv
