#include "engine/tn5250/Orv5250Display.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/base/OrvExceptions.h"

namespace orv {

namespace {

constexpr std::uint8_t kClosingAttribute = 0x20;

}  // namespace

TOrv5250display::TOrv5250display(int rows, int cols) : TOrvdisplay(rows, cols) {
    if (!Valid5250Size(rows, cols)) {
        throw std::invalid_argument("5250 screen size " + std::to_string(rows) + "x" + std::to_string(cols) +
                                    " is beyond 27x132");
    }
    m_fieldIndex.resize(PlaneLength());
}

TOrv5250display::~TOrv5250display() = default;

bool TOrv5250display::Valid5250Size(int rows, int cols) {
    return rows >= 1 && cols >= 1 && rows <= kMaxRows && cols <= kMaxCols;
}

void TOrv5250display::Clear() {
    const bool formatted = Formatted();
    TOrvdisplay::Clear();
    SetFormatted(formatted);
    std::fill_n(AttrCells().begin(), GetSize(), std::uint8_t{0});
    RemoveFields();
}

void TOrv5250display::BeforeResize() { RemoveFields(); }

void TOrv5250display::AfterGrow() { m_fieldIndex.resize(PlaneLength()); }

bool TOrv5250display::FieldFits(const TOrv5250FormatEntry& entry) const {
    const int attrCell = AttributeCell(entry);
    return attrCell >= 0 && attrCell + entry.Length < GetSize();
}

bool TOrv5250display::IsHiddenCell(int cell) const {
    const auto* entry = Field(FieldIndexAt(cell));
    return entry && cell != AttributeCell(*entry) && Is5250NonDisplay(entry->Attribute);
}

int TOrv5250display::LowestFreeIndex() const {
    const auto free = std::find(m_used.begin() + m_firstMaybeFree, m_used.end(), false);
    return free == m_used.end() ? 0 : static_cast<int>(free - m_used.begin());
}

void TOrv5250display::MarkCells(int from, int count, std::uint16_t index) {
    NoteWrite();
    const int first = std::max(from, 0);
    const int last = std::min(from + count, GetSize());
    if (first < last) std::fill(m_fieldIndex.begin() + first, m_fieldIndex.begin() + last, index);
}

int TOrv5250display::AddField(TOrv5250FormatEntry entry, int index) {
    if (!FieldFits(entry)) throw EParameterError("Invalid field address");
    const int attrCell = AttributeCell(entry);
    if (index < 0 || index > kMaxFields) index = 0;
    RemoveFieldAt(attrCell);
    if (index == 0) index = LowestFreeIndex();
    if (index == 0) return 0;
    RemoveField(index);

    const auto k = static_cast<std::uint16_t>(index);
    const auto a = static_cast<std::size_t>(attrCell);
    Chars()[a] = kAttrChar;
    Flags()[a] = entry.Attribute;
    AttrCells()[a] = entry.Attribute;
    m_fieldIndex[a] = k;
    const int closing = attrCell + entry.Length + 1;
    if (closing < GetSize() && Chars()[static_cast<std::size_t>(closing)] != kAttrChar) {
        const auto c = static_cast<std::size_t>(closing);
        Chars()[c] = kAttrChar;
        Flags()[c] = kClosingAttribute;
        AttrCells()[c] = kClosingAttribute;
    }
    std::fill_n(Flags().begin() + attrCell + 1, entry.Length, kChangedFlag);
    MarkCells(attrCell + 1, entry.Length, k);
    if (m_entries.size() <= static_cast<std::size_t>(index)) m_entries.resize(static_cast<std::size_t>(index) + 1);
    TOrv5250FormatEntry& slot = m_entries[static_cast<std::size_t>(index)];
    // The text is made in the slot's buffer, which the entry then takes with the rest.
    const auto length = static_cast<std::size_t>(entry.Length);
    const std::size_t given = std::min(entry.Data.size(), length);
    slot.Data.resize(length + 2u);
    std::copy_n(entry.Data.begin(), given, slot.Data.begin());
    std::fill(slot.Data.begin() + static_cast<std::ptrdiff_t>(given), slot.Data.end(), '\0');
    entry.Data.swap(slot.Data);
    slot = std::move(entry);
    m_used[static_cast<std::size_t>(index)] = true;
    if (index == m_firstMaybeFree) ++m_firstMaybeFree;
    ++m_fieldCount;
    SetFormatted(true);
    return index;
}

void TOrv5250display::RemoveField(int index) {
    if (index < 1 || index > kMaxFields) return;
    if (!m_used[static_cast<std::size_t>(index)]) return;
    NoteWrite();
    m_used[static_cast<std::size_t>(index)] = false;
    m_firstMaybeFree = std::min(m_firstMaybeFree, index);
    --m_fieldCount;
    const TOrv5250FormatEntry* entry = &m_entries[static_cast<std::size_t>(index)];
    // Only cells still marked with this index: a later field may own some of them now.
    const int attrCell = AttributeCell(*entry);
    const int last = std::min(attrCell + entry->Length, GetSize() - 1);
    for (int c = std::max(attrCell, 0); c <= last; ++c) {
        auto& mark = m_fieldIndex[static_cast<std::size_t>(c)];
        if (mark == index) mark = 0;
    }
}

void TOrv5250display::RemoveFieldAt(int cell) { RemoveField(FieldIndexAt(cell)); }

void TOrv5250display::RemoveFields(int left, int top, int right, int bottom) {
    if (left == 0 || top == 0 || right == 0 || bottom == 0) {
        NoteWrite();
        m_used.fill(false);
        m_firstMaybeFree = 1;
        m_fieldCount = 0;
        // Marks lie only inside the current screen (a resize clears them first), and one
        // Write to Display with a header clears them every screen.
        std::memset(m_fieldIndex.data(), 0, static_cast<std::size_t>(GetSize()) * sizeof(m_fieldIndex[0]));
        return;
    }
    const int first = top * Cols() + left;
    const int last = bottom * Cols() + right;
    for (int k = 1; k <= kMaxFields; ++k) {
        const auto* entry = std::as_const(*this).Field(k);
        if (!entry) continue;
        const int attrCell = AttributeCell(*entry);
        if (attrCell >= first && attrCell <= last) RemoveField(k);
    }
}

int TOrv5250display::FieldCount() const { return m_fieldCount; }

std::uint8_t TOrv5250display::FieldAttrAt(int cell) const {
    if (cell < 0 || cell >= GetSize()) return 0;
    if (const auto* entry = Field(FieldIndexAt(cell))) return entry->Attribute;
    return Flags()[static_cast<std::size_t>(cell)];
}

void TOrv5250display::PutFieldText(int cell, int maxLength, std::string_view text) {
    const int index = FieldIndexAt(cell);
    const auto* found = std::as_const(*this).Field(index);
    if (!found) return;
    const int first = FirstDataCell(*found);
    const int offset = cell - first;
    if (offset < 0 || offset >= found->Length) return;  // the attribute cell takes no text
    auto* entry = Field(index);
    const auto length = static_cast<std::size_t>(entry->Length);
    const auto from = static_cast<std::size_t>(offset);
    std::fill(entry->Data.begin() + static_cast<std::ptrdiff_t>(from),
              entry->Data.begin() + static_cast<std::ptrdiff_t>(length), '\0');
    const std::size_t count =
        std::min({text.size(), static_cast<std::size_t>(std::max(maxLength, 0)), length - from});
    std::copy_n(text.begin(), count, entry->Data.begin() + static_cast<std::ptrdiff_t>(from));
    entry->Modified = 1;
    const int onScreen = DataCellsOnScreen(*entry);
    for (int i = 0; i < onScreen; ++i) {
        const auto c = static_cast<std::size_t>(first + i);
        Chars()[c] = static_cast<std::uint8_t>(entry->Data[static_cast<std::size_t>(i)]);
        Flags()[c] |= kChangedFlag;
    }
}

}  // namespace orv
