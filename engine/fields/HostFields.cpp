/*
 * Keeps the fields of a host screen with its header data, finds fields by index, name, position or
 * caption, and turns the list into screen text and a byte stream. Cursor and size changes climb
 * from an attached list through its master to the top list, which then writes them into the lists
 * attached to it; the screen number is instead published by the top list and read from there.
 * Lookups that have a source list are passed to it before this list's lock is taken. Saving and
 * loading must keep the same item order.
 */
#include "engine/fields/HostFields.h"

#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <istream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace orv {

namespace {

using A = TORVAttrTypes;

constexpr std::uint8_t kStreamVersion = 2;  // the version this list writes

// Bytes outside A to Z pass unchanged, so the result does not depend on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal walks b for as long as a is and would run
    // past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Control characters count as blank too, NUL included. The cast keeps bytes above 127 from turning
// negative where char is signed, which would make them look blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool IsLabelChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '@';
}

std::string LabelChars(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), IsLabelChar);
    return out;
}

std::string PositionName(const TOrvField& f) { return RowColName(f.Row(), f.Col()); }

// The letters, digits, "$" and "@" of the trimmed text; R<row>C<col> when there are none.
std::string FieldLabel(const TOrvField& f) {
    // A field at row 5, column 10 that holds only dots gets the label R5C10.
    std::string label = LabelChars(Trim(f.GetData()));
    return label.empty() ? PositionName(f) : label;
}

// Empty for a field of only blanks and punctuation, which is how CaptionAnswer tells dot leaders
// from real text.
std::string CaptionLetters(const TOrvField& f) {
    std::string letters = LabelChars(f.GetData());
    std::transform(letters.begin(), letters.end(), letters.begin(), LowerAscii);
    return letters;
}

bool IsProtected(const TOrvField& f) { return f.Attr().Contains(A::attProtected); }
// Asked apart from IsProtected, because a field with neither attribute answers false to both.
bool IsUnprotected(const TOrvField& f) { return f.Attr().Contains(A::attUnProtected); }

bool KeyMatches(const TOrvField& f, std::string_view key) {
    const std::string rowCol = PositionName(f);
    return SameText(key, rowCol + "L" + std::to_string(f.Len())) || SameText(key, rowCol) ||
           SameText(key, f.GetName());
}

int ParseCount(const std::string& text) {
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    int value = 0;
    // from_chars takes a minus sign but no plus sign, and the end check refuses leftovers: " 2"
    // gives 2, "2 " raises. A number too large for int sets ec and raises as well.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    }
    return value;
}

// Splits "Text (N)" into the caption key (lower case, no blanks) and N (1 when absent).
std::string CaptionKey(std::string_view text, int& n) {
    n = 1;
    const auto open = text.find('(');
    if (open != std::string_view::npos) {
        const auto close = text.find(')', open + 1);
        // Without a closing parenthesis the count runs to the end of the text, so "Name (2)" and
        // "Name (2" both give the key name and n = 2. Empty parentheses reach ParseCount as an
        // empty string and raise.
        const auto count = close == std::string_view::npos ? std::string_view::npos : close - open - 1;
        n = ParseCount(std::string(text.substr(open + 1, count)));
        text = text.substr(0, open);
    }
    std::string key;
    for (char c : text) {
        if (c != ' ') key.push_back(LowerAscii(c));
    }
    return key;
}

bool IsCaptionOf(const TOrvField& f, std::string_view key) {
    const std::string trimmed = Trim(f.GetData());
    if (trimmed.size() >= key.size() && std::string_view(trimmed).ends_with(key)) return true;
    // Here case, blanks and punctuation no longer matter: "User Name . . :" becomes username, the
    // key name is found at 4, and 4 + 4 equals the length 8, so the text ends with the key.
    const std::string letters = CaptionLetters(f);
    const auto at = letters.find(key);
    return at != std::string::npos && at + key.size() == letters.size();
}

std::uint8_t ReadChar(FilerReader& reader) {
    const std::string text = reader.ReadString();
    return text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
}

void WriteChar(FilerWriter& writer, std::uint8_t value) { writer.WriteString(std::string(1, static_cast<char>(value))); }

