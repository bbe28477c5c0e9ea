#pragma once
// The field list of one host screen: the fields in screen order, a header field, the
// screen's size, cursor, screen number and AID text, and its stream form.
//
// Ownership: lists are handed to many holders (sessions, screen history, waits, traces), so
// they live in std::shared_ptr; make them with THostFields::Create. Fields are shared too:
// a field taken from a list stays valid after the list drops it.
//
// Threads: every operation takes the list's own recursive lock for its duration, so a walk
// over a list that another thread changes can see a different count between calls; hold
// Guard() (or LockList/UnlockList) around a walk that must see one state. Fields themselves
// are not locked (see TOrvField).
//
// Attached lists: the lists of one screen are attached to a master list and share its
// cursor, size and screen number. An attached list keeps its master alive; a master only
// observes the lists attached to it. No operation holds two list locks at once. A list
// attached to a list without a master reads the screen number from its master when that was
// set after its own, so that numbering a screen (once per host record) is one store.
#include "engine/fields/HostBasicField.h"
#include "engine/fields/OrvField.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

class THostFields {
public:
    // An empty list with its header field, attached to master when one is given. Source is
    // the list that cursor lookups and label searches use instead of this one.
    template <class T = THostFields>
    static std::shared_ptr<T> Create(const std::shared_ptr<THostFields>& master = nullptr, bool labelSearch = false,
                                     std::shared_ptr<THostFields> source = nullptr);

    // Makes a list without a master; prefer Create.
    explicit THostFields(bool labelSearch = false, std::shared_ptr<THostFields> source = nullptr);
    virtual ~THostFields() = default;
    THostFields(const THostFields&) = delete;
    THostFields& operator=(const THostFields&) = delete;

    // The list lock, for callers that walk the list. Unlock through Guard where possible.
    void LockList() const { m_lock.lock(); }
    void UnlockList() const { m_lock.unlock(); }
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Guard() const { return std::unique_lock(m_lock); }

    // Each under the list lock. Delete and Insert raise std::out_of_range for a bad index.
    void Add(FieldPtr field);
    void Insert(int index, FieldPtr field);
    // Add and Insert for many fields at once, under one taking of the lock (a screen rebuild
    // adds a hundred). A null field raises std::invalid_argument and a bad index
    // std::out_of_range before anything is added.
    void AddRange(std::vector<FieldPtr> fields);
    void InsertRange(int index, std::vector<FieldPtr> fields);
    // Removes the field from this list; it lives on while anyone else holds it.
    void Delete(int index);
    // Removes every field for which drop(const TOrvField&) answers true, in one pass under
    // the lock (drop must not use this list); answers how many went.
    template <class Pred>
    int RemoveIf(Pred drop);
    int IndexOf(const TOrvField* field) const;
    int Count() const;
    // The fields as they are now, for a walk that must not hold the lock.
    std::vector<FieldPtr> Snapshot() const;
    // Answers use(std::span<const FieldPtr>) of the fields, called under the list lock: a
    // walk without the copy Snapshot makes (screen rebuilds walk every list). The span is
    // valid during the call only; use must not change this list or use another list.
    template <class Use>
    decltype(auto) WithFields(Use use) const;
    // An empty vector for a builder to fill and hand back through AddRange: the storage of
    // this list when it is empty (so a list filled anew on every screen keeps its capacity),
    // otherwise a new one.
    std::vector<FieldPtr> SpareStorage();
    // Empties the list and clears FieldsSet.
    void RemoveAll();
    // Frees this list's fields (each goes when its last holder lets go), then RemoveAll.
    void Clear();
    // Empty, with the header, header field and flags of a new list, for a list made again in
    // place; the attached lists, source and storage stay.
    void Renew();

    // The field at a 0-based index; null when out of range and label search finds nothing.
    FieldPtr Items(int index) const;
    // The first field whose "R%dC%dL%d", "R%dC%d" or name equals key ignoring case; then,
    // with label search, FindByLabel and FindByCaption. An empty key finds nothing.
    FieldPtr Items(std::string_view key) const;

