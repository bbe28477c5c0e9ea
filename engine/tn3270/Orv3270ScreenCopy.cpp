#include "engine/tn3270/Orv3270ScreenCopy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/tn3270/Orv3270Field.h"
#include "engine/base/ByteWords.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {
namespace {

// A cell before the first attribute reads as "numeric intensified" from its flags; such a
// field is shown as a plain input field.
std::uint8_t FirstFieldBits(std::uint8_t bits) { return bits == 0x18 ? 0x02 : bits; }

// Walks the copy cell by cell, opening and closing fields (positions are 1-based).
class FieldWalk {
public:
    FieldWalk(const Orv3270ScreenCopy& copy, FieldPool<TOrv3270Field>& pool, std::vector<FieldPtr> storage)
        : m_pool(pool),
          m_chars(copy.Chars()),
          m_flags(copy.Flags()),
          m_cellAttrs(copy.CellAttrs()),
          m_rows(copy.Rows()),
          m_cols(copy.Cols()),
          m_size(static_cast<int>(copy.Chars().size())),
          m_fields(std::move(storage)) {
        m_fields.reserve(static_cast<std::size_t>(2 * m_rows));
    }

    // Fields change only at row starts and attribute cells, so the walk goes from one of
    // those to the next (position p is cell p − 1 + 1).
    void Run() {
        std::uint8_t bits = 0;
        for (int rowStart = 0; rowStart < m_size; rowStart += m_cols) {
            const int rowEnd = std::min(rowStart + m_cols, m_size);
            int cell = rowStart;
            if (rowStart > 0) {
                Close(rowStart + 1);
                Open(rowStart + 1, bits, 0);
            } else if (!(IsAttr(0) && m_size > 1)) {
                bits = FirstFieldBits(Bits(0));
                Open(1, bits, 0);
                cell = 1;
            }
            while ((cell = NextAttr(cell, rowEnd)) < rowEnd) {
                const int p = cell + 1;
                if (p < m_size) {
                    Close(p);
                    bits = Bits(cell);
                    Open(p + 1, bits, m_cellAttrs[Index(cell)]);
                }
                ++cell;
            }
        }
        Close(IsAttr(m_size - 1) ? m_size : m_size + 1);
        WrapFirstField();
    }

    std::vector<FieldPtr> TakeFields() { return std::move(m_fields); }
    bool Empty() const { return m_empty; }

private:
    static std::size_t Index(int cell) { return static_cast<std::size_t>(cell); }
    bool IsAttr(int cell) const {
        return cell >= 0 && cell < m_size && m_chars[Index(cell)] == TOrv3270display::kAttrChar;
    }
    std::uint8_t Bits(int cell) const { return FieldAttrByteFromFlags(m_flags[Index(cell)]); }
    // The first attribute cell in [from, end), or end.
    int NextAttr(int from, int end) const {
        return static_cast<int>(FindAttrCell(m_chars.first(Index(end)), Index(from)));
    }

    // A field is made only when it is closed with cells (or as the length-0 field of two
    // adjacent attributes); the fields a row start opens and an attribute closes at once
    // never exist.
    void Open(int pos, std::uint8_t bits, std::uint8_t eab) { m_pending = Pending{pos, bits, eab, true}; }

    void Close(int p) {
        if (!m_pending.open) return;
        m_pending.open = false;
        const int pos = m_pending.pos;
        const int len = p - pos;
        if (len <= 0) {
            // Two attributes side by side: the first keeps a field of length 0 at the second.
            if (IsAttr(pos - 2) && IsAttr(pos - 1)) Make(pos, 0, Bits(pos - 2));
            return;
        }
        TOrv3270Field& field = Make(pos, len, m_pending.bits);
        // Written straight into the field's storage. The text without marking the field
        // modified: what the rebuild shows is the host's.
        FillEabs(field.ResetEabs(static_cast<std::size_t>(len) + 1, field.Eab()), pos);
        const std::string_view cells = Cells(pos - 1, len);
        FillText(field.PutDataInPlace(cells), cells);
    }

    // Attribute sets are stored as they are: each is whole (one member of every group the
    // writer keeps consistent), so the writer would give the same set.
    TOrv3270Field& Make(int pos, int len, std::uint8_t bits) {
        auto field = m_pool.Make(m_cols, m_rows);
        TOrv3270Field& made = *field;
        made.StoreAttr(AttrSetFrom3270(bits));
        made.SetPos(static_cast<std::int16_t>(pos));
        made.SetLen(static_cast<std::int16_t>(len));
        made.SetEab(m_pending.eab);
        m_fields.push_back(std::move(field));
        return made;
    }