// Index must be below count.
void CheckIndex(int index, std::size_t count) {
    // Inserting callers pass the size plus one as count, so an index equal to the size, an append,
    // is accepted.
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
}

void SetUpHeaderField(THostBasicField& header) {
    // Shared by the constructor and Renew, so that a renewed list starts with the same header
    // attributes as a new one.
    header.StoreAttr({A::attProtected, A::attAlphanumeric, A::attHigh, A::attDisplay, A::attNonModified});
}

}  // namespace

THostFields::THostFields(bool labelSearch, std::shared_ptr<THostFields> source)
    : m_header(CreateField<THostBasicField>(kHeaderCols, kHeaderRows)),
      m_labelSearch(labelSearch),
      m_source(std::move(source)) {
    SetUpHeaderField(*m_header);
}

void THostFields::Renew() {
    auto guard = Guard();
    Touch();
    m_fields.clear();
    m_header->Renew(kHeaderCols, kHeaderRows);
    SetUpHeaderField(*m_header);
    m_head = Header{};
    // Marks the number 0 just stored as newer than the master's last one. Without it, a list whose
    // m_numberSeen lags behind would go on answering the master's number after the renewal.
    OwnScreenNumberLocked();
    CursorOrSizeChangedHere();
    m_fieldsSet = false;
    m_locked = false;
}

std::vector<FieldPtr> THostFields::SpareStorage() {
    std::vector<FieldPtr> storage;
    auto guard = Guard();
    // The storage leaves only while the list is empty, so no field goes with it. InsertRange swaps
    // the filled vector back in if the list is still empty then.
    if (m_fields.empty()) {
        Touch();
        storage.swap(m_fields);
    }
    return storage;
}

void THostFields::Attach(const std::shared_ptr<THostFields>& master, std::shared_ptr<THostFields> self) {
    m_master = master;
    OwnScreenNumberLocked();
    auto guard = master->Guard();
    // The master holds its attached lists weakly, so entries of lists that have died are swept out
    // at the next attach; until then they are skipped when lock() yields nothing.
    std::erase_if(master->m_attached, [](const auto& weak) { return weak.expired(); });
    master->m_attached.push_back(std::move(self));
    master->m_sizeShared = false;  // this list's cursor and size are its own so far
}

std::vector<std::shared_ptr<THostFields>> THostFields::AttachedLists() const {
    auto guard = Guard();
    std::vector<std::shared_ptr<THostFields>> lists;
    lists.reserve(m_attached.size());
    for (const auto& weak : m_attached) {
        if (auto list = weak.lock()) lists.push_back(std::move(list));
    }
    return lists;
}

// A list with a master hands the change up; the top list makes it in every attached list
// directly (their own setters would hand it back up). Either way this list makes it: an
// attached list is among its master's, so only a list further down than that makes it itself.
template <class Change>
void THostFields::Propagate(const Change& change, bool wholeSize) {
    if (m_master) {
        m_master->Propagate(change, wholeSize);
        // In a chain top, middle, low, a change begun at low is written by the top into itself and
        // middle. Low is not in the top's m_attached, so it goes on to write its own header.
        if (!m_master->m_master) return;
        auto guard = Guard();
        Touch();
        change(m_head);
        return;
    }
    // A screen has three attached lists; only more than kInline are taken in a vector.
    constexpr std::size_t kInline = 4;
    // Strong pointers are gathered so that the attached lists stay alive once the lock is
    // released.
    std::array<std::shared_ptr<THostFields>, kInline> inlineLists;
    std::vector<std::shared_ptr<THostFields>> moreLists;
    std::size_t count = 0;
    {
        auto guard = Guard();
        Touch();
        change(m_head);
        // Set with the lists taken, under the lock Attach takes to add one.
        if (wholeSize) m_sizeShared = true;
        // The size counts expired entries too, and it bounds count to the inline slots.
        // AttachedLists takes the lock a second time, which the recursive mutex allows.
        if (m_attached.size() > kInline) {
            moreLists = AttachedLists();
        } else {
            for (const auto& weak : m_attached) {
                if (auto list = weak.lock()) inlineLists[count++] = std::move(list);
            }
        }
    }
    // Runs after the lock above is released and takes one attached list's lock at a time, so a
    // reader on another thread can see some lists changed and others not yet.
    const auto store = [&](const std::shared_ptr<THostFields>& list) {
        auto guard = list->Guard();
        list->Touch();
        change(list->m_head);
    };
    std::for_each(inlineLists.begin(), inlineLists.begin() + static_cast<std::ptrdiff_t>(count), store);
    std::for_each(moreLists.begin(), moreLists.end(), store);
}

