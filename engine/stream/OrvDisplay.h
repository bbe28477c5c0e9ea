#pragma once
// The screen buffer that every host data stream writes: size, cursor, the status text that
// tells whether the keyboard is free, and seven parallel byte planes with one byte per cell.
// The 3270 and 5250 buffers derive from it and give planes 1 and 3 to 6 their meaning.
//
// The planes hold the size the buffer was made with and grow (never shrink) when SetSize
// asks for more, up to kMaxCells: a session holds what its model needs, not the largest
// page of the system. Growing moves the planes, so a span or pointer taken from Plane is
// valid only until the next SetSize.
//
// Threads: no lock of its own. The session's reader thread writes it through the stream;
// readers take the session's screen lock. OnStatusChange runs in the thread that changes
// the status text.
#include <atomic>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/CopyableAtomic.h"
#include "engine/base/LockedText.h"

namespace orv {

class TOrvdisplay;

// Told when a buffer's status text changes; the sender is the buffer.
using StatusHandler = std::function<void(TOrvdisplay& sender)>;

class TOrvdisplay {
public:
    // The largest buffer of the system: a 66-line, 132-column printer page.
    static constexpr int kMaxCells = 66 * 132;
    // A full-size plane: one spare cell beyond the largest buffer.
    static constexpr int kPlaneSize = kMaxCells + 1;
    static constexpr int kPlaneCount = 7;

    // Planes with a meaning in every buffer; 1 and 3 to 6 belong to the subclasses.
    static constexpr int kCharPlane = 0;
    static constexpr int kAttrPlane = 1;
    static constexpr int kFlagPlane = 2;

    // Bits of the flag plane that the base knows.
    static constexpr std::uint8_t kChangedFlag = 0x08;  // changed since the last CommitChanges
    static constexpr std::uint8_t kRunMask = 0x07;      // groups neighbouring changed cells

    using PlaneSpan = std::span<std::uint8_t>;
    using ConstPlaneSpan = std::span<const std::uint8_t>;

    // Construction is two-phase because the first Clear must reach the subclass's planes:
    // use Create<T>, which constructs and then calls Init. A size outside
    // ValidSize raises std::invalid_argument.
    template <class T>
    static std::unique_ptr<T> Create(int rows, int cols);

    TOrvdisplay(int rows, int cols);
    virtual ~TOrvdisplay() = default;
    TOrvdisplay(const TOrvdisplay&) = delete;
    TOrvdisplay& operator=(const TOrvdisplay&) = delete;

    // Second phase of construction: Clear.
    void Init();

    // The render attributes of one cell; the base keeps none and answers 0.
    virtual std::uint8_t GetCellAttr(int index) const;
    // Cursor 0, not formatted, every cell of Rows × Cols: character 0 and flags "changed".
    // Subclasses clear the other planes they use as well.
    virtual void Clear();
    // Empties the status text through SetStatusText.
    virtual void ClearStatus();
    // Clears the "changed" bit of every cell, then sets Changed.
    virtual void CommitChanges();

    bool Formatted() const { return m_formatted; }
    void SetFormatted(bool value) {
        NoteWrite();
        m_formatted = value;
    }

    std::string StatusText() const { return m_statusText.Get(); }
    bool StatusIs(std::string_view text) const { return m_statusText.Is(text); }
    // Calls OnStatusChange when it is set and the text differs from the old one.
    void SetStatusText(std::string_view text);
    const StatusHandler& OnStatusChange() const { return m_onStatusChange; }
    void SetOnStatusChange(StatusHandler handler) { m_onStatusChange = std::move(handler); }

    int CursorPos() const { return m_cursorPos; }
    // 1-based row and column of CursorPos.
    int CursorRow() const { return m_cursorRow; }
    int CursorCol() const { return m_cursorCol; }
    // A position outside 0 .. Rows × Cols − 1 puts the cursor at 0.
    void SetCursor(int pos);

