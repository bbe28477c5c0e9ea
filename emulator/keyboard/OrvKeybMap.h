#pragma once
// One key combination of a keyboard function, and the ordered list of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class KeyboardLayout;
class TOrvKeybFunction;
class TOrvKeybMaps;
class TXMLMappedKeysType;

class TOrvKeybMap final {
public:
    explicit TOrvKeybMap(TOrvKeybMaps* collection) : m_collection(collection) {}

    bool LShift = false;
    bool RShift = false;
    bool LControl = false;
    bool RControl = false;
    bool LMenu = false;
    bool RMenu = false;
    bool NumLock = false;
    std::int32_t ScanCode = 0;   // 0: no key chosen yet
    bool ProccessOnKeyUp = false;  // spelled as stored; kept, never consulted

    TOrvKeybMaps* Collection() const { return m_collection; }
    void Assign(const TOrvKeybMap& source);
    bool AnyFlag() const { return LShift || RShift || LControl || RControl || LMenu || RMenu || NumLock; }

    // "New map" for scan code 0; else the set modifiers and the key's name joined by " + ",
    // in the display set (Windows-1252), under the current keyboard layout.
    std::string GetDisplayName() const;
    std::string GetDisplayName(const KeyboardLayout& layout) const;

    void LoadFromXml(const TXMLMappedKeysType& node);
    void SaveToXml(TXMLMappedKeysType node) const;

private:
    TOrvKeybMaps* m_collection;
};

class TOrvKeybMaps final {
public:
    explicit TOrvKeybMaps(TOrvKeybFunction* owner) : m_owner(owner) {}
    TOrvKeybMaps(const TOrvKeybMaps&) = delete;
    TOrvKeybMaps& operator=(const TOrvKeybMaps&) = delete;

    std::size_t Count() const { return m_items.size(); }
    TOrvKeybMap& Items(std::size_t index) const { return *m_items.at(index); }
    TOrvKeybMap& Add();
    void Delete(std::size_t index);
    void Clear();
    void Assign(const TOrvKeybMaps& source);
    TOrvKeybFunction* Owner() const { return m_owner; }

    // The maps' display names joined by " or ".
    std::string DisplayName() const;

    // A change of the list or an item; tells the owning function.
    void Update();

private:
    TOrvKeybFunction* m_owner;
    std::vector<std::unique_ptr<TOrvKeybMap>> m_items;
};

// A new map appended to the function's key maps; virtualKey is accepted for the callers'
// sake and not kept. ProccessOnKeyUp is the or of the seven flags.
TOrvKeybMap& AddKeyMap(TOrvKeybFunction& function, bool lShift, bool rShift, bool lControl, bool rControl,
                       bool lMenu, bool rMenu, int virtualKey, int scanCode, bool numLock);

}  // namespace orv