std::vector<FieldPtr> THostFields::Snapshot() const {
    auto guard = Guard();
    return m_fields;
}

void THostFields::Add(FieldPtr field) {
    if (!field) throw std::invalid_argument("A field list holds no null field");
    auto guard = Guard();
    Touch();
    m_fields.push_back(std::move(field));
}

void THostFields::Insert(int index, FieldPtr field) {
    if (!field) throw std::invalid_argument("A field list holds no null field");
    auto guard = Guard();
    Touch();
    CheckIndex(index, m_fields.size() + 1);
    m_fields.insert(m_fields.begin() + index, std::move(field));
}

void THostFields::AddRange(std::vector<FieldPtr> fields) {
    auto guard = Guard();
    // The lock is held from reading the size to the insertion, so another thread cannot move the
    // end in between; InsertRange takes it again.
    InsertRange(static_cast<int>(m_fields.size()), std::move(fields));
}

void THostFields::InsertRange(int index, std::vector<FieldPtr> fields) {
    // Checked before the first change, so a null in the middle of the range leaves the list as it
    // was.
    if (std::find(fields.begin(), fields.end(), nullptr) != fields.end()) {
        throw std::invalid_argument("A field list holds no null field");
    }
    auto guard = Guard();
    Touch();
    CheckIndex(index, m_fields.size() + 1);
    if (m_fields.empty()) {
        // The index can only be 0 here, so the swap takes over the whole vector, capacity
        // included, without moving fields one by one.
        m_fields.swap(fields);
        return;
    }
    m_fields.insert(m_fields.begin() + index, std::make_move_iterator(fields.begin()),
                    std::make_move_iterator(fields.end()));
}

void THostFields::Delete(int index) {
    auto guard = Guard();
    Touch();
    CheckIndex(index, m_fields.size());
    m_fields.erase(m_fields.begin() + index);
}

int THostFields::IndexOf(const TOrvField* field) const {
    auto guard = Guard();
    // Compares identity, not contents: a copy with equal values is not found.
    const auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const FieldPtr& f) { return f.get() == field; });
    return it == m_fields.end() ? -1 : static_cast<int>(it - m_fields.begin());
}

int THostFields::Count() const {
    auto guard = Guard();
    return static_cast<int>(m_fields.size());
}

void THostFields::RemoveAll() {
    auto guard = Guard();
    Touch();
    m_fields.clear();
    // The header data and header field stay as they are; Renew is the call that resets those.
    m_fieldsSet = false;
}

// Fields are shared with the lists attached to this one and with readers, so dropping this
// list's references is all that freeing them means here: a field goes with its last holder.
void THostFields::Clear() { RemoveAll(); }

FieldPtr THostFields::Items(int index) const {
    {
        auto guard = Guard();
        if (index >= 0 && static_cast<std::size_t>(index) < m_fields.size()) return m_fields[static_cast<std::size_t>(index)];
    }
    // An index outside the list is tried as a label, so 12 in a list of ten fields looks for the
    // text "12". The lock has ended by now because the search may move on to the source list.
    return SearchByLabel(std::to_string(index));
}

FieldPtr THostFields::Items(std::string_view key) const {
    if (key.empty()) return nullptr;
    {
        auto guard = Guard();
        // List order decides before the kind of key: an earlier field whose name equals the key
        // hides a later one whose position does.
        for (const auto& field : m_fields) {
            if (KeyMatches(*field, key)) return field;
        }
    }
    return SearchByLabel(key);
}

FieldPtr THostFields::SearchByLabel(std::string_view text) const {
    if (!m_labelSearch) return nullptr;
    if (auto field = FindByLabel(text)) return field;
    return FindByCaption(text);
}

