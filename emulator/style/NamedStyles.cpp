/*
 * Loads a style in layers: the props' standard values, then a built-in style if the name is one,
 * then the stored record read over them. XML and compound-file stores differ in how they are read,
 * written and keyed, and IsXmlStore picks the path. An XML load notes the location it searched,
 * which a later save reuses. Each method fetches the store link anew, since the store may have
 * gone.
 */
#include "emulator/style/NamedStyles.h"

#include "emulator/style/ScreenProps.h"
#include "emulator/style/ScreenStyleXml.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/Variant.h"
#include "engine/profiles/OrvProfiles.h"

namespace orv {

using style_xml::ParseScreenStyle;
using style_xml::ScreenStyleElementText;

namespace {

bool IsXmlStore(const TOrvProfiles& store) {
    return store.StreamingType() == TStreamingType::stXML;
}

// The location a save goes to; none when every location is read-only.
std::optional<int> SaveLocation(const TOrvProfiles& store, int loadedFrom) {
    // Stays -1 when the search finds nothing; with location 0 read-only and 1 writable it becomes
    // 1.
    int firstWritable = -1;
    for (int i = 0; i < store.GetLocationCount(); ++i) {
        if (!store.GetLocation(i).ReadOnly()) {
            firstWritable = i;
            break;
        }
    }
    if (firstWritable < 0) return std::nullopt;
    return loadedFrom >= 0 ? loadedFrom : firstWritable;
}

}  // namespace

NamedStyles::NamedStyles(TScreenProps& props, std::string subKey)
    : m_props(props), m_subKey(std::move(subKey)), m_storedStyleName(TScreenProps::StandardName) {}

std::string NamedStyles::SubKey() const {
    const TOrvProfiles* store = m_profiles.Get();
    return store != nullptr && IsXmlStore(*store) ? kScreenStylesSection : m_subKey;
}

void NamedStyles::LoadStyle(const std::string& name) {
    // Needed before a built-in style too: if the props have no snapshot yet, this call makes one
    // from their present values, so the standard style can still be restored later.
    m_props.SelectStyle(static_cast<int>(TScreenStyle::spStandard));
    if (EqualsIgnoringCase(name, TScreenProps::VistrelName)) {
        m_props.SelectStyle(static_cast<int>(TScreenStyle::spVistrel));
    } else if (EqualsIgnoringCase(name, TScreenProps::GuiName)) {
        m_props.SelectStyle(static_cast<int>(TScreenStyle::spWindows));
    }
    if (TOrvProfiles* store = m_profiles.Get()) {
        try {
            LoadStored(*store, name);
        } catch (...) {
            // A style that is not stored, or not readable, leaves the style as far as it got.
        }
    }
    // Set even after a failed read, so LoadCurrentStyle does not try the same name again on its
    // next call.
    m_storedStyleName = name;
    m_props.SetStyleName(name);
}

void NamedStyles::LoadStored(TOrvProfiles& store, const std::string& name) {
    if (!IsXmlStore(store)) {
        std::vector<std::uint8_t> bytes;
        store.ReadStream(SubKey(), name, bytes);
        MemoryStream stream(std::move(bytes));
        m_props.LoadFromStream(stream);
        return;
    }
    const std::string text = store.ReadProfile(kScreenStylesSection, name);
    // Asked right after ReadProfile, because it tells where that search ended; it is kept even
    // when no text came back.
    m_styleLocation = store.GetLocationIndex();
    if (!text.empty()) m_props.LoadFromXml(ParseScreenStyle(text));
}

void NamedStyles::SaveStyle(const std::string& name) {
    TOrvProfiles* store = m_profiles.Get();
    if (store == nullptr) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (!IsXmlStore(*store)) {
        MemoryStream stream;
        m_props.SaveToStream(stream);
        store->WriteStream(SubKey(), name, stream.Bytes());
        return;
    }
    const auto location = SaveLocation(*store, m_styleLocation);
    if (!location) return;
    // Comes before SaveToXml so that the element carries the new name.
    m_props.SetStyleName(name);
    store->WriteProfile(kScreenStylesSection, ScreenStyleElementText(m_props.SaveToXml()), *location);
}

void NamedStyles::LoadCurrentStyle() {
    TOrvProfiles* store = m_profiles.Get();
    if (store == nullptr) return;
    std::string name = store->GetCurrent(SubKey());
    if (name.empty()) name = TScreenProps::StandardName;
    // The comparison is case-sensitive. The stored name starts as "[Standard]", so a store without
    // a current style causes no load at first.
    if (name != m_storedStyleName) LoadStyle(name);
}

}  // namespace orv
