// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/session/KeyTyper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <utility>

#include "engine/base/TextCase.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {

namespace {

// "@@" is one piece of a key string, every other character one piece of its own.
std::size_t PieceWidth(std::string_view keys, std::size_t at) {
    return keys[at] == '@' && at + 1 < keys.size() && keys[at + 1] == '@' ? 2 : 1;
}

// Turns each doubled mark into one character: "a@@b" becomes "a@b".
std::string Undouble(std::string_view run) {
    std::string text;
    for (std::size_t i = 0; i < run.size(); i += PieceWidth(run, i)) text += run[i];
    return text;
}

KeyItem Text(std::string text) { return {KeyItem::Kind::Text, std::move(text)}; }
KeyItem Key(std::string name) { return {KeyItem::Kind::Key, std::move(name)}; }

// Splits at brace tokens. For "{a{TAB}" the plain form takes everything up to the first "}" as one
// key named "A{TAB"; with nearestOpen the token starts at the last "{" before the "}", giving the
// text "{a" and the key "TAB".
std::vector<KeyItem> SplitBraces(std::string_view keys, bool nearestOpen) {
    std::vector<KeyItem> items;
    std::string run;
    std::size_t i = 0;
    while (i < keys.size()) {
        const std::size_t close = keys[i] == '{' ? keys.find('}', i + 1) : std::string_view::npos;
        // A "{" with no "}" after it is ordinary text.
        if (close == std::string_view::npos) {
            run += keys[i++];
            continue;
        }
        if (nearestOpen) {
            const std::size_t open = keys.rfind('{', close);
            run += keys.substr(i, open - i);
            i = open;
        }
        if (!run.empty()) items.push_back(Text(Undouble(std::exchange(run, {}))));
        const std::string_view token = keys.substr(i, close - i + 1);
        const std::string_view name = token.substr(1, token.size() - 2);
        // "{}" names no key and is typed as the two characters it holds; other names are put in
        // upper case unless nearestOpen is set, which keeps them as written.
        if (name.empty())
            items.push_back(Text(std::string(token)));
        else
            items.push_back(Key(nearestOpen ? std::string(name) : UpperAscii(name)));
        i = close + 1;
    }
    if (!run.empty()) items.push_back(Text(Undouble(run)));
    return items;
}

// A key is the one character after a single "@", its case kept: "ab@Tc" gives the text "ab", the
// key "T" and the text "c".
std::vector<KeyItem> SplitMnemonics(std::string_view keys) {
    std::vector<KeyItem> items;
    std::size_t at = 0;
    while (at < keys.size()) {
        const std::size_t mark = FindMnemonic(keys, at);
        const std::size_t end = std::min(mark, keys.size());
        if (end > at) items.push_back(Text(Undouble(keys.substr(at, end - at))));
        if (mark == std::string_view::npos || mark + 1 == keys.size()) break;  // a lone "@" at the end names nothing
        items.push_back(Key(std::string(keys.substr(mark + 1, 1))));
        at = mark + 2;
    }
    return items;
}

// A negative length counts as no room, so the unsigned sizes below cannot wrap.
std::size_t Room(const TOrvField& field) { return static_cast<std::size_t>(std::max<int>(field.Len(), 0)); }

// Blanks fill the data up to the field's length, so that text written at an offset beyond the data
// still lands in its own column.
std::string Padded(const TOrvField& field) {
    std::string text = field.GetData();
    if (text.size() < Room(field)) text.append(Room(field) - text.size(), ' ');
    return text;
}

std::string_view Head(std::string_view text, std::size_t count) { return text.substr(0, std::min(count, text.size())); }
std::string_view Tail(std::string_view text, std::size_t from) { return from < text.size() ? text.substr(from) : ""; }

}  // namespace

// Steps by pieces, so the second half of "@@" is not taken for a mark: in "a@@b@T" the result from
// 0 is 4. The start must be the first character of a piece.
std::size_t FindMnemonic(std::string_view keys, std::size_t from) {
    for (std::size_t i = from; i < keys.size(); i += PieceWidth(keys, i)) {
        if (keys[i] == '@' && PieceWidth(keys, i) == 1) return i;
    }
    return std::string_view::npos;
}

std::vector<KeyItem> SplitKeys(std::string_view keys, KeySyntax syntax) {
    if (syntax == KeySyntax::Mnemonics) return SplitMnemonics(keys);
    return SplitBraces(keys, syntax == KeySyntax::EmulatorBraces);
}