FieldPtr THostFields::FieldByRowCol(int row, int col) const {
    auto guard = Guard();
    for (const auto& f : m_fields) {
        if (f->Row() == row && f->Col() == col) return f;
    }
    return nullptr;
}

FieldPtr THostFields::FindByRowCol(int startIndex, bool wrap, int col, int row) const {
    auto guard = Guard();
    // A start index of 7 in a list of five becomes 5: the first search then covers nothing, and
    // with wrap the second covers the whole list.
    const auto start = static_cast<std::size_t>(std::clamp(startIndex, 0, static_cast<int>(m_fields.size())));
    const auto startsThere = [&](const FieldPtr& f) { return f->Row() == row && f->Col() == col; };
    auto it = std::find_if(m_fields.begin() + static_cast<std::ptrdiff_t>(start), m_fields.end(), startsThere);
    if (it != m_fields.end()) return *it;
    if (!wrap) return nullptr;
    const auto stop = m_fields.begin() + static_cast<std::ptrdiff_t>(start);
    it = std::find_if(m_fields.begin(), stop, startsThere);
    return it == stop ? nullptr : *it;
}

FieldPtr THostFields::FieldAtRowCol(int row, int col, bool inclusive) const {
    auto guard = Guard();
    for (const auto& f : m_fields) {
        if (f->Row() != row) continue;
        // For a field at column 10 with length 5, the plain test accepts columns 10 to 14 and the
        // inclusive one 9 to 15. Where two inclusive spans meet in one cell, the field earlier in
        // the list wins.
        const int first = f->Col();
        const int end = f->Col() + f->Len();
        if (inclusive ? (first - 1 <= col && col <= end) : (first <= col && col < end)) return f;
    }
    return nullptr;
}

FieldPtr THostFields::GetCursorField() const {
    if (m_source) return m_source->GetCursorField();
    auto guard = Guard();
    // The product is formed in 64 bits so that it cannot overflow, and the zero test keeps the
    // column count from being a zero divisor below.
    if (static_cast<std::int64_t>(m_head.rows) * m_head.cols == 0) return nullptr;
    // Positions count from 1, row by row: on 80 columns, position 161 gives row 160 / 80 + 1 = 3
    // and column 160 % 80 + 1 = 1.
    const int row = (m_head.cursorPos - 1) / m_head.cols + 1;
    const int col = (m_head.cursorPos - 1) % m_head.cols + 1;
    return FieldAtRowCol(row, col, true);
}

FieldPtr THostFields::FindByLabel(std::string_view text) const {
    if (m_source) return m_source->FindByLabel(text);
    auto guard = Guard();
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        const TOrvField& field = *m_fields[i];
        if (!field.GetEditable()) continue;
        // Walks back from the field's predecessor to the start of its row, nearest first, so field
        // 0 can be a label but not an answer. The test comes before the decrement, so the body
        // does not run with a wrapped index.
        for (std::size_t j = i; j-- > 0 && m_fields[j]->Row() == field.Row();) {
            // A one-character field in columns 1 to 4 is also tried against the text to its right:
            // one at column 2 looks at column 5. This is reached only when some field precedes it
            // on the row.
            if (field.Len() == 1 && field.Col() <= 4) {
                const auto beside = FieldAtRowCol(field.Row(), field.Col() + 3, true);
                if (beside && SameText(FieldLabel(*beside), text)) return m_fields[i];
            }
            if (SameText(FieldLabel(*m_fields[j]), text)) return m_fields[i];
        }
    }
    return nullptr;
}

FieldPtr THostFields::FindByCaption(std::string_view text) const {
    if (m_source) return m_source->FindByCaption(text);
    int n = 1;
    const std::string key = CaptionKey(text, n);
    if (key.empty()) return nullptr;  // an empty caption would stand at the end of every text
    // Held over the whole search, because CaptionAnswer works with positions in m_fields and takes
    // no lock itself.
    auto guard = Guard();
    int running = 0;  // input fields found below captions so far, over all captions
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!IsCaptionOf(*m_fields[i], key)) continue;
        if (auto answer = CaptionAnswer(i, n, key.size(), running)) return answer;
    }
    return nullptr;
}

