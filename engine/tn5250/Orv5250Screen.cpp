// Unity builds compile this file alone: its builder class keeps members of file-local types.
#include "engine/tn5250/Orv5250Screen.h"
#include "engine/base/ByteWords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <string_view>

#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/tn5250/Orv5250Field.h"
#include "engine/tn5250/Orv5250Stream.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {

namespace {

using A = TORVAttrTypes;
using FieldRef = std::shared_ptr<TOrv5250Field>;

// Text in front of the first attribute of a row that no field reaches.
constexpr TORVFieldAttribute kRowStartSet{A::attProtected, A::attNumeric, A::attNormal, A::attNonDisplay,
                                          A::attNonModified};
constexpr std::uint8_t kRowStartEab = 0x20;

// The last few answers of a function of the key alone: the fields of a screen share a few
// attribute sets, and working one out takes longer than looking it up.
template <class Key, class Value>
class RecentAnswers {
public:
    template <class Work>
    Value Get(const Key& key, Work work) {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_items[i].first == key) return m_items[i].second;
        }
        const Value value = work();
        m_items[m_next] = {key, value};
        m_next = (m_next + 1) % m_items.size();
        m_count = std::min(m_count + 1, m_items.size());
        return value;
    }

private:
    std::array<std::pair<Key, Value>, 8> m_items{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
};

// The index of the first attribute cell among chars[from, end), or end. Inline, a word at a
// time: the ranges are a row or a field long, too short for a library search to pay off.
std::size_t NextAttributeCell(const std::uint8_t* chars, std::size_t from, std::size_t end) {
    // The first byte in memory must be the word's lowest for the search below.
    if constexpr (std::endian::native == std::endian::little) {
        while (from + 8 <= end) {
            const std::uint64_t zero = BytesEqualTo(LoadWord(chars + from), TOrv5250display::kAttrChar);
            if (zero != 0) return from + static_cast<std::size_t>(std::countr_zero(zero) / 8);
            from += 8;
        }
    }
    while (from < end && chars[from] != TOrv5250display::kAttrChar) ++from;
    return from;
}

}  // namespace

// One rebuild: the walk over the copy's cells with the field being built.
class Orv5250Screen::Builder {
public:
    Builder(const Orv5250Screen& screen, THostFields& fields)
        : m_screen(screen),
          m_fields(fields),
          m_cells(screen.m_rows * screen.m_cols),
          m_made(fields.SpareStorage()) {
        // Every field starts after an attribute cell or at a row start.
        m_made.reserve(CountAttributeCells(screen.Chars()) + static_cast<std::size_t>(screen.m_rows));
    }

    bool Run() {
        const int n = m_cells;
        const int cols = m_screen.m_cols;
        const std::uint8_t* chars = m_screen.m_chars.data();
        // Only positions after an attribute cell and row starts can change anything, so the
        // walk goes from one of them to the next.
        int& rowStart = m_rowStart;
        int p = 1;
        while (p <= n) {
            Visit(p, p == rowStart);
            const int nextRow = rowStart + cols;
            const int limit = std::min(nextRow, n + 1);  // positions p + 1 .. limit - 1 remain in the row
            const auto end = static_cast<std::size_t>(std::max(limit - 1, p));
            const std::size_t hit = NextAttributeCell(chars, static_cast<std::size_t>(p), end);
            if (hit < end) {
                p = static_cast<int>(hit) + 1;
            } else {
                p = rowStart = nextRow;
                ++m_row;
            }
        }
        const int end = m_screen.IsAttributeCell(n - 1) ? n : n + 1;
        // The screen's last field goes on in its first cell, like a row end.
        NoteContinuation();
        if (const auto eab = Close(end)) m_rowEab = *eab;
        m_fields.AddRange(std::move(m_made));
        if (!m_screen.IsAttributeCell(0)) ContinueWrappedField();
        return m_empty;
    }

private:
    // Counted in blocks whose count fits a byte, so that the compiler adds 16 cells at a time.
    static std::size_t CountAttributeCells(std::span<const std::uint8_t> chars) {
        constexpr std::size_t kBlock = 240;
        std::size_t total = 0;
        for (std::size_t from = 0; from < chars.size(); from += kBlock) {
            const std::size_t end = std::min(from + kBlock, chars.size());
            std::uint8_t count = 0;
            for (std::size_t i = from; i < end; ++i) count = static_cast<std::uint8_t>(count + (chars[i] == TOrv5250display::kAttrChar));
            total += count;
        }
        return total;
    }