    // The first field that starts exactly at (row, col).
    FieldPtr FieldByRowCol(int row, int col) const;
    // Note the order: column before row. Searches from startIndex (clamped to 0..Count) to
    // the end, then with wrap from the first field up to startIndex.
    FieldPtr FindByRowCol(int startIndex, bool wrap, int col, int row) const;
    // The first field on row whose span holds col; inclusive also counts the attribute
    // cell before the field and the cell after its end.
    FieldPtr FieldAtRowCol(int row, int col, bool inclusive) const;
    // The field at the cursor (inclusive); asked of the source list when there is one.
    FieldPtr GetCursorField() const;
    // The editable field that a field before it on its row labels. On the source list.
    FieldPtr FindByLabel(std::string_view text) const;
    // The input field that belongs to a caption text; "Text (N)" picks the N-th field below
    // the caption. On the source list. A non-numeric N raises std::invalid_argument.
    FieldPtr FindByCaption(std::string_view text) const;

    // Counts as a change of the list: the caller may write the header field.
    THostBasicField& HeaderField() {
        Touch();
        return *m_header;
    }
    const THostBasicField& HeaderField() const { return *m_header; }

    // Stored in the stream form; 0 in every list the engine builds.
    std::int16_t LeadingValue() const;
    // The cursor, 1-based screen position. Setting it, Rows, Cols or ScreenNumber on any
    // list of a screen sets it on all of them.
    std::int16_t CursorPos() const;
    void SetCursorPos(std::int16_t value);
    std::int32_t Rows() const;
    void SetRows(std::int32_t value);
    std::int32_t Cols() const;
    void SetCols(std::int32_t value);
    // SetCursorPos, SetCols and SetRows in one pass over the lists of the screen.
    void SetCursorAndSize(std::int16_t cursorPos, std::int32_t cols, std::int32_t rows);
    // True when this list is attached to master and every list attached to master holds its
    // cursor and size, as a SetCursorAndSize through master left them: setting them from
    // master once more would change nothing (a rebuild's derived lists skip it).
    bool SharesCursorAndSizeOf(const THostFields& master) const;
    std::int32_t ScreenNumber() const;
    void SetScreenNumber(std::int32_t value);

    std::uint8_t HeaderFlag1() const;
    void SetHeaderFlag1(std::uint8_t value);
    std::uint8_t HeaderFlag2() const;
    void SetHeaderFlag2(std::uint8_t value);
    // The screen size as stored in the stream form; setting one also sets Rows or Cols of
    // this list only.
    std::uint8_t HeaderRows() const;
    void SetHeaderRows(std::uint8_t value);
    std::uint8_t HeaderCols() const;
    void SetHeaderCols(std::uint8_t value);
    // The stream version byte last read (2 for a new list); the stream is always written as 2.
    std::uint8_t HeaderVersion() const;
    void SetHeaderVersion(std::uint8_t value);

    // Name of the AID sent from this screen.
    std::string AidText() const;
    void SetAidText(std::string value);

    bool LabelSearch() const { return m_labelSearch; }

    // Set before an AID by senders that filled the fields themselves, so the emulator does
    // not copy its own edits over them; cleared when the list is emptied.
    bool FieldsSet() const { return m_fieldsSet; }
    void SetFieldsSet(bool value) {
        Touch();
        m_fieldsSet = value;
    }
    // A locked list's field data and cursor are left alone by the screen control.
    bool Locked() const { return m_locked; }
    void SetLocked(bool value) {
        Touch();
        m_locked = value;
    }

    // Goes up with every change of the list itself (fields added or removed, header, flags,
    // the header field handed out for writing), not with changes inside its fields: a
    // session that kept a screen's lists knows by it whether anyone changed them since.
    std::uint32_t Edits() const { return m_edits.load(std::memory_order_relaxed); }

    // One row of the screen made of the fields that start on it, Cols characters (twice as
    // many with spaced: a blank after each). Raises std::out_of_range "Invalid row".
    std::string GetRowText(int row, bool spaced = false) const;
    // The screen text from one position before from (except at a row's first column) for
    // to - from + 1 characters; from <= 0 means 1, to <= 0 or past the screen means its end.
    std::string GetText(int from, int to) const;

    // CopyFromAs with THostBasicField when other's first field is one, else TOrvField.
    void CopyFrom(const THostFields* other);
    // Copies other's header data and header field and appends a copy of each of its fields,
    // made with fieldClass. The existing fields stay. Nothing when other is null.
    void CopyFromAs(const THostFields* other, OrvFieldClass fieldClass);