// The input field that belongs to caption field i: right after it, further along its row,
// right before it, the N-th after it on its row, or the N-th below it.
FieldPtr THostFields::CaptionAnswer(std::size_t i, int n, std::size_t keyLen, int& running) const {
    const TOrvField& caption = *m_fields[i];
    const auto onRow = [&](std::size_t j) { return j < m_fields.size() && m_fields[j]->Row() == caption.Row(); };
    // The first position past the caption. At position 10 with length 5 this is 15, so a following
    // field that starts at 17 or before still counts as adjoining.
    const int captionEnd = caption.GetPos() + caption.Len();

    if (i > 0 && onRow(i + 1) && IsUnprotected(*m_fields[i + 1]) && m_fields[i + 1]->GetPos() < captionEnd + 3) {
        return m_fields[i + 1];
    }
    for (std::size_t j = i + 1; onRow(j); ++j) {
        const TOrvField& f = *m_fields[j];
        // N plays no part in this walk; the first unprotected field wins. Protected fields of dots
        // or blanks are passed over, while one with label characters counts as other text and ends
        // the walk.
        if (IsUnprotected(f)) return m_fields[j];
        if (IsProtected(f) && !CaptionLetters(f).empty()) break;
    }
    if (i > 0 && onRow(i - 1) && IsUnprotected(*m_fields[i - 1])) {
        const TOrvField& before = *m_fields[i - 1];
        const std::string data = caption.GetData();
        // Leading blanks inside the caption field do not count as distance. If the field before
        // covers position 10 alone, its end is 11 and the caption's first visible character may
        // stand at 13 at the latest.
        const auto firstChar = std::find_if_not(data.begin(), data.end(), IsBlank);
        if (firstChar != data.end() && caption.GetPos() + (firstChar - data.begin()) < before.GetPos() + before.Len() + 3) {
            return m_fields[i - 1];
        }
    }
    // ParseCount accepts negative numbers, so the sum is checked for a value below zero before it
    // is cast to an unsigned index.
    const auto nth = static_cast<std::int64_t>(i) + n;
    if (nth >= 0 && onRow(static_cast<std::size_t>(nth)) && IsUnprotected(*m_fields[static_cast<std::size_t>(nth)])) {
        return m_fields[static_cast<std::size_t>(nth)];
    }
    // The column where the key begins when the text fills its field to the end: column 10, length
    // 8 and a key of 4 give 14. An input field at column 12 with length 5 covers 12 to 16 and so
    // lies below it.
    const int column = caption.Col() + caption.Len() - static_cast<int>(keyLen);
    for (std::size_t j = i + 1; j < m_fields.size(); ++j) {
        const TOrvField& f = *m_fields[j];
        if (!IsUnprotected(f) || f.Row() == caption.Row()) continue;
        // The count runs on from one caption to the next, because FindByCaption owns it. If two
        // matching captions each have one field below, N = 2 answers the field of the second. The
        // increment comes last, so only fields that cover the column are counted.
        if (f.Col() <= column && column < f.Col() + f.Len() && ++running == n) return m_fields[j];
    }
    return nullptr;
}

std::int16_t THostFields::LeadingValue() const { return Read(&Header::leadingValue); }
std::int16_t THostFields::CursorPos() const { return Read(&Header::cursorPos); }
void THostFields::SetCursorPos(std::int16_t value) {
    Propagate([value](Header& head) { head.cursorPos = value; });
}
std::int32_t THostFields::Rows() const { return Read(&Header::rows); }
void THostFields::SetRows(std::int32_t value) {
    Propagate([value](Header& head) { head.rows = value; });
}
std::int32_t THostFields::Cols() const { return Read(&Header::cols); }
void THostFields::SetCols(std::int32_t value) {
    Propagate([value](Header& head) { head.cols = value; });
}
std::int32_t THostFields::ScreenNumber() const {
    auto guard = Guard();
    return ScreenNumberLocked();
}

std::int32_t THostFields::ScreenNumberLocked() const {
    // A stamp that differs from m_numberSeen means the master was numbered after this list stored
    // its own. With 3 seen and the master at 4 the shared number is answered; once 4 is recorded,
    // m_head's number holds again.
    if (ReadsMastersNumber() && m_master->m_numberStamp.load(std::memory_order_acquire) != m_numberSeen) {
        return m_master->m_sharedNumber.load(std::memory_order_relaxed);
    }
    return m_head.screenNumber;
}

