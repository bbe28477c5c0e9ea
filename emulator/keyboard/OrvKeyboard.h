#pragma once
// A named keyboard (its functions and their key combinations), and the ordered list of
// keyboards a map or the editor holds, with the selected one.
//
// Threads: the main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/keyboard/OrvKeybFunction.h"
#include "platform/KeyState.h"

namespace orv {

class TOrvCustomKeyboardMap;
class TOrvKeyboards;
class TXMLKeyboardMapType;

// The modifier keys a key message reports down.
struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The state of every virtual key, as the original platform reports it: bit 0x80 down,
// bit 0x01 toggled.
using KeyStateArray = KeyStates;

class TOrvKeyboard final {
public:
    explicit TOrvKeyboard(TOrvKeyboards* collection);

    std::string ID;  // a GUID's text with braces
    bool Enabled = true;
    bool ReadOnly = false;
    std::string ProfileType;  // "3270" or "5250"
    bool StoreReadOnly = false;
    int Location = 0;
    bool Loaded = false;  // filled by a load: a name it takes replaces a keyboard that has it

    const std::string& KeyboardName() const { return m_keyboardName; }
    // Another keyboard of the collection with that name (without case) is removed when this
    // one is Loaded; otherwise the user is asked for another name, again until it is free.
    // Cancelling raises EAbort and leaves the name as it was.
    void SetKeyboardName(std::string name);
    TOrvKeybFunctions& Functions() { return m_functions; }
    const TOrvKeybFunctions& Functions() const { return m_functions; }

    TOrvKeyboards* Collection() const { return m_collection; }
    // Everything but Enabled, so a copy is enabled; the name only when this one has none.
    // A keyboard of a map's list named as the map's default keyboard becomes read-only.
    void Assign(const TOrvKeyboard& source);
    std::string GetDisplayName() const;
    void Changed();

    // The first key combination that the key stroke matches, in function order and then in
    // key-map order; nullptr when none does. keyState may be null (only the scan code
    // counts then).
    const TOrvKeybMap* FindKeyMap(int scanCode, const KeyStateArray* keyState, ShiftState shift) const;

    // The INI keyboard file. Loading raises EOrvException for a file that is not one.
    void LoadFromKbdFile(const std::string& fileName);
    // Replaces the file through a temporary; EOrvException when it cannot be written.
    void SaveToKbdFile(const std::string& fileName) const;

    // A KeyboardMap element. A node without Name ends the load with EAbort; a node without
    // Id gets the keyboard's new ID written into it.
    void LoadFromXml(const TXMLKeyboardMapType& node);
    // Into node, or into a new KeyboardMap document when none is given; the node written.
    TXMLKeyboardMapType SaveToXml();
    TXMLKeyboardMapType SaveToXml(TXMLKeyboardMapType node);
    void LoadFromXmlText(std::string_view text);
    std::string SaveToXmlText();
    void LoadFromXmlFile(const std::string& fileName);
    // EOrvException when the file cannot be written.
    void SaveToXmlFile(const std::string& fileName);

private:
    void EnsureId();

    TOrvKeyboards* m_collection;
    std::string m_keyboardName;
    TOrvKeybFunctions m_functions;
};

class TOrvKeyboards final {
public:
    // owner: the map whose list this is; nullptr for a working copy (the editor's).
    explicit TOrvKeyboards(TOrvCustomKeyboardMap* owner = nullptr) : m_owner(owner) {}
    TOrvKeyboards(const TOrvKeyboards&) = delete;
    TOrvKeyboards& operator=(const TOrvKeyboards&) = delete;

    int SelIndex = 0;
    std::string SelName;

    std::size_t Count() const { return m_items.size(); }
    TOrvKeyboard& Items(std::size_t index) const { return *m_items.at(index); }
    TOrvKeyboard& Add();
    void Delete(std::size_t index);
    void Remove(const TOrvKeyboard& keyboard);
    void Clear();
    // Clears, copies SelIndex and SelName, then copies the items.
    void Assign(const TOrvKeyboards& source);
    TOrvCustomKeyboardMap* Owner() const { return m_owner; }

    // The first keyboard named exactly name (case counts), else -1.
    int IndexOfName(std::string_view name) const;
    // Outside the list nothing changes.
    void Select(int index);
    // The selected keyboard: by SelName when a keyboard has it, else at SelIndex (0 when
    // beyond the end); nullptr for an empty list.
    TOrvKeyboard* Current();
    void Update() {}

private:
    TOrvCustomKeyboardMap* m_owner;
    std::vector<std::unique_ptr<TOrvKeyboard>> m_items;
};

}  // namespace orv
