#include "engine/Orv5250Screen.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <memory>
#include <utility>
#include <string_view>

#include "engine/Orv5250Attributes.h"
#include "engine/Orv5250Field.h"
#include "engine/Orv5250Stream.h"
#include "engine/OrvExceptions.h"
#include "engine/OrvStrConsts.h"

namespace orv {

namespace {

using A = TORVAttrTypes;
using FieldRef = std::shared_ptr<TOrv5250Field>;

// Text in front of the first attribute of a row that no field reaches.
constexpr TORVFieldAttribute kRowStartSet{A::attProtected, A::attNumeric, A::attNormal, A::attNonDisplay,
                                          A::attNonModified};
constexpr std::uint8_t kRowStartEab = 0x20;

}  // namespace

// One rebuild: the walk over the copy's cells with the field being built.
class TOrv5250Screen::Builder {
public:
    Builder(TOrv5250Screen& screen, const TOrv5250display& display, THostFields& fields)
        : m_screen(screen), m_display(display), m_fields(fields), m_cells(screen.m_rows * screen.m_cols) {}

    bool Run() {
        const int n = m_cells;
        const int cols = m_screen.m_cols;
        const std::uint8_t* chars = m_screen.m_chars.data();
        // Only positions after an attribute cell and row starts can change anything, so the
        // walk goes from one of them to the next.
        int rowStart = 1;
        int p = 1;
        while (p <= n) {
            Visit(p, p == rowStart);
            const int nextRow = rowStart + cols;
            const int limit = std::min(nextRow, n + 1);  // positions p + 1 .. limit - 1 remain in the row
            const void* hit = p + 1 < limit ? std::memchr(chars + p, TOrv5250display::kAttrChar,
                                                          static_cast<std::size_t>(limit - p - 1))
                                            : nullptr;
            if (hit) {
                p = static_cast<int>(static_cast<const std::uint8_t*>(hit) - chars) + 1;
            } else {
                p = rowStart = nextRow;
            }
        }
        const int end = m_screen.IsAttributeCell(n - 1) ? n : n + 1;
        // The screen's last field goes on in its first cell, like a row end.
        NoteContinuation();
        const FieldRef last = m_current;
        Close(end);
        if (last && !last->Eabs().empty()) m_rowEab = static_cast<std::uint8_t>(last->Eabs()[last->Len() - 1u]);
        if (!m_screen.IsAttributeCell(0)) ContinueWrappedField();
        return m_empty;
    }

private:
    // Position p (1-based, cell p - 1): the first rule that applies.
    void Visit(int p, bool rowStart) {
        if (m_screen.IsAttributeCell(p - 1) && m_formatEnd <= p && p < m_cells) {
            Close(p);
            Open(p + 1);
        } else if (p == 1) {
            Open(1);
        } else if (rowStart) {
            StartRow(p);
        }
    }

    // A field of the rebuild. Its attributes and text are stored right after, so the second
    // construction phase (an empty text through SetData) would be undone at once.
    FieldRef NewField() const { return std::make_shared<TOrv5250Field>(m_screen.m_cols, m_screen.m_rows); }

    // The set as it is, then once more through the field's own rules, as assigning a
    // field's attributes to themselves does. The rules depend on the set alone, so answers
    // are kept: the fields of a screen share a few sets.
    void AssignAttr(TOrv5250Field& field, TORVFieldAttribute attr) {
        for (std::size_t i = 0; i < m_normalizedCount; ++i) {
            if (m_normalized[i].first == attr) return field.StoreAttr(m_normalized[i].second);
        }
        field.StoreAttr(attr);
        field.SetAttr(attr);
        m_normalized[m_normalizedCount % m_normalized.size()] = {attr, field.Attr()};
        m_normalizedCount = std::min(m_normalizedCount + 1, m_normalized.size());
    }

    void Open(int pos) {
        auto field = NewField();
        field->SetLen(0);
        field->SetPos(static_cast<std::int16_t>(pos));
        const int attrCell = pos == 1 ? 0 : pos - 2;
        TORVFieldAttribute attr = k5250StartSet;
        std::uint8_t eab = field->Eab();
        if (const auto* entry = m_display.Field(m_display.FieldIndexAt(attrCell))) {
            attr = FormatFieldAttrs(entry->FFW[0], entry->FFW[1], entry->Modified != 0);
            field->SetTabOrder(entry->Progression);
            m_formatEnd = pos + entry->Length;
        }
        Apply5250AttrByte(m_screen.m_attrs[static_cast<std::size_t>(attrCell)], attr, eab);
        field->StoreAttr(attr);
        field->SetEab(eab);
        Append(std::move(field));
    }

    // A field that reaches the row end goes on as a new field with its attributes.
    void StartRow(int pos) {
        NoteContinuation();
        const FieldRef closed = m_current;
        Close(pos);
        if (closed && !closed->Eabs().empty()) m_rowEab = static_cast<std::uint8_t>(closed->Eabs()[closed->Len() - 1u]);
        auto field = NewField();
        field->StoreAttr(m_rowAttr);
        field->SetEab(m_rowEab);
        field->SetPos(static_cast<std::int16_t>(pos));
        Append(std::move(field));
    }