    // Position p (1-based, cell p - 1): the first rule that applies.
    void Visit(int p, bool rowStart) {
        const bool attribute = m_screen.IsAttributeCell(p - 1);
        if (attribute && m_formatEnd <= p && p < m_cells) {
            Close(p);
            Open(p + 1);
            return;
        }
        if (attribute) m_attributeInside = true;  // the field being built goes on over it
        if (p == 1) {
            Open(1);
        } else if (rowStart) {
            StartRow(p);
        }
    }

    // A field of the rebuild. Its attributes and text are stored right after, so the second
    // construction phase (an empty text through SetData) would be undone at once.
    FieldRef NewField() const { return m_screen.m_pool.Make(m_screen.m_cols, m_screen.m_rows); }

    // The set as it is, then once more through the field's own rules, as assigning a
    // field's attributes to themselves does. The rules depend on the set alone, so answers
    // are kept: the fields of a screen share a few sets.
    void AssignAttr(TOrv5250Field& field, TORVFieldAttribute attr) { field.StoreAttr(Normalized(field, attr)); }

    // The set after those rules, worked out on the field, which is left holding the set.
    TORVFieldAttribute Normalized(TOrv5250Field& field, TORVFieldAttribute attr) {
        return m_normalized.Get(attr, [&] {
            field.StoreAttr(attr);
            field.SetAttr(attr);
            const TORVFieldAttribute normalized = field.Attr();
            field.StoreAttr(attr);
            return normalized;
        });
    }

    void Open(int pos) {
        TOrv5250Field* const field = Append(NewField(), pos);
        const int attrCell = pos == 1 ? 0 : pos - 2;
        const LayoutEntry* entry = m_screen.EntryAt(attrCell);
        if (entry) {
            field->SetTabOrder(entry->progression);
            m_formatEnd = pos + entry->length;
        }
        const std::uint8_t attrByte = m_screen.m_attrs[static_cast<std::size_t>(attrCell)];
        const std::uint8_t eabBefore = field->Eab();
        const std::uint64_t key = (entry ? (1ULL << 40) | (std::uint64_t{entry->modified != 0} << 32) |
                                               (std::uint64_t{entry->ffw[0]} << 24) | (std::uint64_t{entry->ffw[1]} << 16)
                                         : 0) |
                                  (std::uint64_t{attrByte} << 8) | eabBefore;
        // The answer carries the set the field ends with too, so that closing it looks up nothing.
        const auto [attr, eab, settled] = m_opened.Get(key, [&] {
            TORVFieldAttribute set = k5250StartSet;
            if (entry) set = FormatFieldAttrs(entry->ffw[0], entry->ffw[1], entry->modified != 0);
            std::uint8_t highlight = eabBefore;
            Apply5250AttrByte(attrByte, set, highlight);
            return Opened{set, highlight, Normalized(*field, set)};
        });
        field->StoreAttr(attr);
        field->SetEab(eab);
        m_currentSettled = settled;
    }

    // A field that reaches the row end goes on as a new field with its attributes.
    void StartRow(int pos) {
        NoteContinuation();
        if (const auto eab = Close(pos)) m_rowEab = *eab;
        TOrv5250Field* const field = Append(NewField(), pos);
        m_currentSettled = m_rowSettled ? *m_rowSettled : Normalized(*field, m_rowAttr);
        field->StoreAttr(m_rowAttr);
        field->SetEab(m_rowEab);
    }

    // What a field that goes on past a row end (or the screen end) carries on with.
    void NoteContinuation() {
        m_rowAttr = m_current ? m_current->Attr() : kRowStartSet;
        m_rowEab = m_current ? m_current->Eab() : kRowStartEab;
        m_rowSettled = m_current ? std::optional{m_currentSettled} : std::nullopt;
    }