    // Writes the stream form from the stream's position, then sets the position to 0. An
    // empty AidText becomes a single blank, in the list too. Raises std::runtime_error
    // "Stream write error" when the stream fails.
    void SaveToStream(std::ostream& stream, bool mask);
    // Reads the stream form from the stream's position and appends its fields, made with
    // fieldClass, then sets the position to 0 and answers true. A field record that does not
    // read stops the load: the fields read so far stay, the position is left where reading
    // stopped, and the answer is false. A header that does not read raises EReadError.
    bool LoadFromStream(std::istream& stream, OrvFieldClass fieldClass);

private:
    static constexpr int kHeaderCols = 80;  // the header field's own size, whatever the screen's
    static constexpr int kHeaderRows = 24;

    // The screen header; a copy takes all of it but leadingValue and version.
    struct Header {
        std::int16_t leadingValue = 0;
        std::int16_t cursorPos = 0;
        std::uint8_t flag1 = 0;
        std::uint8_t flag2 = 0;
        std::uint8_t headerRows = 0;
        std::uint8_t headerCols = 0;
        std::uint8_t version = 2;
        std::int32_t rows = 0;
        std::int32_t cols = 0;
        std::int32_t screenNumber = 0;
        std::string aidText;
    };

    std::vector<std::shared_ptr<THostFields>> AttachedLists() const;
    void Attach(const std::shared_ptr<THostFields>& master, std::shared_ptr<THostFields> self);
    template <class Change>
    // wholeSize: the change sets cursor, columns and rows, so afterwards every list attached
    // to the top list holds the top list's.
    void Propagate(const Change& change, bool wholeSize = false);
    template <class V>
    V Read(V Header::*member) const {
        auto guard = Guard();
        return m_head.*member;
    }
    template <class V>
    void Store(V Header::*member, V value) {
        auto guard = Guard();
        Touch();
        m_head.*member = std::move(value);
    }
    void Touch() { m_edits.fetch_add(1, std::memory_order_relaxed); }
    // The screen number as this list answers it; the caller holds this list's lock.
    std::int32_t ScreenNumberLocked() const;
    // After this list's own number was stored: it holds until the master's next one.
    void OwnScreenNumberLocked();
    // A top list's SetScreenNumber.
    void SetTopScreenNumber(std::int32_t value);
    bool ReadsMastersNumber() const { return m_master && !m_master->m_master; }
    // The cursor or size of this list alone changed: its master's lists may differ now.
    void CursorOrSizeChangedHere();
    FieldPtr SearchByLabel(std::string_view text) const;
    FieldPtr CaptionAnswer(std::size_t i, int n, std::size_t keyLen, int& running) const;
    bool ReadFieldList(FilerReader& reader, OrvFieldClass fieldClass);

    mutable std::recursive_mutex m_lock;
    std::vector<FieldPtr> m_fields;
    std::shared_ptr<THostBasicField> m_header;
    Header m_head;
    const bool m_labelSearch;
    std::shared_ptr<THostFields> m_master;
    std::vector<std::weak_ptr<THostFields>> m_attached;
    const std::shared_ptr<THostFields> m_source;
    std::atomic<bool> m_fieldsSet{false};
    // On a list without a master: the lists attached to it hold its cursor and size.
    std::atomic<bool> m_sizeShared{false};
    std::atomic<bool> m_locked{false};
    std::atomic<std::uint32_t> m_edits{0};
    // A top list's last SetScreenNumber and how many it has had (value first, then count).
    std::atomic<std::int32_t> m_sharedNumber{0};
    std::atomic<std::uint64_t> m_numberStamp{0};
    // The master's m_numberStamp when this list's own number was stored.
    std::uint64_t m_numberSeen = 0;
};

// The list class of the sessions' screens.
class TORVFields final : public THostFields {
public:
    using THostFields::THostFields;
};

template <class Pred>
int THostFields::RemoveIf(Pred drop) {
    auto guard = Guard();
    Touch();
    return static_cast<int>(std::erase_if(m_fields, [&](const FieldPtr& field) { return drop(std::as_const(*field)); }));
}

template <class Use>
decltype(auto) THostFields::WithFields(Use use) const {
    auto guard = Guard();
    return use(std::span<const FieldPtr>(m_fields));
}

template <class T>
std::shared_ptr<T> THostFields::Create(const std::shared_ptr<THostFields>& master, bool labelSearch,
                                       std::shared_ptr<THostFields> source) {
    static_assert(std::is_base_of_v<THostFields, T>);
    auto list = std::make_shared<T>(labelSearch, std::move(source));
    if (master) static_cast<THostFields&>(*list).Attach(master, list);
    return list;
}

}  // namespace orv