    // Whether nothing was written since `reader` called MarkUnwritten: a writable plane
    // handed out, a changed size, cursor or formatted flag, or a commit that cleared a bit
    // all count as written, whatever was stored. One reader at a time; another reader's
    // mark or a write answers false. Not the changed bits: some writes leave them alone.
    bool UnwrittenSince(const void* reader) const {
        return reader != nullptr && m_unwrittenFor == reader && m_markedAt == Writes();
    }
    void MarkUnwritten(const void* reader) {
        m_unwrittenFor = reader;
        m_markedAt = Writes();
    }
    // Goes up when something UnwrittenSince counts was written since the last look, for
    // readers beside the one mark: the same count again means nothing was written in between.
    // Counted here, not at each write; reads and writes are the reader's, under the screen lock.
    std::uint64_t Writes() const {
        if (m_written) {
            ++m_writes;
            m_written = false;
        }
        return m_writes;
    }

    // Set by the thread that changes the buffer, cleared by the rebuild of another.
    bool Changed() const { return m_changed.load(std::memory_order_relaxed); }
    void SetChanged(bool value) { m_changed.store(value, std::memory_order_relaxed); }

    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    int GetSize() const { return m_rows * m_cols; }
    // At least one row and one column, at most kMaxCells cells.
    static bool ValidSize(int rows, int cols);
    // Changes the size; a size outside ValidSize is refused (false, nothing changed).
    // Cells that the new size uncovers start cleared, and a cursor beyond the new size
    // goes to 0, so nothing left from an earlier, larger screen shows again. A size beyond
    // Capacity grows the planes first.
    bool SetSize(int rows, int cols);
    bool SetCols(int cols) { return SetSize(m_rows, cols); }
    // The most cells the planes hold now (the largest size the buffer has had).
    int Capacity() const { return m_capacity; }

    // A whole plane (Capacity() + 1 cells, one spare); only cells below GetSize belong to
    // the screen. std::out_of_range for a plane number outside 0 .. kPlaneCount − 1.
    PlaneSpan Plane(int plane) {
        NoteWrite();
        return m_planes.at(static_cast<std::size_t>(plane));
    }
    ConstPlaneSpan Plane(int plane) const { return m_planes.at(static_cast<std::size_t>(plane)); }
    PlaneSpan Chars() { return Plane(kCharPlane); }
    ConstPlaneSpan Chars() const { return Plane(kCharPlane); }
    PlaneSpan Flags() { return Plane(kFlagPlane); }
    ConstPlaneSpan Flags() const { return Plane(kFlagPlane); }

protected:
    // CommitChanges that also clears `bits` of every cell's flags, in the same pass.
    void CommitChangesClearing(std::uint8_t bits);
    // Clears cells [from, to) of every plane: flags "changed", everything else 0.
    void ClearCells(int from, int to);
    // Called by SetSize before the size changes, so that a subclass can settle state that
    // depends on the old size.
    virtual void BeforeResize() {}
    // Called by SetSize after the planes grew, so that a subclass can grow its own
    // per-cell state to PlaneLength().
    virtual void AfterGrow() {}
    std::size_t PlaneLength() const { return static_cast<std::size_t>(m_capacity) + 1; }
    // Stores only, so that a full screen's writes (several per cell) do not pay for the marks.
    void NoteWrite() {
        m_written = true;
        m_clearBits = 0;
    }

private:
    int m_capacity;
    // Apart, not one block, so that a read beyond a plane is a fault the sanitizers see.
    std::array<std::vector<std::uint8_t>, kPlaneCount> m_planes;
    bool m_formatted = false;
    LockedText m_statusText;  // set by the caller's thread too, read by the reader
    StatusHandler m_onStatusChange;
    int m_cursorPos = 0;
    int m_cursorRow = 1;
    int m_cursorCol = 1;
    std::atomic<bool> m_changed{false};
    const void* m_unwrittenFor = nullptr;  // see UnwrittenSince
    std::uint64_t m_markedAt = 0;
    mutable std::uint64_t m_writes = 0;  // never wraps: a wrapped count could look unwritten
    mutable bool m_written = false;      // since Writes last looked
    // Flag bits that no cell holds: those the last commit cleared, until the next write.
    std::uint8_t m_clearBits = 0;
    // The reader resizes while waits read the size.
    CopyableAtomic<int> m_rows;
    CopyableAtomic<int> m_cols;
};

template <class T>
std::unique_ptr<T> TOrvdisplay::Create(int rows, int cols) {
    static_assert(std::is_base_of_v<TOrvdisplay, T>);
    auto display = std::make_unique<T>(rows, cols);
    display->Init();
    return display;
}

}  // namespace orv
