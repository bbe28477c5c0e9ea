/*
 * Keeps the 3270 side of a display buffer: field attributes, the extended planes, and the per-cell
 * flags derived from the attributes. SetFieldAttribute writes only the attribute's own cell and
 * marks it pending; ResolveFlags later spreads its flags over the cells it governs. Flags of the
 * other cells are therefore reliable only after ResolveFlags, and the methods that depend on them
 * call it first. Fields wrap from the buffer's end to its start, which the flag methods follow.
 * The colours and highlighting to draw are composed separately from the planes and do not wrap.
 */
#include "engine/tn3270/Orv3270Display.h"
#include "engine/base/ByteWords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace orv {
namespace {

constexpr std::uint8_t kHighlightBlink = 0xF1;
constexpr std::uint8_t kHighlightReverse = 0xF2;
constexpr std::uint8_t kHighlightUnderscore = 0xF4;
constexpr std::uint8_t kColourFirst = 0xF1;  // blue
constexpr std::uint8_t kColourLast = 0xF7;   // white

// Starts with the changed flag, so a newly set attribute counts as a change. The display bits move
// two places down here and back up in FieldAttrByteFromFlags.
constexpr std::uint8_t FlagsOf(std::uint8_t attr) {
    std::uint8_t flags = TOrvdisplay::kChangedFlag;
    if (attr & TOrv3270display::kAttrProtected) flags |= TOrv3270display::kProtectedFlag;
    if (attr & TOrv3270display::kAttrNumeric) flags |= TOrv3270display::kNumericFlag;
    if (attr & TOrv3270display::kAttrMdt) flags |= TOrv3270display::kMdtFlag;
    return static_cast<std::uint8_t>(flags | ((attr >> 2) & TOrv3270display::kDisplayCode));
}

// Looked up for every attribute the host sets.
constexpr auto kFlagsOfAttr = [] {
    std::array<std::uint8_t, 256> flags{};
    for (std::size_t attr = 0; attr < flags.size(); ++attr) flags[attr] = FlagsOf(static_cast<std::uint8_t>(attr));
    return flags;
}();

// ComposeCellAttr, here so that the screen-wide passes take it inline.
constexpr std::uint8_t Compose(std::uint8_t highlight, std::uint8_t colour, std::uint8_t validation, std::uint8_t ge) {
    std::uint8_t result = 0;
    if (highlight == kHighlightBlink) result = 0x40;
    if (highlight == kHighlightReverse) result = 0x80;
    if (highlight == kHighlightUnderscore) result = 0x04;
    // Colours 1 to 7 fill bits 3 to 5: reverse F2 with colour F2 gives 0x80 | 0x10 = 0x90. A
    // colour outside F1 .. F7 leaves these bits 0, which the screen-wide pass reads as no colour.
    if (colour >= kColourFirst && colour <= kColourLast) result |= static_cast<std::uint8_t>((colour - 0xF0) << 3);
    if (validation != 0) result |= 0x02;
    if (ge & 1) result |= 0x01;
    return result;
}

// The last attribute cell of `cells`, which holds one. A screen's last rows are often
// empty, so the cells are taken eight at a time.
std::size_t LastAttrCell(std::span<const std::uint8_t> cells) {
    // With the last attribute at 1900 of 1920 cells, the words from 1912 and 1904 are skipped, the
    // one from 1896 stops the loop, and the byte loop steps down from 1904 to it. Without any
    // attribute that byte loop would run past the start, so the caller must have found one before.
    std::size_t end = cells.size();
    for (; end >= 8; end -= 8) {
        if (BytesEqualTo(LoadWord(cells.data() + end - 8), TOrv3270display::kAttrChar) != 0) break;
    }
    while (cells[end - 1] != TOrv3270display::kAttrChar) --end;
    return end - 1;
}

}  // namespace

std::uint8_t FlagsFromAttribute(std::uint8_t attr) { return kFlagsOfAttr[attr]; }