    // The new field starting at pos becomes the one being built.
    TOrv5250Field* Append(FieldRef field, int pos) {
        // As SetPos(pos) would place it, without its divisions: pos lies in the walk's row or,
        // after an attribute in the row's last cell, at the start of the next one.
        const bool nextRow = pos >= m_rowStart + m_screen.m_cols;
        field->SetRow(static_cast<std::int16_t>(nextRow ? m_row + 1 : m_row));
        field->SetCol(static_cast<std::int16_t>(pos - (nextRow ? m_rowStart + m_screen.m_cols : m_rowStart) + 1));
        m_current = field.get();
        m_currentPos = pos;
        m_attributeInside = pos <= m_cells && m_screen.IsAttributeCell(pos - 1);
        m_made.push_back(std::move(field));
        return m_current;
    }

    // Ends the field being built before pos and answers the highlight of its last data
    // cell; a field without cells is dropped, and then there is no answer.
    std::optional<std::uint8_t> Close(int pos) {
        if (!m_current) return std::nullopt;
        TOrv5250Field* const field = std::exchange(m_current, nullptr);
        const int start = m_currentPos;
        const int len = pos - start;
        if (len <= 0) {
            m_made.pop_back();  // the field being built is always the last one made
            return std::nullopt;
        }
        field->SetLen(static_cast<std::int16_t>(len));
        const std::uint8_t first = field->Eab();
        CellEabs(field->ResetEabs(static_cast<std::size_t>(len) + 1, first), start, len, first);
        const std::span<char> text = PutText(*field, start, len);
        // Only blanks are trimmed, so a field shows something exactly when something is left.
        const std::size_t shown = TrimmedLength({text.data(), text.size()});
        if (shown != 0) m_empty = false;
        if (field->Attr().Contains(A::attUnProtected) && shown < text.size()) field->PutData({text.data(), shown});
        field->StoreAttr(m_currentSettled);  // the set as AssignAttr would leave it
        return static_cast<std::uint8_t>(field->Eabs()[static_cast<std::size_t>(len) - 1]);
    }

    // One byte per position start .. start + len; the cell after the field counts too. Data
    // cells (attribute 0) repeat the highlight before them and attribute cells show 0x20, so
    // the bytes, all first on entry, take the highlight in effect and the few
    // attribute cells are put in.
    void CellEabs(std::span<char> eabs, int start, int len, std::uint8_t first) const {
        std::uint8_t eab = first;
        const auto onScreen = static_cast<std::size_t>(std::max(std::min(len + 1, m_cells - (start - 1)), 0));
        const std::uint8_t* attrs = m_screen.m_attrs.data() + (start - 1);
        const std::uint8_t* chars = m_screen.m_chars.data() + (start - 1);
        char* out = eabs.data();
        // The walk saw every attribute cell before the field's end: unless one was inside,
        // only the cell after the field can be one.
        const std::size_t inside = m_attributeInside ? 0 : static_cast<std::size_t>(len);
        for (std::size_t i = 0; i < onScreen;) {
            const std::size_t runEnd = NextNonZero(attrs, i, onScreen);
            if (eab != first) std::memset(out + i, eab, runEnd - i);
            MarkAttributeCells(chars, out, std::max(i, inside), runEnd);
            if (runEnd == onScreen) break;
            eab = Cell5250Eab(attrs[runEnd], eab);
            out[runEnd] = static_cast<char>(chars[runEnd] == TOrv5250display::kAttrChar ? 0x20 : eab);
            i = runEnd + 1;
        }
        if (eab != first) std::memset(out + onScreen, eab, static_cast<std::size_t>(len) + 1 - onScreen);
    }

    // 0x20 for the attribute cells among chars[from, end).
    static void MarkAttributeCells(const std::uint8_t* chars, char* out, std::size_t from, std::size_t end) {
        while ((from = NextAttributeCell(chars, from, end)) < end) out[from++] = 0x20;
    }

    // The first index in [from, end) whose byte is not 0, or end; eight bytes at a time.
    static std::size_t NextNonZero(const std::uint8_t* bytes, std::size_t from, std::size_t end) {
        for (; from + 8 <= end; from += 8) {
            const std::uint64_t w = LoadWord(bytes + from);
            if (w == 0) continue;
            // The first byte in memory is the word's lowest only on a little-endian machine.
            if constexpr (std::endian::native == std::endian::little) {
                return from + static_cast<std::size_t>(std::countr_zero(w) / 8);
            }
            break;
        }
        while (from < end && bytes[from] == 0) ++from;
        return from;
    }