    // What a field that goes on past a row end (or the screen end) carries on with.
    void NoteContinuation() {
        m_rowAttr = m_current ? m_current->Attr() : kRowStartSet;
        m_rowEab = m_current ? m_current->Eab() : kRowStartEab;
    }

    void Append(FieldRef field) {
        m_fields.Add(field);
        m_current = std::move(field);
    }

    void Close(int pos) {
        if (!m_current) return;
        const FieldRef field = std::exchange(m_current, nullptr);
        const int start = field->GetPos();
        const int len = pos - start;
        if (len <= 0) {
            m_fields.Delete(m_fields.IndexOf(field.get()));
            return;
        }
        field->SetLen(static_cast<std::int16_t>(len));
        field->SetEabs(CellEabs(start, len, field->Eab()));
        std::string_view text = Text(start, len);
        if (field->Attr().Contains(A::attUnProtected)) {
            const auto last = text.find_last_not_of(' ');
            text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
        }
        if (text.find_first_not_of(' ') != std::string_view::npos) m_empty = false;
        field->PutData(text);
        AssignAttr(*field, field->Attr());
    }

    // One byte per position start .. start + len; the cell after the field counts too.
    std::string CellEabs(int start, int len, std::uint8_t first) const {
        std::string eabs(static_cast<std::size_t>(len) + 1, '\0');
        std::uint8_t eab = first;
        const int onScreen = std::min(len + 1, m_cells - (start - 1));
        const std::uint8_t* attrs = m_screen.m_attrs.data() + (start - 1);
        const std::uint8_t* chars = m_screen.m_chars.data() + (start - 1);
        char* out = eabs.data();
        for (int i = 0; i < onScreen; ++i) {
            if (attrs[i] != 0) eab = Cell5250Eab(attrs[i], eab);  // data cells (0) repeat the one before
            out[i] = static_cast<char>(chars[i] == TOrv5250display::kAttrChar ? 0x20 : eab);
        }
        for (int i = std::max(onScreen, 0); i <= len; ++i) out[i] = static_cast<char>(eab);
        return eabs;
    }

    // The field's characters up to the last one that is not null, nulls before it blanks;
    // the copy takes the blanks too.
    std::string_view Text(int start, int len) {
        const auto from = static_cast<std::size_t>(start - 1);
        auto& chars = m_screen.m_chars;
        std::size_t end = from + static_cast<std::size_t>(len);
        while (end > from && chars[end - 1] == 0) --end;
        for (std::uint8_t* c = chars.data() + from; c < chars.data() + end; ++c) *c = *c != 0 ? *c : ' ';
        return {reinterpret_cast<const char*>(chars.data() + from), end - from};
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
        std::uint8_t b = m_display.FieldAttrAt(last);
        if (b == 0x18) b = 0x02;
        TORVFieldAttribute attr = k5250StartSet;
        std::uint8_t eab = first->Eab();
        Apply5250AttrByte(b, attr, eab);
        AssignAttr(*first, attr);
        first->SetEab(eab);
    }

    TOrv5250Screen& m_screen;
    const TOrv5250display& m_display;
    THostFields& m_fields;
    const int m_cells;
    FieldRef m_current;
    int m_formatEnd = -1;  // position after the format-table field being walked
    TORVFieldAttribute m_rowAttr = kRowStartSet;  // carried on by the next row's field
    std::uint8_t m_rowEab = kRowStartEab;
    bool m_empty = true;
    std::array<std::pair<TORVFieldAttribute, TORVFieldAttribute>, 8> m_normalized{};
    std::size_t m_normalizedCount = 0;
};

bool TOrv5250Screen::Rebuild(const TOrv5250stream& stream, THostFields& fields) {
    const TOrv5250display& display = stream.Display5250();
    m_rows = display.Rows();
    m_cols = display.Cols();
    const auto cells = static_cast<std::ptrdiff_t>(Cells());
    std::copy_n(display.Chars().begin(), cells, m_chars.begin());
    std::copy_n(display.Flags().begin(), cells, m_flags.begin());
    std::copy_n(display.AttrCells().begin(), cells, m_attrs.begin());

    const auto guard = fields.Guard();
    const bool empty = Builder(*this, display, fields).Run();

    THostBasicField& header = fields.HeaderField();
    header.SetCol(2);
    header.SetLen(static_cast<std::int16_t>(m_cols - 2));
    header.SetRow(static_cast<std::int16_t>(stream.MessageLineBelow() ? m_rows + 1 : stream.ErrorRow()));
    header.SetData(stream.MessageText());
    fields.SetCursorPos(static_cast<std::int16_t>(display.CursorPos() + 1));
    fields.SetCols(m_cols);
    fields.SetRows(m_rows);
    return empty;
}

std::string TOrv5250Screen::GetRowText(int row, bool withAttributes, bool withCellAttributes,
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

void TOrv5250Screen::WriteNvt(std::span<const std::uint8_t> bytes, bool extended, int cols, int rows,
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