// Attribute bits that have no flag come back as 0; GetReadAttrByte starts from the attribute plane
// and keeps them.
std::uint8_t FieldAttrByteFromFlags(std::uint8_t flags) {
    std::uint8_t attr = static_cast<std::uint8_t>((flags & TOrv3270display::kDisplayCode) << 2);
    if (flags & TOrv3270display::kProtectedFlag) attr |= TOrv3270display::kAttrProtected;
    if (flags & TOrv3270display::kNumericFlag) attr |= TOrv3270display::kAttrNumeric;
    if (flags & TOrv3270display::kMdtFlag) attr |= TOrv3270display::kAttrMdt;
    return attr;
}

std::uint8_t TOrv3270display::ComposeCellAttr(std::uint8_t highlight, std::uint8_t colour, std::uint8_t validation,
                                              std::uint8_t ge) {
    return Compose(highlight, colour, validation, ge);
}

std::uint8_t TOrv3270display::GetCellAttr(int index) const {
    if (index < 0 || index >= GetSize()) return 0;
    const auto i = static_cast<std::size_t>(index);
    std::uint8_t highlight = Plane(kHighlightPlane)[i];
    std::uint8_t colour = Plane(kColorPlane)[i];
    // A cell's own value wins, and each zero is filled separately from the attribute cell before
    // it. The search does not wrap, so cells before the first attribute inherit nothing, just as
    // in ComposeCellAttrs. Validation and ge are never inherited.
    if (highlight == 0 || colour == 0) {
        const int attr = FindPrevAttribute(index);
        if (attr >= 0) {
            const auto a = static_cast<std::size_t>(attr);
            if (highlight == 0) highlight = Plane(kHighlightPlane)[a];
            if (colour == 0) colour = Plane(kColorPlane)[a];
        }
    }
    return ComposeCellAttr(highlight, colour, Plane(kValidationPlane)[i], Plane(kGePlane)[i]);
}

// First every cell shows its field's colour and highlighting, field by field; then the few
// cells with attributes of their own, found 32 at a time, are composed on top of that.
// Composing only looks at highlighting F1, F2, F4 and colours F1 .. F7, so the field's
// values read back from its composed byte give the same result as the field's own.
void TOrv3270display::GetCellAttrs(std::span<std::uint8_t> out) const {
    // A short `out` receives the first cells only; the part of a longer one beyond the screen is
    // left as it was.
    const auto count = std::min(out.size(), static_cast<std::size_t>(GetSize()));
    const CellPlanes planes = {Plane(kHighlightPlane).data(), Plane(kColorPlane).data(), Plane(kValidationPlane).data(),
                               Plane(kGePlane).data()};
    ComposeCellAttrs(Chars().first(count), planes, Formatted(), out.first(count));
}