    // The length of text without its trailing blanks.
    static std::size_t TrimmedLength(std::string_view text) {
        const auto last = text.find_last_not_of(' ');
        return last == std::string_view::npos ? 0 : last + 1;
    }

    // Stores the field's characters up to the last one that is not null, nulls before it
    // blanks, and answers the stored text; the copy stays as taken, for the row readers.
    std::span<char> PutText(TOrv5250Field& field, int start, int len) const {
        const std::uint8_t* const cells = m_screen.m_chars.data() + (start - 1);
        const std::size_t end = NonZeroEnd(cells, static_cast<std::size_t>(len));
        const std::span<char> text = field.PutDataInPlace({reinterpret_cast<const char*>(cells), end});
        for (char& c : text) c = c != 0 ? c : ' ';
        return text;
    }

    // Without an attribute in the first cell, the first field continues the screen's last
    // field (taken where the walk ended, so an attribute on the last row counts).
    void ContinueWrappedField() {
        if (m_fields.Count() == 0) return;
        const auto first = std::static_pointer_cast<TOrv5250Field>(m_fields.Items(0));
        const int last = m_cells - 1;
        if (!m_screen.IsAttributeCell(last)) {
            AssignAttr(*first, m_rowAttr);
            first->SetEab(m_rowEab);
            return;
        }
        std::uint8_t b = m_screen.FieldAttrAt(last);
        if (b == 0x18) b = 0x02;
        TORVFieldAttribute attr = k5250StartSet;
        std::uint8_t eab = first->Eab();
        Apply5250AttrByte(b, attr, eab);
        AssignAttr(*first, attr);
        first->SetEab(eab);
    }

    const Orv5250Screen& m_screen;
    THostFields& m_fields;
    const int m_cells;
    // The fields of the walk, added to the list in one go at its end.
    std::vector<FieldPtr> m_made;
    int m_rowStart = 1;  // position of the first cell of the row the walk is in
    int m_row = 1;       // and that row
    TOrv5250Field* m_current = nullptr;  // the field being built, the last of m_made
    int m_currentPos = 0;                // its position
    bool m_attributeInside = false;      // an attribute cell lies in its cells
    int m_formatEnd = -1;  // position after the format-table field being walked
    TORVFieldAttribute m_currentSettled;          // the set it ends with
    TORVFieldAttribute m_rowAttr = kRowStartSet;  // carried on by the next row's field
    std::uint8_t m_rowEab = kRowStartEab;
    std::optional<TORVFieldAttribute> m_rowSettled;  // the set that field ends with, when known
    bool m_empty = true;
    RecentAnswers<TORVFieldAttribute, TORVFieldAttribute> m_normalized;
    // A new field's attributes and highlight from its format entry and attribute byte.
    struct Opened {
        TORVFieldAttribute attr;
        std::uint8_t eab;
        TORVFieldAttribute settled;  // the set after the rules, which the field ends with
    };
    RecentAnswers<std::uint64_t, Opened> m_opened;
};

bool Orv5250Screen::Take(const TOrv5250stream& stream, THostFields& fields) {
    const TOrv5250display& display = stream.Display5250();
    m_rows = display.Rows();
    m_cols = display.Cols();
    const auto cells = static_cast<std::ptrdiff_t>(Cells());
    if (m_chars.size() < Cells()) {
        for (auto* plane : {&m_chars, &m_flags, &m_attrs}) plane->resize(Cells());
    }
    std::copy_n(display.Chars().begin(), cells, m_chars.begin());
    std::copy_n(display.Flags().begin(), cells, m_flags.begin());
    std::copy_n(display.AttrCells().begin(), cells, m_attrs.begin());
    Remember(stream);

    const auto guard = fields.Guard();
    THostBasicField& header = fields.HeaderField();
    header.SetCol(2);
    header.SetLen(static_cast<std::int16_t>(m_cols - 2));
    header.SetRow(static_cast<std::int16_t>(stream.MessageLineBelow() ? m_rows + 1 : stream.ErrorRow()));
    header.SetData(stream.MessageText());
    fields.SetCursorAndSize(static_cast<std::int16_t>(display.CursorPos() + 1), m_cols, m_rows);
    return ShowsNoText();
}