    // Positions pos .. pos + len, over `out` filled with the field's byte: the cell's own
    // attribute byte where it has one; the fill stays elsewhere (and past the end of the
    // screen). Most cells have none, so they are passed eight at a time.
    void FillEabs(std::span<char> out, int pos) const {
        const int first = pos - 1;
        const auto count = std::min(out.size(), static_cast<std::size_t>(m_size - first));
        CopyNonZeroBytes(m_cellAttrs.data() + first, out.data(), count);
    }

    std::string_view Cells(int first, int len) const {
        return {reinterpret_cast<const char*>(m_chars.data() + first), static_cast<std::size_t>(len)};
    }

    // `text` holds a copy of `source`, the field's cells: trailing nulls stay nulls; nulls
    // before the last character become blanks. The nulls are counted in the copy's cells,
    // not in the text just written, which the processor may not have stored yet.
    void FillText(std::span<char> text, std::string_view source) {
        const auto* const cells = reinterpret_cast<const unsigned char*>(source.data());
        const std::size_t end = NonZeroEnd(cells, std::min(source.size(), text.size()));
        // Written without branches or bools so that the compiler can take the cells in vectors.
        unsigned char shown = 0;  // a character other than blanks and controls
        auto* const out = reinterpret_cast<unsigned char*>(text.data());
        for (std::size_t i = 0; i < end; ++i) {
            const unsigned char c = out[i];
            shown |= static_cast<unsigned char>(c > ' ');
            out[i] = c == 0 ? ' ' : c;
        }
        if (shown != 0) m_empty = false;
    }

    // A host field that runs past the end of the buffer goes on at its start.
    void WrapFirstField() {
        if (IsAttr(0) || m_fields.empty()) return;
        TOrvField& first = *m_fields.front();
        const int last = m_size - 1;
        if (IsAttr(last)) {
            first.StoreAttr(AttrSetFrom3270(FirstFieldBits(Bits(last))));
            first.SetEab(m_cellAttrs[Index(last)]);
        } else {
            first.StoreAttr(m_fields.back()->Attr());
            first.SetEab(m_fields.back()->Eab());
        }
    }

    FieldPool<TOrv3270Field>& m_pool;
    std::span<const std::uint8_t> m_chars;
    std::span<const std::uint8_t> m_flags;
    std::span<const std::uint8_t> m_cellAttrs;
    int m_rows;
    int m_cols;
    int m_size;
    std::vector<FieldPtr> m_fields;
    struct Pending {
        int pos = 0;
        std::uint8_t bits = 0;
        std::uint8_t eab = 0;
        bool open = false;
    };
    Pending m_pending;
    bool m_empty = true;
};

}  // namespace

void Orv3270ScreenCopy::Take(TOrv3270display& display) {
    display.ResolveFlags();
    m_rows = display.Rows();
    m_cols = display.Cols();
    m_size = display.GetSize();
    m_cursorPos = display.CursorPos();
    if (m_chars.size() < Cells()) {
        m_chars.resize(Cells());
        m_flags.resize(Cells());
        m_cellAttrs.resize(Cells());
    }
    std::copy_n(display.Chars().begin(), m_size, m_chars.begin());
    std::copy_n(display.Flags().begin(), m_size, m_flags.begin());
    {
        std::scoped_lock lock(m_cellAttrsLock);
        m_cellAttrsMade = false;
    }
    // What the cell attribute bytes are made of besides the characters: for Matches, and
    // for the bytes themselves, made when first needed.
    m_formatted = display.Formatted();
    if (m_cellPlanes.size() < kCellPlanes.size() * Cells()) m_cellPlanes.resize(kCellPlanes.size() * Cells());
    for (std::size_t i = 0; i < kCellPlanes.size(); ++i) {
        std::copy_n(display.Plane(kCellPlanes[i]).begin(), m_size, m_cellPlanes.begin() + static_cast<std::ptrdiff_t>(i * Cells()));
    }
    m_takenFrom = &display;
    display.MarkUnwritten(this);
}