void TOrv3270display::ComposeCellAttrs(std::span<const std::uint8_t> chars, const CellPlanes& planes, bool formatted,
                                       std::span<std::uint8_t> out) {
    // `chars` and each plane must hold at least out.size() bytes, as no length comes with the
    // plane pointers.
    const auto count = out.size();
    chars = chars.first(count);
    const std::uint8_t* const highlights = planes.highlights;
    const std::uint8_t* const colours = planes.colours;
    const std::uint8_t* const validations = planes.validations;
    const std::uint8_t* const ges = planes.ges;
    // Without fields the first attribute is taken to lie at the end, so the whole output is
    // cleared and the field loop does not run.
    std::size_t begin = formatted ? FindAttrCell(chars, 0) : count;
    std::memset(out.data(), 0, begin);
    while (begin < count) {
        const std::size_t end = FindAttrCell(chars, begin + 1);
        // Validation and ge are left out because they concern single cells; the second pass adds
        // them, for the attribute cell too.
        std::memset(out.data() + begin, Compose(highlights[begin], colours[begin], 0, 0), end - begin);
        begin = end;
    }
    const auto plain = [&](std::size_t i) {
        return (LoadWord(highlights + i) | LoadWord(colours + i) | LoadWord(validations + i) | LoadWord(ges + i)) == 0;
    };
    for (std::size_t i = 0; i < count;) {
        // The four loads of eight bytes must stay inside the planes, so a last block shorter than
        // 32 cells goes through the byte loop.
        if (i + 32 <= count && plain(i) && plain(i + 8) && plain(i + 16) && plain(i + 24)) {
            i += 32;
            continue;
        }
        const std::size_t blockEnd = std::min(count, i + 32);
        for (; i < blockEnd; ++i) {
            if ((highlights[i] | colours[i] | validations[i] | ges[i]) == 0) continue;
            // out[i] still holds the field's byte from the first pass. For 0x90 that reads back as
            // highlighting F2 and colour F2; a cell with its own colour F4 then becomes 0x80 |
            // 0x20 = 0xA0.
            const std::uint8_t field = out[i];
            const std::uint8_t fieldHighlight = (field & 0x80) ? 0xF2 : (field & 0x40) ? 0xF1 : (field & 0x04) ? 0xF4 : 0;
            const std::uint8_t fieldColour = (field & 0x38) ? static_cast<std::uint8_t>(0xF0 + ((field >> 3) & 7)) : 0;
            out[i] = Compose(highlights[i] ? highlights[i] : fieldHighlight, colours[i] ? colours[i] : fieldColour,
                             validations[i], ges[i]);
        }
    }
}

void TOrv3270display::Clear() {
    TOrvdisplay::Clear();
    const auto size = static_cast<std::size_t>(GetSize());
    for (int plane : {kAttrPlane, kColorPlane, kHighlightPlane, kValidationPlane, kGePlane}) {
        std::fill_n(Plane(plane).begin(), size, std::uint8_t{0});
    }
    // While m_anyPending is false every mark is already 0, so the fill can be skipped.
    if (m_anyPending) std::fill(m_pending.begin(), m_pending.end(), std::uint8_t{0});
    m_anyPending = false;
}

void TOrv3270display::CommitChanges() {
    // Spreading sets kChangedFlag, so it must come before the commit; left for later it would mark
    // cells as changed after it.
    ResolveFlags();
    TOrvdisplay::CommitChanges();
}

void TOrv3270display::SetFieldAttribute(int addr, std::uint8_t attr) {
    if (addr < 0 || addr >= GetSize()) return;
    const auto i = static_cast<std::size_t>(addr);
    SetFormatted(true);
    Chars()[i] = kAttrChar;
    Plane(kAttrPlane)[i] = attr;
    // Only this cell gets its flags now. A host record may set many attributes, and one pass in
    // ResolveFlags serves them all.
    Flags()[i] = kFlagsOfAttr[attr];
    // The field inherits from this cell, so values left from earlier contents would colour the
    // whole new field.
    Plane(kColorPlane)[i] = 0;
    Plane(kHighlightPlane)[i] = 0;
    Plane(kGePlane)[i] = 0;
    m_pending[i] = 1;
    m_anyPending = true;
}

// Each attribute governs the cells up to the next one, and the last one also the cells
// before the first (a field runs on from the buffer's end to its start). Only the fields of
// attributes set since the last call change, exactly as if each attribute had spread its
// flags at once.
void TOrv3270display::ResolveFlags() {
    if (!m_anyPending) return;
    m_anyPending = false;
    const auto size = static_cast<std::size_t>(GetSize());
    const auto chars = Chars().first(size);
    const auto flags = Flags();
    const auto spread = [&](std::size_t attr, std::size_t from, std::size_t to) {
        // The attribute cell has its flags already. An attribute without a mark is skipped, since
        // its cells were settled by an earlier call.
        if (m_pending[attr]) std::memset(flags.data() + from, flags[attr] | kChangedFlag, to - from);
    };
    const std::size_t first = FindAttrCell(chars, 0);
    if (first < size) {
        // With attributes at 80 and 400 of 1920 cells, the one at 400 governs 0 to 79 as well as
        // 401 to 1919, and the one at 80 governs 81 to 399.
        spread(LastAttrCell(chars), 0, first);
        for (std::size_t attr = first; attr < size;) {
            const std::size_t following = FindAttrCell(chars, attr + 1);
            spread(attr, attr + 1, following);
            attr = following;
        }
    }
    // Clears every mark, also one on a cell that no longer holds an attribute.
    std::memset(m_pending.data(), 0, size);
}

