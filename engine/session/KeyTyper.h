#pragma once
// KeyTyper: types one key string into the edit fields of one screen and answers the
// attention key that ends it. The sessions differ in how a key string is written and what
// its keys do; each hands its differences in as a KeyPolicy, so the typing itself is one
// routine that can be read and tested without a connection.
//
// A key string is either of two syntaxes. Braces (the session base): runs of text and
// tokens "{NAME}" ("{TAB}", "{ENTER}"), "@@" typing one "@". Mnemonics (the display
// sessions): runs of text and "@" c keys ("@T", "@E"), "@@" typing one "@", a lone "@" at
// the end naming nothing. The emulator reads braces its own way (EmulatorBraces): a token
// opens at the last "{" before its "}", so "{{ENTER}" types "{" and sends ENTER, and its name
// keeps its case, since a name that is no key is typed as written.
//
// Ownership and threads: a typer is made for one pass of one key string in the caller's
// thread and never calls back into the session: the session sends the key it answers.
// It keeps the two lists alive and works on the edit fields as they were when it was
// made, so a screen that arrives meanwhile is not mixed with the one being typed into.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fields/HostFields.h"

namespace orv {

enum class KeySyntax : std::uint8_t { Braces, Mnemonics, EmulatorBraces };

// How a run of text enters the fields.
enum class KeyTyping : std::uint8_t {
    // From the cursor field's start over its old text, on into the following fields; the
    // cursor field stays where it was and only the edit list's cursor follows the text.
    FromFieldStart,
    // From the cursor's offset in its field over the old text padded with blanks, on into
    // the following fields; the field reached becomes the cursor field and both lists'
    // cursor follows the text. The cursor field takes its share even with no room left.
    OverwriteAtCursor,
    // The text becomes the cursor field's whole text; the cursor does not move.
    ReplaceField,
};

// Which cells of a field hold the cursor for it to be the cursor field.
enum class CursorRange : std::uint8_t {
    HalfOpen,  // [Pos, Pos + Len)
    Closed,    // [Pos, Pos + Len]: the cell after the field counts, so a field of length 0 can hold it
};

// What "Invalid cursor position" is raised as.
enum class CursorError : std::uint8_t { Parameter, Entry };

// What the mnemonic "@A" does to what follows it: "@A@H" is always SYSREQ, "@A@Q" ATTN.
enum class AltPrefix : std::uint8_t {
    NextMnemonic,   // it takes the next mnemonic, text typed in between; any other mnemonic is used up
    DirectlyBefore, // only a mnemonic right after it; anything else acts as usual
};

// The attention-key number of a key's name (a brace token's upper-cased name, or a
// mnemonic's one character); none when the name is no attention key.
using KeyAidLookup = std::optional<std::uint8_t> (*)(std::string_view name);

struct KeyPolicy {
    KeySyntax syntax;
    KeyTyping typing;
    CursorRange cursorRange;
    CursorError cursorError;
    KeyAidLookup aidOf;
    AltPrefix alt;
    // Both tabs raise without a cursor field; otherwise they raise only on a screen without
    // edit fields and start from the first (last) field.
    bool tabsNeedCursorField;
    // The back tab moves the cursor to the field it reaches; otherwise it only picks the field.
    bool backTabMovesCursor;
    // The back tab does nothing on a screen without edit fields instead of raising.
    bool backTabQuietWithoutFields;
};

// One piece of a key string: a run of text (with "@@" made "@") or a key by its name.
struct KeyItem {
    enum class Kind : std::uint8_t { Text, Key };
    Kind kind;
    std::string text;

    bool operator==(const KeyItem&) const = default;
};

// The position of the first "@" at or after `from` that is not half of an "@@"; npos when
// there is none.
std::size_t FindMnemonic(std::string_view keys, std::size_t from = 0);

// The key string in pieces. A brace token's name is upper-cased (EmulatorBraces: case kept);
// "{}" and a "{" without its "}" are text. A mnemonic's name is its one character, case kept.
std::vector<KeyItem> SplitKeys(std::string_view keys, KeySyntax syntax);

// The index of the field of fields that holds cursorPos (1-based, as the lists keep it); -1
// for none.
int CursorFieldIndex(const std::vector<FieldPtr>& fields, int cursorPos, CursorRange range);

class KeyTyper final {
public:
    // Takes the snapshot of the pass: the lists, the edit fields and the cursor field.
    KeyTyper(const KeyPolicy& policy, std::shared_ptr<THostFields> hostFields,
             std::shared_ptr<THostFields> editFields);

    // Acts on one piece; answers the attention-key number when the piece is an attention
    // key, after which the rest of the string is not typed. Raises "Invalid cursor
    // position" (as the policy says) when text or a field key needs the cursor field and
    // there is none.
    std::optional<std::uint8_t> Apply(const KeyItem& item);
    // Every piece of keys in the policy's syntax, up to the first attention key.
    std::optional<std::uint8_t> Type(std::string_view keys);

    // The index of the cursor field in the edit fields; -1 for none.
    int CursorField() const { return m_cursorField; }

private:
    enum class Action : std::uint8_t { Tab, BackTab, EraseField, Rewrite, Alt };

    std::optional<std::uint8_t> ApplyKey(const std::string& name);
    void Act(Action action);
    void Tab(bool forward);
    TOrvField& CursorFieldOrRaise();
    void TypeText(std::string_view text);
    void TypeOver(std::string_view text);
    std::size_t WriteInto(int index, std::size_t offset, std::string_view text);
    int NextFieldWithRoom(int from) const;
    void MoveCursor(int pos, bool hostToo);
    [[noreturn]] void RaiseInvalidCursor() const;

    KeyPolicy m_policy;
    std::shared_ptr<THostFields> m_hostFields;
    std::shared_ptr<THostFields> m_editFields;
    std::vector<FieldPtr> m_fields;  // the edit fields of the snapshot
    int m_cursorField = -1;
    bool m_altPending = false;  // an "@A" waits for the mnemonic it modifies
};

}  // namespace orv
