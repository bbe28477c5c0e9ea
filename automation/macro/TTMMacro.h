#pragma once
// A macro: a named, ordered list of actions recorded from a host session, and its two stored
// forms. The stream form (tagged values: macro files and the macros of a compound-file
// store) keeps screen-change markers but not WaitFor; the XML form (element "macro", the
// macros of an XML store) keeps WaitFor when read but never writes markers.
//
// Threads: a macro is filled, loaded and stored under its owner's lock (TOrvMacro); State
// and Index are atomics, read by the owner's notification handlers on other threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/macro/MacroXml.h"
#include "platform/Filer.h"

namespace orv {

enum class TMacroActionType : std::uint8_t {
    ScreenChange = 0,  // the host changed the screen; playing waits for the next unlock
    PutField = 1,
    SendAid = 2,
};

enum class TMacroState : std::uint8_t { Stopped = 0, Recording = 1, Playing = 2 };

// The base is the screen-change marker: it has no data.
class TOrvCustomAction {
public:
    TOrvCustomAction() = default;
    virtual ~TOrvCustomAction() = default;
    TOrvCustomAction& operator=(const TOrvCustomAction&) = delete;

    TMacroActionType ActionType() const { return m_type; }

    virtual void WriteTo(FilerWriter& /*writer*/) const {}
    virtual void ReadFrom(FilerReader& /*reader*/) {}
    virtual void SaveToNode(TXMLActionType& /*node*/) const {}
    virtual void LoadFromNode(const TXMLActionType& /*node*/) {}

protected:
    explicit TOrvCustomAction(TMacroActionType type) : m_type(type) {}
    // Only a whole action of a final kind is copied, never a base out of one.
    TOrvCustomAction(const TOrvCustomAction&) = default;

private:
    TMacroActionType m_type = TMacroActionType::ScreenChange;
};

class TOrvPutFieldAction final : public TOrvCustomAction {
public:
    TOrvPutFieldAction() : TOrvCustomAction(TMacroActionType::PutField) {}

    std::int32_t Row = 0;  // 1-based
    std::int32_t Col = 0;  // 1-based
    std::string Text;      // a non-display field's text is kept protected ("orv1:...")

    void WriteTo(FilerWriter& writer) const override;
    void ReadFrom(FilerReader& reader) override;
    void SaveToNode(TXMLActionType& node) const override;
    void LoadFromNode(const TXMLActionType& node) override;
};

class TSendAidAction final : public TOrvCustomAction {
public:
    TSendAidAction() : TOrvCustomAction(TMacroActionType::SendAid) {}

    std::int32_t Cursor = 0;  // 1-based screen position: (row - 1) * columns + column
    std::string AidKey;       // as the session's SendAid takes it
    std::string WaitFor;      // a text to wait for after the AID; empty: none

    void WriteTo(FilerWriter& writer) const override;
    void ReadFrom(FilerReader& reader) override;
    void SaveToNode(TXMLActionType& node) const override;
    void LoadFromNode(const TXMLActionType& node) override;
};

class TTMMacro {
public:
    static constexpr std::int32_t kVersion = 1;

    // DateTime is now (NowText).
    explicit TTMMacro(std::string name = {});
    TTMMacro(const TTMMacro&) = delete;
    TTMMacro& operator=(const TTMMacro&) = delete;

    // The user's short date and long time; the time is left out at exactly midnight.
    static std::string NowText();

    std::string Name;
    std::string DateTime;
    bool Autosave = false;

    std::atomic<TMacroState> State{TMacroState::Stopped};
    std::atomic<int> Index{0};  // the next action to play

    int Count() const { return static_cast<int>(m_actions.size()); }
    // std::out_of_range for an index outside the list.
    TOrvCustomAction& Items(int index) const { return *m_actions.at(static_cast<std::size_t>(index)); }

    // A new action of type 0, 1 or 2 at the end; null (and nothing added) for another type.
    TOrvCustomAction* AddAction(int type);
    void Delete(int index);
    void Clear();

    // Replaces name, date-time, autosave flag and actions with what is read. EReadError for a
    // value of the wrong kind or an entry of an unknown type ("Invalid property value") and
    // for an early end ("Stream read error"); the actions read before stay.
    void LoadFromStream(FilerReader& reader);
    void SaveToStream(FilerWriter& writer) const;
    // The platform's file errors (EOrvException) when the file cannot be read or written;
    // a file is replaced only when the whole new one was written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    // Replaces what the stream reader replaces; missing or unreadable attributes read as
    // their defaults, an action of an unknown type is skipped.
    void LoadFromNode(const TXMLMacroType& node);
    // A new document; "datetime" is the time of writing. Markers are not written.
    TXMLMacroType SaveToNode() const;
    // EXmlBindingError for text that does not parse or whose root is not "macro".
    void SetXml(std::string_view text);
    // The "macro" element alone, without a declaration.
    std::string GetXml() const;

private:
    std::vector<std::unique_ptr<TOrvCustomAction>> m_actions;
};

}  // namespace orv