void TOrv3270display::RemoveFieldAttribute(int addr) {
    if (!IsAttribute(addr)) return;
    ResolveFlags();
    const int size = GetSize();
    const auto chars = Chars();
    const auto flags = Flags();
    chars[static_cast<std::size_t>(addr)] = 0;
    // The cells join the field before them. The search starts one cell back, from the last cell
    // when addr is 0, and is repeated from the buffer's end for a field that wraps.
    int governing = FindPrevAttribute(addr == 0 ? size - 1 : addr - 1);
    if (governing < 0) governing = FindPrevAttribute(size - 1);
    // No attribute is left, so the screen becomes unformatted and no cell keeps a protected,
    // numeric or modified flag.
    if (governing < 0) {
        SetFormatted(false);
        std::fill_n(flags.begin(), size, kChangedFlag);
        return;
    }
    const auto fieldFlags = static_cast<std::uint8_t>(flags[static_cast<std::size_t>(governing)] | kChangedFlag);
    // Starts at the removed cell itself, now an ordinary one, and wraps at the end. The loop ends
    // because the governing attribute is still in the buffer.
    int cell = addr;
    do {
        flags[static_cast<std::size_t>(cell)] = fieldFlags;
        cell = (cell + 1) % size;
    } while (chars[static_cast<std::size_t>(cell)] != kAttrChar);
}

// The cell at addr counts too. The search stops at cell 0, so a caller that wants the wrapped
// field searches again from the last cell.
int TOrv3270display::FindPrevAttribute(int addr) const {
    if (!Formatted() || addr < 0 || addr >= GetSize()) return -1;
    const auto chars = Chars();
    for (int cell = addr; cell >= 0; --cell) {
        if (chars[static_cast<std::size_t>(cell)] == kAttrChar) return cell;
    }
    return -1;
}

int TOrv3270display::FindNextAttribute(int addr) const {
    if (!Formatted() || addr < 0 || addr >= GetSize()) return -1;
    const auto chars = Chars();
    const std::size_t found = FindAttrCell(chars.first(static_cast<std::size_t>(GetSize())), static_cast<std::size_t>(addr));
    return found == static_cast<std::size_t>(GetSize()) ? -1 : static_cast<int>(found);
}

// Gives the cell after the attribute, or 0 when no unprotected field follows; an attribute in the
// last cell also gives 0, where its field begins. Only flags of attribute cells are read, and
// those are right even before ResolveFlags.
int TOrv3270display::NextUnprotectedField(int addr) const {
    if (!Formatted()) return 0;
    const int size = GetSize();
    const auto chars = Chars();
    const auto flags = Flags();
    for (int cell = std::max(addr, 0); cell < size; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        if (chars[i] == kAttrChar && !(flags[i] & kProtectedFlag)) return cell + 1 < size ? cell + 1 : 0;
    }
    return 0;
}

std::uint8_t TOrv3270display::GetFieldAttrByte(int addr) {
    if (addr < 0 || addr >= GetSize()) return 0;
    // Any cell of a field may be asked, not just its attribute, because the spread flags carry the
    // field's properties.
    ResolveFlags();
    return FieldAttrByteFromFlags(std::as_const(*this).Flags()[static_cast<std::size_t>(addr)]);
}

