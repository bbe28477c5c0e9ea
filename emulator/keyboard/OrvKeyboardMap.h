#pragma once
// Keyboard maps: the keyboards of one session kind, the first of them normally the read-only
// built-in "[Standard]", one of them selected; and how a map keeps its keyboards in a
// profile store, in XML and in the binary stream.
//
// An XML store keeps one KeyboardMap element per user keyboard in section "KeyboardMaps"
// (3270 and 5250 keyboards told apart by Type); a compound-file store keeps one profile per
// user keyboard under the map's class name, whose "Data" stream is the binary stream of
// that keyboard alone. Built-in keyboards are never stored.
//
// Threads: the main thread only, as the profile store.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/keyboard/OrvKeyboard.h"
#include "platform/ComponentLink.h"

namespace orv {

class FilerReader;
class FilerWriter;
class MemoryStream;
class TOrvProfiles;
class TXMLKeyboardMapsType;

inline constexpr const char* kKeyboardMapsSection = "KeyboardMaps";
inline constexpr const char* kDefaultKeyboardName = "[Standard]";

class TOrvCustomKeyboardMap {
public:
    virtual ~TOrvCustomKeyboardMap() = default;
    TOrvCustomKeyboardMap(const TOrvCustomKeyboardMap&) = delete;
    TOrvCustomKeyboardMap& operator=(const TOrvCustomKeyboardMap&) = delete;

    TOrvKeyboards& Keyboards() { return m_keyboards; }
    const std::string& ClassSection() const { return m_classSection; }
    const std::string& ProfileType() const { return m_profileType; }
    const std::string& DefaultName() const { return m_defaultName; }
    std::size_t BuiltInCount() const { return m_builtInCount; }

    const std::string& KbNameIndex() const { return m_kbNameIndex; }
    // Loads the keyboard of that name.
    void SetKbNameIndex(const std::string& name) { LoadKeyboard(name); }

    TOrvKeyboard* CurrentKeyboard() { return m_keyboards.Current(); }
    std::string CurrentKeyboardName();
    void SelectIndex(int index) { m_keyboards.Select(index); }
    // "KeyboardMaps" with an XML store, else ClassSection.
    std::string SectionName() const;

    // The base clears the keyboards; the session maps then add their built-in keyboard,
    // select it and, with a store, add every stored keyboard.
    virtual void LoadDefaults();
    // Clears the keyboards and loads the one of that name: from the store when one is set
    // and holds it, else the built-in keyboard.
    virtual void LoadKeyboard(const std::string& name);

    // XML: a KeyboardMaps element of user keyboards (those after the built-in ones).
    void LoadFromXml(const TXMLKeyboardMapsType& node);
    TXMLKeyboardMapsType SaveToXml();
    std::string SaveToXmlText();
    void LoadFromXmlText(std::string_view text);

    // The binary stream. Reading replaces every keyboard that is not read-only and lets
    // errors through (EReadError). Writing takes keyboards (the map's own when null); with
    // a name only the keyboard of that name (without case), else every enabled keyboard
    // that is not read-only.
    void ReadFromStream(FilerReader& reader);
    void WriteToStream(FilerWriter& writer, const TOrvKeyboards* keyboards = nullptr,
                       std::optional<std::string_view> name = std::nullopt) const;
    // ReadFromStream over the stream's rest; every error is swallowed, keeping what was read.
    void LoadBinary(MemoryStream& stream);
    void SaveBinary(MemoryStream& stream) const;

    TOrvProfiles* Profiles() const;
    // Attaches a store (nullptr detaches) and loads what it says is in use.
    void SetProfiles(TOrvProfiles* profiles);
    // Adds every stored keyboard; EOrvException "Property OrvProfiles is empty!" without a
    // store. A keyboard that cannot be read is skipped and logged.
    void LoadFromProfiles();
    // Makes the store hold the user keyboards of edited (the editor's list);
    // EOrvException "Property OrvProfiles is empty!" without a store.
    void SaveToProfiles(TOrvKeyboards& edited);
    // LoadKeyboard, and with a store the name becomes the last used keyboard.
    void SelectKeyboard(const std::string& name);

    // The editor's two ends: BeginEdit fills the map with every stored keyboard (with a
    // store) for the editor to copy; EndEdit saves the edited list and makes it the map's.
    // EndEdit's result is 0 without a store, else 1; the map takes the edited list also
    // when saving raises.
    void BeginEdit();
    int EndEdit(TOrvKeyboards& edited);
    // Runs the installed editor (KeyboardEditor.h) between BeginEdit and EndEdit; EndEdit's
    // result. Without an installed editor nothing happens and the result is 0.
    int ShowEditor(void* parent = nullptr);

protected:
    TOrvCustomKeyboardMap(std::string classSection, std::string profileType);
    // Builds the map's built-in keyboard into keyboard.
    virtual void BuildBuiltIn(TOrvKeyboard& keyboard) const = 0;
    // The session maps' LoadDefaults.
    void LoadDefaultsWithBuiltIn();
    // To be called at the end of the concrete constructor.
    void Init();

private:
    void AddBuiltIn();
    void LoadFromXmlStore(TOrvProfiles& store, const std::string& name);
    void LoadFromStreamStore(TOrvProfiles& store, const std::string& name);
    void LoadAllFromStreamStore(TOrvProfiles& store);
    void LoadAllFromXmlStore(TOrvProfiles& store);
    void SaveToStreamStore(TOrvProfiles& store, TOrvKeyboards& edited);
    void SaveToXmlStore(TOrvProfiles& store, TOrvKeyboards& edited);
    bool XmlStore() const;

    TOrvKeyboards m_keyboards;
    ComponentLink<TOrvProfiles> m_profiles;
    std::string m_classSection;
    std::string m_profileType;
    std::string m_defaultName = kDefaultKeyboardName;
    std::string m_kbNameIndex = kDefaultKeyboardName;
    std::size_t m_builtInCount = 0;
};

class TOrv3270KeyboardMap final : public TOrvCustomKeyboardMap {
public:
    TOrv3270KeyboardMap();
    void LoadDefaults() override { LoadDefaultsWithBuiltIn(); }

protected:
    void BuildBuiltIn(TOrvKeyboard& keyboard) const override;
};

class TOrv5250KeyboardMap final : public TOrvCustomKeyboardMap {
public:
    TOrv5250KeyboardMap();
    void LoadDefaults() override { LoadDefaultsWithBuiltIn(); }

protected:
    void BuildBuiltIn(TOrvKeyboard& keyboard) const override;
};

// Reads a binary keyboard-map stream's version and keyboards, appended to keyboards, and,
// when position is given, the selected position after them; EReadError for a stream that is cut short, malformed or names an unknown property.
void ReadKeyboardStream(FilerReader& reader, TOrvKeyboards& keyboards, int* position = nullptr);

// The built-in keyboards, filled into an empty keyboard.
void Build3270StandardKeyboard(TOrvKeyboard& keyboard);
void Build5250StandardKeyboard(TOrvKeyboard& keyboard);

}  // namespace orv