// A field at 10 with length 5 holds the cursor at 10 to 14, and in the closed range also at 15.
// Where two fields match, the first in the list wins; -1 means that none does.
int CursorFieldIndex(const std::vector<FieldPtr>& fields, int cursorPos, CursorRange range) {
    const int after = range == CursorRange::Closed ? 1 : 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int pos = fields[i]->GetPos();
        if (pos <= cursorPos && cursorPos < pos + fields[i]->Len() + after) return static_cast<int>(i);
    }
    return -1;
}

KeyTyper::KeyTyper(const KeyPolicy& policy, std::shared_ptr<THostFields> hostFields,
                   std::shared_ptr<THostFields> editFields)
    : m_policy(policy),
      m_hostFields(std::move(hostFields)),
      m_editFields(std::move(editFields)),
      m_fields(m_editFields->Snapshot()),
      m_cursorField(CursorFieldIndex(m_fields, m_editFields->CursorPos(), policy.cursorRange)) {}

// Ends at the first AID: "AB{ENTER}CD" types AB and returns the number of ENTER, and CD is
// dropped. Without an AID the caller gets nullopt and the fields hold the result.
std::optional<std::uint8_t> KeyTyper::Type(std::string_view keys) {
    for (const KeyItem& item : SplitKeys(keys, m_policy.syntax)) {
        if (const auto aid = Apply(item)) return aid;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> KeyTyper::Apply(const KeyItem& item) {
    const bool key = item.kind == KeyItem::Kind::Key;
    // With NextMnemonic a pending alternate outlasts text and waits for the next key, so in
    // "@Axy@1" it applies to "1". With DirectlyBefore the text "xy" cancels it and "1" keeps its
    // ordinary meaning.
    if (m_altPending && (key || m_policy.alt == AltPrefix::DirectlyBefore)) {
        m_altPending = false;
        if (key && item.text.size() == 1) {
            if (const auto aid = AlternateMnemonicKeyNumber(item.text.front())) return aid;
        }
        if (m_policy.alt == AltPrefix::NextMnemonic) return std::nullopt;  // the mnemonic it modified is used up
    }
    if (!key) {
        TypeText(item.text);
        return std::nullopt;
    }
    return ApplyKey(item.text);
}

std::optional<std::uint8_t> KeyTyper::ApplyKey(const std::string& name) {
    struct Named {
        std::string_view name;
        Action action;
    };
    static constexpr std::array<Named, 7> kBraceKeys{{
        {"TAB", Action::Tab},
        {"TAB+", Action::Tab},
        {"RIGHTTAB", Action::Tab},
        {"LEFTTAB", Action::BackTab},
        {"TAB-", Action::BackTab},
        {"ERASEFIELD", Action::EraseField},
        {"BACKSPACE", Action::Rewrite},  // the field is written again unchanged, which marks it modified
    }};
    static constexpr std::array<Named, 5> kMnemonicKeys{{
        {"T", Action::Tab},
        {"B", Action::BackTab},
        {"F", Action::EraseField},
        {"<", Action::Rewrite},
        {"A", Action::Alt},
    }};
    // AIDs are asked for first, so a name that is both an AID and an entry of the tables below
    // acts as the AID.
    if (m_policy.aidOf) {
        if (const auto aid = m_policy.aidOf(name)) return aid;
    }
    const std::span<const Named> keys = m_policy.syntax == KeySyntax::Mnemonics ? std::span<const Named>(kMnemonicKeys)
                                                                                : std::span<const Named>(kBraceKeys);
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const Named& key) { return key.name == name; });
    // A name in neither place is skipped without an error, and typing goes on with the next item.
    if (found != keys.end()) Act(found->action);
    return std::nullopt;
}

void KeyTyper::Act(Action action) {
    switch (action) {
    case Action::Tab: Tab(true); return;
    case Action::BackTab: Tab(false); return;
    case Action::EraseField: CursorFieldOrRaise().SetData({}); return;
    case Action::Rewrite: {
        TOrvField& field = CursorFieldOrRaise();
        field.SetData(field.GetData());
        return;
    }
    case Action::Alt: m_altPending = true; return;
    }
}

