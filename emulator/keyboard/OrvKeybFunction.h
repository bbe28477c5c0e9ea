#pragma once
// One function of a keyboard (a code such as "Enter" or "Home" and its key combinations),
// and the ordered list of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/keyboard/OrvKeybMap.h"

namespace orv {

class TOrvKeyboard;
class TOrvKeybFunctions;
class TXMLKeyMapType;

// An attention key as a keyboard map hands it on: the number AttentionKeys gives the
// function's code, and the code itself, which events publish. It reads as the code where only
// a name is wanted.
struct AttentionKeyPress {
    std::string name;
    std::optional<std::uint8_t> number;  // none: the code names no attention key

    operator const std::string&() const { return name; }
};

class TOrvKeybFunction final {
public:
    explicit TOrvKeybFunction(TOrvKeybFunctions* collection) : m_collection(collection), m_keyMaps(this) {}

    // The display name of the code in the shared function-name list.
    std::string FunctionName() const;
    // Names the current code, only when the list has no name for it yet.
    void SetFunctionName(std::string_view name);
    const std::string& AidKey() const { return m_aidKey; }
    // A code the list does not know is added, named by itself.
    void SetAidKey(std::string_view code);
    // The attention-key number of the code (the keyboard's spelling, KeyReader::Keyboard),
    // found once when the code is set; none for a code that is no attention key.
    std::optional<std::uint8_t> AttentionKey() const { return m_attentionKey; }
    AttentionKeyPress Press() const { return {m_aidKey, m_attentionKey}; }
    bool SendToHost() const { return m_sendToHost; }
    void SetSendToHost(bool value);
    TOrvKeybMaps& KeyMaps() { return m_keyMaps; }
    const TOrvKeybMaps& KeyMaps() const { return m_keyMaps; }

    TOrvKeybFunctions* Collection() const { return m_collection; }
    void Assign(const TOrvKeybFunction& source);
    // The trimmed display name of the code, else the key maps' display name.
    std::string GetDisplayName() const;
    void Changed();

    void LoadFromXml(const TXMLKeyMapType& node);
    // Into node, or into a new KeyMap document when node is none; the node written.
    TXMLKeyMapType SaveToXml() const;
    TXMLKeyMapType SaveToXml(TXMLKeyMapType node) const;

private:
    TOrvKeybFunctions* m_collection;
    std::string m_aidKey;
    std::optional<std::uint8_t> m_attentionKey;
    bool m_sendToHost = false;
    TOrvKeybMaps m_keyMaps;
};

class TOrvKeybFunctions final {
public:
    explicit TOrvKeybFunctions(TOrvKeyboard* owner) : m_owner(owner) {}
    TOrvKeybFunctions(const TOrvKeybFunctions&) = delete;
    TOrvKeybFunctions& operator=(const TOrvKeybFunctions&) = delete;

    std::size_t Count() const { return m_items.size(); }
    TOrvKeybFunction& Items(std::size_t index) const { return *m_items.at(index); }
    TOrvKeybFunction& Add();
    void Delete(std::size_t index);
    void Clear();
    void Assign(const TOrvKeybFunctions& source);
    TOrvKeyboard* Owner() const { return m_owner; }
    // Always empty: a function list has no name of its own.
    std::string DisplayName() const { return {}; }
    // A change of the list or an item; tells the owning keyboard.
    void Update();

private:
    TOrvKeyboard* m_owner;
    std::vector<std::unique_ptr<TOrvKeybFunction>> m_items;
};

}  // namespace orv