// Takes the attribute byte as it was set and adds the modified bit when the flags have it, so a
// change made since then shows.
std::uint8_t TOrv3270display::GetReadAttrByte(int addr) {
    if (addr < 0 || addr >= GetSize()) return 0;
    const auto i = static_cast<std::size_t>(addr);
    return static_cast<std::uint8_t>(std::as_const(*this).Plane(kAttrPlane)[i] | (IsModified(addr) ? kAttrMdt : 0));
}

bool TOrv3270display::IsModified(int addr) {
    if (addr < 0 || addr >= GetSize()) return false;
    ResolveFlags();
    return (std::as_const(*this).Flags()[static_cast<std::size_t>(addr)] & kMdtFlag) != 0;
}

// Marks every cell from attrAddr up to the next attribute, wrapping, so IsModified answers alike
// across the field. With a single attribute the round ends on returning to attrAddr.
void TOrv3270display::SetFieldMDT(int attrAddr, bool on) {
    if (attrAddr < 0 || attrAddr >= GetSize()) return;
    ResolveFlags();
    const int size = GetSize();
    const auto chars = Chars();
    const auto flags = Flags();
    int cell = attrAddr;
    do {
        auto& f = flags[static_cast<std::size_t>(cell)];
        f = static_cast<std::uint8_t>(on ? (f | kMdtFlag) : (f & ~kMdtFlag));
        cell = cell + 1 == size ? 0 : cell + 1;
    } while (cell != attrAddr && chars[static_cast<std::size_t>(cell)] != kAttrChar);
}

void TOrv3270display::ResetAllMDT() {
    const auto size = static_cast<std::size_t>(GetSize());
    const auto chars = Chars();
    if (FindAttrCell(chars.first(size), 0) == size) return;
    ResolveFlags();
    const auto flags = Flags();
    for (std::size_t i = 0; i < size; ++i) flags[i] = static_cast<std::uint8_t>(flags[i] & ~kMdtFlag);
}

void TOrv3270display::ResetAllMDTAndCommit() {
    const auto size = static_cast<std::size_t>(GetSize());
    // Without an attribute ResetAllMDT leaves the flags alone. Read only: a record that
    // changes nothing comes here and must leave the buffer unwritten.
    const bool formatted = FindAttrCell(std::as_const(*this).Chars().first(size), 0) != size;
    ResolveFlags();
    // The mask adds the modified flag to what the commit clears, or nothing when there is no
    // field.
    CommitChangesClearing(formatted ? kMdtFlag : 0);
}

void TOrv3270display::MarkFieldModified(int addr) {
    if (!Formatted() || addr < 0 || addr >= GetSize()) return;
    int attr = FindPrevAttribute(addr);
    // Cells before the first attribute belong to the last field, which wraps.
    if (attr < 0) attr = FindPrevAttribute(GetSize() - 1);
    // A field already marked is left alone, so repeated typing does not rewrite its flags.
    if (attr < 0 || IsModified(attr)) return;
    SetFieldMDT(attr, true);
}

void TOrv3270display::WriteFieldText(int start, int length, std::string_view text) {
    if (start < 0 || start >= GetSize()) return;
    const auto chars = Chars();
    const auto flags = Flags();
    // Comparing with the room left avoids an overflowing sum: start 1900 and length 50 on 1920
    // cells end at 1920. A negative length writes nothing.
    const int end = length > GetSize() - start ? GetSize() : start + std::max(length, 0);
    for (int cell = start; cell < end; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const auto k = static_cast<std::size_t>(cell - start);
        // A stale field list may reach over an attribute; its spread must be settled first.
        if (chars[i] == kAttrChar) ResolveFlags();
        // Text shorter than the field is padded with zeros, and longer text is cut at `length`.
        chars[i] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : std::uint8_t{0};
        flags[i] |= kChangedFlag;
    }
    // Empty text marks the field even at length 0, while other text with no cell to go to leaves
    // it unmarked.
    if (length >= 1 || text.empty()) MarkFieldModified(start);
}

}  // namespace orv