bool Orv5250Screen::Build(THostFields& fields) const {
    const auto guard = fields.Guard();
    m_pool.Collect();
    return Builder(*this, fields).Run();
}

void Orv5250Screen::AppendFields(THostFields& fields) const { Build(fields); }

bool Orv5250Screen::Rebuild(const TOrv5250stream& stream, THostFields& fields) {
    Take(stream, fields);
    return Build(fields);
}

// The rebuild's fields cover every cell but the attribute cells that end a field and start
// the next: those outside a format-table field's data, and one in the screen's last cell. A
// field shows text when a cell of it holds neither a null nor a blank, so the screen shows
// none when no cell holds other text than those and attribute marks, and every attribute
// cell is one of those the fields leave out. The walk below follows the rebuild's over the
// attribute cells alone.
bool Orv5250Screen::ShowsNoText() const {
    static_assert(TOrv5250display::kAttrChar == 1);
    const std::size_t n = Cells();
    if (AnyByteInBlocks(m_chars.data(), n, [](std::uint8_t c) { return (c > 1) & (c != ' '); })) return false;
    const int last = static_cast<int>(n);
    int formatEnd = -1;  // position after the format-table field being walked
    const auto open = [&](int pos) {
        if (const LayoutEntry* entry = EntryAt(pos == 1 ? 0 : pos - 2)) formatEnd = pos + entry->length;
    };
    if (n > 0 && !IsAttributeCell(0)) open(1);
    for (std::size_t cell = 0; (cell = NextAttributeCell(m_chars.data(), cell, n)) < n; ++cell) {
        const int p = static_cast<int>(cell) + 1;
        if (formatEnd <= p && p < last) {
            open(p + 1);
        } else if (p != last) {
            return false;  // inside a format-table field's data: its field shows the mark
        }
    }
    return true;
}

std::uint8_t Orv5250Screen::FieldAttrAt(int cell) const {
    if (cell < 0 || static_cast<std::size_t>(cell) >= Cells()) return 0;
    if (const LayoutEntry* entry = EntryAt(cell)) return entry->attribute;
    return m_flags[static_cast<std::size_t>(cell)];
}

Orv5250Screen::LayoutEntry Orv5250Screen::LayoutOf(int index, const TOrv5250FormatEntry& entry) {
    return {index,      entry.FFW,         entry.FCW,    entry.Attribute, entry.Row,      entry.Col,
            entry.EndRow, entry.EndCol, entry.Length, entry.RowCount, entry.Modified, entry.Progression};
}