bool Orv3270ScreenCopy::Matches(TOrv3270display& display) {
    // Nothing written since this copy was taken from it: no need to look.
    if (&display == m_takenFrom && display.UnwrittenSince(this)) return true;
    display.ResolveFlags();
    const TOrv3270display& shown = display;
    if (shown.Rows() != m_rows || shown.Cols() != m_cols || shown.GetSize() != m_size ||
        shown.CursorPos() != m_cursorPos) {
        return false;
    }
    if (!std::equal(m_chars.begin(), m_chars.begin() + m_size, shown.Chars().begin()) ||
        !std::equal(m_flags.begin(), m_flags.begin() + m_size, shown.Flags().begin())) {
        return false;
    }
    // The cell attribute bytes are made of the characters, the formatted flag and these.
    if (shown.Formatted() != m_formatted) return false;
    for (std::size_t i = 0; i < kCellPlanes.size(); ++i) {
        const auto plane = shown.Plane(kCellPlanes[i]);
        const auto copied = m_cellPlanes.begin() + static_cast<std::ptrdiff_t>(i * Cells());
        if (!std::equal(copied, copied + m_size, plane.begin())) return false;
    }
    // Written back as it was: the buffer holds what a Take would copy now.
    m_takenFrom = &display;
    display.MarkUnwritten(this);
    return true;
}

std::span<const std::uint8_t> Orv3270ScreenCopy::CellAttrs() const {
    std::scoped_lock lock(m_cellAttrsLock);
    if (!m_cellAttrsMade) {
        const auto plane = [this](std::size_t i) { return m_cellPlanes.data() + i * Cells(); };
        static_assert(kCellPlanes[0] == TOrv3270display::kHighlightPlane && kCellPlanes[1] == TOrv3270display::kColorPlane &&
                      kCellPlanes[2] == TOrv3270display::kValidationPlane && kCellPlanes[3] == TOrv3270display::kGePlane);
        TOrv3270display::ComposeCellAttrs(Chars(), {plane(0), plane(1), plane(2), plane(3)}, m_formatted,
                                          {m_cellAttrs.data(), Cells()});
        m_cellAttrsMade = true;
    }
    return {m_cellAttrs.data(), Cells()};
}

bool Orv3270ScreenCopy::Append(THostFields& fields) const {
    m_pool.Collect();
    FieldWalk walk(*this, m_pool, fields.SpareStorage());
    walk.Run();
    fields.AddRange(walk.TakeFields());
    return walk.Empty();
}

bool Orv3270ScreenCopy::FillFields(THostFields& fields) const {
    if (m_size == 0) return true;
    auto guard = fields.Guard();
    const bool empty = Append(fields);
    fields.SetCursorAndSize(static_cast<std::int16_t>(m_cursorPos + 1), m_cols, m_rows);
    return empty;
}

void Orv3270ScreenCopy::AppendFields(THostFields& fields) const {
    if (m_size > 0) Append(fields);
}

bool Orv3270ScreenCopy::FillHeader(THostFields& fields) const {
    if (m_size == 0) return true;
    fields.SetCursorAndSize(static_cast<std::int16_t>(m_cursorPos + 1), m_cols, m_rows);
    // The fields cover every cell but the attribute cells, whose mark is below the blank, so
    // the cells alone tell whether a field would show text.
    static_assert(TOrv3270display::kAttrChar <= ' ');
    return !AnyByteInBlocks(m_chars.data(), Cells(), [](std::uint8_t c) { return c > ' '; });
}

std::string Orv3270ScreenCopy::GetRowText(int row, bool withAttributes, bool withCellAttributes) const {
    if (row <= 0 || row > m_rows) throw EParameterError(GetMessageText(OrvMessage::InvalidRow));
    std::string text;
    text.reserve(static_cast<std::size_t>(m_cols) * (withCellAttributes ? 2 : 1));
    const auto first = static_cast<std::size_t>((row - 1) * m_cols);
    const auto cellAttrs = withCellAttributes ? CellAttrs() : std::span<const std::uint8_t>();
    for (std::size_t i = first; i < first + static_cast<std::size_t>(m_cols); ++i) {
        std::uint8_t c = m_chars[i];
        if (c == TOrv3270display::kAttrChar) {
            c = withAttributes ? static_cast<std::uint8_t>(0xC0 | m_flags[i]) : ' ';
        } else if (c == 0) {
            c = ' ';
        }
        text.push_back(static_cast<char>(c));
        if (withCellAttributes) text.push_back(static_cast<char>(EabByteOf(cellAttrs[i])));
    }
    return text;
}

}  // namespace orv