void THostFields::OwnScreenNumberLocked() {
    if (ReadsMastersNumber()) m_numberSeen = m_master->m_numberStamp.load(std::memory_order_acquire);
}

void THostFields::SetTopScreenNumber(std::int32_t value) {
    auto guard = Guard();
    Touch();
    m_head.screenNumber = value;
    m_sharedNumber.store(value, std::memory_order_relaxed);
    // The value is stored before the stamp, and the release here pairs with the acquire in
    // ScreenNumberLocked: a reader that sees the new stamp also sees this number or a later one.
    // The list lock keeps two writers from losing a count.
    m_numberStamp.store(m_numberStamp.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
void THostFields::SetCursorAndSize(std::int16_t cursorPos, std::int32_t cols, std::int32_t rows) {
    Propagate(
        [=](Header& head) {
            head.cursorPos = cursorPos;
            head.cols = cols;
            head.rows = rows;
        },
        true);
}

bool THostFields::SharesCursorAndSizeOf(const THostFields& master) const {
    // The master must itself be without a master, because Propagate sets the mark on the top list.
    return m_master.get() == &master && !master.m_master && master.m_sizeShared;
}

// The mark lives on the master, or here when there is none. Left set after a change to one list,
// it would make SharesCursorAndSizeOf answer true for sizes that differ.
void THostFields::CursorOrSizeChangedHere() { (m_master ? m_master.get() : this)->m_sizeShared = false; }

// The lists attached to the top list read it there; a list further down stores its own, as
// Propagate does.
void THostFields::SetScreenNumber(std::int32_t value) {
    if (!m_master) {
        SetTopScreenNumber(value);
        return;
    }
    m_master->SetScreenNumber(value);
    // A list attached directly to the top list stores nothing: the raised stamp already makes it
    // read the new number.
    if (ReadsMastersNumber()) return;
    auto guard = Guard();
    Touch();
    m_head.screenNumber = value;
}
std::uint8_t THostFields::HeaderFlag1() const { return Read(&Header::flag1); }
void THostFields::SetHeaderFlag1(std::uint8_t value) { Store(&Header::flag1, value); }
std::uint8_t THostFields::HeaderFlag2() const { return Read(&Header::flag2); }
void THostFields::SetHeaderFlag2(std::uint8_t value) { Store(&Header::flag2, value); }
std::uint8_t THostFields::HeaderRows() const { return Read(&Header::headerRows); }
std::uint8_t THostFields::HeaderCols() const { return Read(&Header::headerCols); }
std::uint8_t THostFields::HeaderVersion() const { return Read(&Header::version); }
void THostFields::SetHeaderVersion(std::uint8_t value) { Store(&Header::version, value); }
std::string THostFields::AidText() const { return Read(&Header::aidText); }
void THostFields::SetAidText(std::string value) { Store(&Header::aidText, std::move(value)); }

void THostFields::SetHeaderRows(std::uint8_t value) {
    auto guard = Guard();
    Touch();
    m_head.headerRows = value;
    // Written directly and not through SetRows, so the other lists of the screen keep their size.
    m_head.rows = value;
    CursorOrSizeChangedHere();
}

void THostFields::SetHeaderCols(std::uint8_t value) {
    auto guard = Guard();
    Touch();
    m_head.headerCols = value;
    m_head.cols = value;
    CursorOrSizeChangedHere();
}

std::string THostFields::GetRowText(int row, bool spaced) const {
    auto guard = Guard();
    if (row <= 0 || row > m_head.rows) throw EParameterError(GetMessageText(OrvMessage::InvalidRow));
    const int cols = std::max(m_head.cols, 0);
    // One slot per column, with index 0 unused so that columns serve as indexes. The raw pointers
    // hold because the lock keeps m_fields unchanged. When two fields start at one column, the
    // first in the list takes the slot.
    std::vector<const TOrvField*> startsAt(static_cast<std::size_t>(cols) + 1, nullptr);
    for (const auto& f : m_fields) {
        if (f->Row() != row || f->Col() < 1 || f->Col() > cols) continue;
        auto& slot = startsAt[static_cast<std::size_t>(f->Col())];
        if (!slot) slot = f.get();
    }
    std::string line(static_cast<std::size_t>(cols), ' ');
    for (int col = 1; col <= cols;) {
        const TOrvField* f = startsAt[static_cast<std::size_t>(col)];
        // A field without length covers no cell, so it is stepped over like a blank; advancing by
        // its length would loop forever.
        if (!f || f->Len() <= 0) {
            ++col;
            continue;
        }
        const std::string data = f->GetData();
        int taken = 0;
        // Short data is filled up with blanks to the field's length, and the row's end cuts it
        // off: on 80 columns, a field at column 78 with length 5 gives 3 characters.
        for (; taken < f->Len() && col + taken <= cols; ++taken) {
            const auto k = static_cast<std::size_t>(taken);
            line[static_cast<std::size_t>(col + taken - 1)] = k < data.size() ? data[k] : ' ';
        }
        // Jumps past the cells just written, so a field that starts inside this one is left out of
        // the row.
        col += taken;
    }
    if (!spaced) return line;
    std::string out;
    out.reserve(line.size() * 2);
    for (char c : line) {
        out.push_back(c);
        out.push_back(' ');
    }
    return out;
}

std::string THostFields::GetText(int from, int to) const {
    auto guard = Guard();
    const std::int64_t total = static_cast<std::int64_t>(m_head.rows) * m_head.cols;
    if (total <= 0 || m_head.cols <= 0) return {};
    std::int64_t first = from <= 0 ? 1 : from;
    std::int64_t last = (to <= 0 || to > total) ? total : to;
    const std::int64_t firstRow = (first - 1) / m_head.cols + 1;
    const std::int64_t lastRow = (last - 1) / m_head.cols + 1;
    std::string joined;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) joined += GetRowText(static_cast<int>(row));
    // On 80 columns, from = 85 lies in row 2 and gives 85 - 80 - 1 = 4, the 1-based place of
    // position 84. From = 81 gives 0, which the next line raises to 1.
    std::int64_t start = first - (firstRow - 1) * m_head.cols - 1;  // one before from, as callers expect
    if (start == 0) start = 1;
    // Still counted from the unshifted start: 85 to 90 gives 6 characters, positions 84 to 89. A
    // from beyond to gives zero or less and an empty text.
    const std::int64_t count = last - first + 1;
    if (count <= 0 || start > static_cast<std::int64_t>(joined.size())) return {};
    return joined.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

void THostFields::CopyFrom(const THostFields* other) {
    if (!other) return;
    const auto fields = other->Snapshot();
    // The first field stands for the whole list, and an empty list falls back to TOrvField.
    const bool basic = !fields.empty() && dynamic_cast<const THostBasicField*>(fields.front().get());
    CopyFromAs(other, basic ? FieldClassOf<THostBasicField> : FieldClassOf<TOrvField>);
}

void THostFields::CopyFromAs(const THostFields* other, OrvFieldClass fieldClass) {
    if (!other) return;
    if (!fieldClass) throw std::invalid_argument("CopyFromAs needs a field class");
    std::vector<FieldPtr> fields;
    Header head;
    {
        auto guard = other->Guard();
        fields = other->m_fields;
        head = other->m_head;
        // Resolves the number as other answers it, since its stored one may be older than its
        // master's.
        head.screenNumber = other->ScreenNumberLocked();
    }
    auto guard = Guard();
    Touch();
    head.leadingValue = m_head.leadingValue;
    head.version = m_head.version;
    m_head = std::move(head);
    // The copied number counts as this list's own until the master is numbered again.
    OwnScreenNumberLocked();
    CursorOrSizeChangedHere();
    m_header->CopyField(other->m_header.get());
    // The walk uses the separate vector taken above, so copying a list onto itself appends its
    // original fields once and ends.
    for (const auto& source : fields) {
        auto field = fieldClass(m_head.cols, m_head.rows);
        field->Assign(*source);
        m_fields.push_back(std::move(field));
    }
}

void THostFields::SaveToStream(std::ostream& stream, bool mask) {
    FilerWriter writer(FilerStringMode::Bytes);
    {
        auto guard = Guard();
        // Loading trims the text again, so the blank written for an empty AidText comes back as
        // empty.
        if (m_head.aidText.empty()) {
            Touch();
            m_head.aidText.assign(1, ' ');
        }
        writer.WriteInteger(m_head.leadingValue);
        writer.WriteInteger(m_head.cursorPos);
        WriteChar(writer, m_head.flag1);
        WriteChar(writer, m_head.flag2);
        WriteChar(writer, m_head.headerRows);
        WriteChar(writer, m_head.headerCols);
        // Writes the constant and not m_head.version, because the items that follow have the
        // version 2 layout whatever version was last read.
        WriteChar(writer, kStreamVersion);
        writer.WriteInteger(ScreenNumberLocked());
        writer.WriteString(m_head.aidText);
        writer.WriteListBegin();
        // Comes first in the list, since ReadFieldList reads the header field ahead of the
        // records. It is written without the mask, which applies to the fields alone.
        m_header->WriteData(writer, false);
        for (const auto& field : m_fields) field->WriteData(writer, mask);
        writer.WriteListEnd();
    }
    const auto& bytes = writer.Bytes();
    // The bytes were gathered in memory, so the list lock is already released during the stream
    // write and a slow stream does not hold up other threads.
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("Stream write error");
    stream.seekp(0);
    if (auto* both = dynamic_cast<std::istream*>(&stream)) both->seekg(0);
}

bool THostFields::LoadFromStream(std::istream& stream, OrvFieldClass fieldClass) {
    if (!fieldClass) throw std::invalid_argument("LoadFromStream needs a field class");
    const std::streampos start = stream.tellg();
    // Takes everything up to the stream's end, beyond this list's own bytes too; leaveAtStop later
    // turns the reader's offset back into a stream position.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    stream.clear();
    FilerReader reader(bytes);
    const auto leaveAtStop = [&] {
        // A stream that cannot tell its position answers -1, and there is then no base to add the
        // offset to.
        if (start != std::streampos(-1)) stream.seekg(start + static_cast<std::streamoff>(reader.Position()));
    };
    bool complete = false;
    try {
        complete = ReadFieldList(reader, fieldClass);
    } catch (...) {
        leaveAtStop();
        throw;
    }
    if (!complete) {
        leaveAtStop();
        return false;
    }
    stream.seekg(0);
    return true;
}

bool THostFields::ReadFieldList(FilerReader& reader, OrvFieldClass fieldClass) {
    Store(&Header::leadingValue, static_cast<std::int16_t>(reader.ReadInteger()));
    // Goes to the other lists of the screen as well, while the rows and columns read below change
    // this list alone.
    SetCursorPos(static_cast<std::int16_t>(reader.ReadInteger()));
    SetHeaderFlag1(ReadChar(reader));
    SetHeaderFlag2(ReadChar(reader));
    SetHeaderRows(ReadChar(reader));
    SetHeaderCols(ReadChar(reader));
    const std::uint8_t version = ReadChar(reader);
    SetHeaderVersion(version);
    // Version 1 has the screen number but no AID text, and version 2 has both. For other version
    // bytes neither is read and the list is expected next.
    if (version == 1 || version == 2) SetScreenNumber(reader.ReadInteger());
    if (version == 2) SetAidText(Trim(reader.ReadString()));
    reader.ReadListBegin();
    m_header->ReadData(reader);
    // A record that does not read ends the load; what was read before it stays.
    while (!reader.AtEnd() && !reader.EndOfList()) {
        auto field = fieldClass(80, 24);
        // Rows and Cols were set from single header bytes just before, so the cast drops nothing.
        // The header has to be read ahead of the fields for this.
        field->SetRows(static_cast<std::uint8_t>(Rows()));
        field->SetCols(static_cast<std::uint8_t>(Cols()));
        try {
            field->ReadData(reader);
        } catch (const EReadError&) {
            return false;
        }
        Add(std::move(field));
    }
    // Data that runs out before the end-of-list mark counts as incomplete, though the fields read
    // up to there are already in the list.
    if (reader.AtEnd()) return false;
    reader.ReadListEnd();
    return true;
}

}  // namespace orv
