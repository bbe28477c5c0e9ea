#include "engine/stream/OrvDisplay.h"
#include "engine/base/ByteWords.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orv {

TOrvdisplay::TOrvdisplay(int rows, int cols) : m_rows(rows), m_cols(cols) {
    if (!ValidSize(rows, cols)) {
        throw std::invalid_argument("Screen size " + std::to_string(rows) + "x" + std::to_string(cols) +
                                    " does not fit the buffer");
    }
    m_capacity = rows * cols;
    for (auto& plane : m_planes) plane.resize(PlaneLength());
}

void TOrvdisplay::Init() { Clear(); }

std::uint8_t TOrvdisplay::GetCellAttr(int) const { return 0; }

void TOrvdisplay::Clear() {
    m_cursorPos = 0;
    m_cursorRow = 1;
    m_cursorCol = 1;
    m_formatted = false;
    const auto size = static_cast<std::size_t>(GetSize());
    std::fill_n(Chars().begin(), size, std::uint8_t{0});
    std::fill_n(Flags().begin(), size, kChangedFlag);
}

void TOrvdisplay::ClearStatus() { SetStatusText({}); }

// Every changed bit goes, so the runs that group changed cells need not be walked.
void TOrvdisplay::CommitChanges() { CommitChangesClearing(0); }

// A commit that clears nothing is no write: a record that changes nothing commits too. Its
// flags are not looked at when nothing was written since a commit that cleared the same
// bits, else only read, 32 cells at a time, up to the first one with a bit to clear.
void TOrvdisplay::CommitChangesClearing(std::uint8_t bits) {
    const auto clear = static_cast<std::uint8_t>(kChangedFlag | bits);
    m_changed.store(true, std::memory_order_relaxed);
    if ((clear & ~m_clearBits) == 0) return;
    std::uint8_t* const flags = m_planes[kFlagPlane].data();
    const auto size = static_cast<std::size_t>(GetSize());
    const std::uint64_t clearWord = kByteOnes * clear;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const std::uint64_t any =
            LoadWord(flags + i) | LoadWord(flags + i + 8) | LoadWord(flags + i + 16) | LoadWord(flags + i + 24);
        if (any & clearWord) break;
    }
    const auto keep = static_cast<std::uint8_t>(~clear);
    std::uint8_t cleared = 0;
    for (; i < size; ++i) {
        cleared |= flags[i];
        flags[i] = static_cast<std::uint8_t>(flags[i] & keep);
    }
    if (cleared & clear) NoteWrite();
    m_clearBits = clear;
}

void TOrvdisplay::SetStatusText(std::string_view text) {
    if (!m_statusText.Change(text)) return;
    if (m_onStatusChange) m_onStatusChange(*this);
}

void TOrvdisplay::SetCursor(int pos) {
    NoteWrite();
    if (pos < 0 || pos >= GetSize()) pos = 0;
    m_cursorPos = pos;
    m_cursorRow = pos / m_cols + 1;
    m_cursorCol = pos % m_cols + 1;
}

bool TOrvdisplay::ValidSize(int rows, int cols) {
    return rows >= 1 && cols >= 1 && rows <= kMaxCells && cols <= kMaxCells && rows * cols <= kMaxCells;
}

bool TOrvdisplay::SetSize(int rows, int cols) {
    if (!ValidSize(rows, cols)) return false;
    NoteWrite();
    BeforeResize();
    if (rows * cols > m_capacity) {
        // The cells gained read as those of a buffer made at the largest size: never written.
        m_capacity = rows * cols;
        for (auto& plane : m_planes) plane.resize(PlaneLength());
        AfterGrow();
    }
    const int oldSize = GetSize();
    m_rows = rows;
    m_cols = cols;
    if (GetSize() > oldSize) ClearCells(oldSize, GetSize());
    SetCursor(m_cursorPos);
    return true;
}

void TOrvdisplay::ClearCells(int from, int to) {
    const auto first = static_cast<std::ptrdiff_t>(from);
    const auto last = static_cast<std::ptrdiff_t>(to);
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        const auto cells = Plane(plane);
        std::fill(cells.begin() + first, cells.begin() + last, plane == kFlagPlane ? kChangedFlag : std::uint8_t{0});
    }
}

}  // namespace orv