void Orv5250Screen::Remember(const TOrv5250stream& stream) {
    const TOrv5250display& display = stream.Display5250();
    const auto indexes = display.FieldIndexes();
    m_fieldIndex.assign(indexes.begin(), indexes.end());
    m_layout.clear();
    m_layoutSlot.fill(-1);
    display.ForEachFieldAt([&](int index, const TOrv5250FormatEntry& entry) {
        m_layoutSlot[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(m_layout.size());
        m_layout.push_back(LayoutOf(index, entry));
    });
    m_cursor = display.CursorPos();
    m_takenFrom = &display;
    m_takenAt = display.Writes();
    m_messageBelow = stream.MessageLineBelow();
    m_errorRow = stream.ErrorRow();
    m_message = stream.MessageText();
}

bool Orv5250Screen::Matches(const TOrv5250stream& stream) const {
    const TOrv5250display& display = stream.Display5250();
    if (display.Rows() != m_rows || display.Cols() != m_cols || display.CursorPos() != m_cursor ||
        stream.MessageLineBelow() != m_messageBelow || stream.ErrorRow() != m_errorRow ||
        stream.MessageText() != m_message) {
        return false;
    }
    if (&display == m_takenFrom && display.Writes() == m_takenAt) return true;
    const auto cells = static_cast<std::ptrdiff_t>(Cells());
    const auto same = [cells](auto plane, const auto& copy) {
        return std::equal(plane.begin(), plane.begin() + cells, copy.begin());
    };
    if (!same(display.Chars(), m_chars) || !same(display.Flags(), m_flags) ||
        !same(display.AttrCells(), m_attrs) || !same(display.FieldIndexes(), m_fieldIndex)) {
        return false;
    }
    std::size_t k = 0;
    bool layout = true;
    display.ForEachFieldAt([&](int index, const TOrv5250FormatEntry& entry) {
        layout = layout && k < m_layout.size() && m_layout[k] == LayoutOf(index, entry);
        ++k;
    });
    if (!layout || k != m_layout.size()) return false;
    // Written back as it was: the next record that writes nothing needs no look.
    m_takenFrom = &display;
    m_takenAt = display.Writes();
    return true;
}

std::string Orv5250Screen::GetRowText(int row, bool withAttributes, bool withCellAttributes,
                                       const THostFields& hostFields, const THostFields& editFields,
                                       const TOrv5250display& display) const {
    if (row <= 0 || row > m_rows) throw EParameterError(GetMessageText(OrvMessage::InvalidRow));
    const std::size_t width = withCellAttributes ? 2 : 1;
    std::string text(static_cast<std::size_t>(m_cols) * width, ' ');
    const auto guard = hostFields.Guard();
    const int fieldCount = hostFields.Count();
    int found = 0;  // host fields are searched on from the last one found
    // The field an attribute cell closes: its span Pos .. Pos + Len (1-based positions)
    // holds the cell's position.
    const auto packedAt = [&](int cell) -> std::uint8_t {
        const int position = cell + 1;
        for (int i = found; i < fieldCount; ++i) {
            const auto field = hostFields.Items(i);
            const int pos = field->GetPos();
            if (pos <= position && position <= pos + field->Len()) {
                found = i;
                return Pack5250AttrByte(field->Attr(), editFields.IndexOf(field.get()) >= 0);
            }
        }
        return 0;
    };
    // The highlight in effect at a cell: the last attribute before it, from the screen start.
    const auto displayAttrs = display.AttrCells();
    const int firstCell = (row - 1) * m_cols;
    std::uint8_t eab = 0;
    for (int c = 0; withCellAttributes && c < firstCell && c < display.GetSize(); ++c) {
        eab = Cell5250Eab(displayAttrs[static_cast<std::size_t>(c)], eab);
    }
    for (int j = 0; j < m_cols; ++j) {
        const int cell = firstCell + j;
        const std::uint8_t ch = m_chars[static_cast<std::size_t>(cell)];
        char shown = ch >= 2 ? static_cast<char>(ch) : ' ';
        if (ch == TOrv5250display::kAttrChar && withAttributes) {
            const std::uint8_t packed = packedAt(cell);
            if (packed != 0) shown = static_cast<char>(packed);
        }
        const auto at = static_cast<std::size_t>(j) * width;
        text[at] = shown;
        if (!withCellAttributes) continue;
        if (cell < display.GetSize()) eab = Cell5250Eab(displayAttrs[static_cast<std::size_t>(cell)], eab);
        text[at + 1] = static_cast<char>(Pack5250EabByte(eab));
    }
    return text;
}

void Orv5250Screen::WriteNvt(std::span<const std::uint8_t> bytes, bool extended, int cols, int rows,
                              THostFields& fields) {
    const std::size_t start = extended ? std::min<std::size_t>(5, bytes.size()) : 0;
    const std::size_t end = bytes.size() >= 2 ? bytes.size() - 2 : 0;
    if (start >= end) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
    fields.Clear();
    int lines = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto eol = text.find("\r\n", from);
        const std::string_view line = text.substr(from, eol == std::string_view::npos ? eol : eol - from);
        auto field = CreateField<TOrv5250Field>(cols, rows);
        ++lines;
        field->SetRow(static_cast<std::int16_t>(lines));
        field->SetCol(1);
        field->SetLen(static_cast<std::int16_t>(std::min<std::size_t>(line.size(), INT16_MAX)));
        field->SetData(line);
        field->SetAttr({A::attUnProtected, A::attDisplay});
        fields.Add(std::move(field));
        if (eol == std::string_view::npos) break;
        from = eol + 2;
    }
    fields.SetCursorPos(static_cast<std::int16_t>(std::min((lines + 1) * cols, int{INT16_MAX})));
}

}  // namespace orv