void KeyTyper::Tab(bool forward) {
    const int count = static_cast<int>(m_fields.size());
    if (!forward && count == 0 && m_policy.backTabQuietWithoutFields) return;
    // Also keeps the division below from meeting a count of 0: without fields m_cursorField is -1,
    // so either condition raises.
    if (m_policy.tabsNeedCursorField ? m_cursorField < 0 : count == 0) RaiseInvalidCursor();
    if (forward) {
        // With 3 fields, forward goes from 2 to 0 and from no field (-1) to 0; backward goes from
        // 0 or -1 to 2.
        m_cursorField = (m_cursorField + 1) % count;
    } else {
        m_cursorField = m_cursorField <= 0 ? count - 1 : m_cursorField - 1;
    }
    // Where a back tab does not move the cursor, it still changes the field that later keys and
    // text go to.
    if (forward || m_policy.backTabMovesCursor) MoveCursor(m_fields[static_cast<std::size_t>(m_cursorField)]->GetPos(), true);
}

TOrvField& KeyTyper::CursorFieldOrRaise() {
    if (m_cursorField < 0) RaiseInvalidCursor();
    return *m_fields[static_cast<std::size_t>(m_cursorField)];
}

void KeyTyper::TypeText(std::string_view text) {
    TOrvField& field = CursorFieldOrRaise();
    // The whole run becomes the field's data, and the cursor stays where it was.
    if (m_policy.typing == KeyTyping::ReplaceField) {
        field.SetData(text);
        return;
    }
    TypeOver(text);
}

// Writes text into the cursor field and lets what does not fit flow on into the following fields,
// wrapping from the last to the first.
void KeyTyper::TypeOver(std::string_view text) {
    const bool atCursor = m_policy.typing == KeyTyping::OverwriteAtCursor;
    const int count = static_cast<int>(m_fields.size());
    int at = m_cursorField;
    std::size_t done = 0;
    if (atCursor) {
        const TOrvField& field = *m_fields[static_cast<std::size_t>(at)];
        // The cursor may stand just behind its field: at 15 for a field at 10 with length 5 the
        // offset is 5, nothing fits, and the text starts in the next field with room.
        const int offset = std::clamp(m_editFields->CursorPos() - field.GetPos(), 0, static_cast<int>(Room(field)));
        done = WriteInto(at, static_cast<std::size_t>(offset), text);
    } else {
        // With 3 fields and cursor field 0 this gives 2, and the search then tries 0 first.
        at = (at + count - 1) % count;  // the search below starts at the cursor field itself
    }
    // Ends because each field chosen has room for at least one character, so done grows on each
    // round.
    while (done < text.size()) {
        const int next = NextFieldWithRoom(at);
        if (next < 0) break;  // a lap of fields without room: the rest has nowhere to go
        at = next;
        done += WriteInto(at, 0, text.substr(done));
    }
    // Typing from the field start leaves the index alone, so the next text starts again in the
    // same field unless a tab comes between.
    if (atCursor) m_cursorField = at;
}

// Overwrites from offset and returns how many characters went in. With "ABCDE" in a field of 5,
// "xyz" at offset 1 gives "AxyzE", returns 3 and puts the cursor at offset 4. The offset must not
// exceed the room, or the subtraction below would wrap.
std::size_t KeyTyper::WriteInto(int index, std::size_t offset, std::string_view text) {
    const bool atCursor = m_policy.typing == KeyTyping::OverwriteAtCursor;
    TOrvField& field = *m_fields[static_cast<std::size_t>(index)];
    const std::size_t room = Room(field);
    const std::string old = atCursor ? Padded(field) : field.GetData();
    const std::size_t here = std::min(text.size(), room - offset);
    std::string data(Head(old, offset));
    data += text.substr(0, here);
    data += Tail(old, offset + here);
    field.SetData(Head(data, room));
    MoveCursor(field.GetPos() + static_cast<int>(offset + here), atCursor);
    return here;
}

// Starts behind from and tries from itself last, so a single field with room is found again; -1
// means that no field has room.
int KeyTyper::NextFieldWithRoom(int from) const {
    const int count = static_cast<int>(m_fields.size());
    for (int step = 1; step <= count; ++step) {
        const int i = (from + step) % count;
        if (Room(*m_fields[static_cast<std::size_t>(i)]) > 0) return i;
    }
    return -1;
}

// Typing from the field start moves the edit list's cursor alone; tabs and typing at the cursor
// move the host list's too.
void KeyTyper::MoveCursor(int pos, bool hostToo) {
    m_editFields->SetCursorPos(static_cast<std::int16_t>(pos));
    if (hostToo) m_hostFields->SetCursorPos(static_cast<std::int16_t>(pos));
}

void KeyTyper::RaiseInvalidCursor() const {
    const std::string text = GetMessageText(OrvMessage::InvalidCursorPosition);
    if (m_policy.cursorError == CursorError::Entry) throw EEntryError(text);
    throw EParameterError(text);
}

}  // namespace orv
