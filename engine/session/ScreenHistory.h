#pragma once
// The screens a session keeps: the newest kDepth screens' field lists, newest first, the index
// of the one shown (above 0: history mode), the screen counter and the screen-empty mark of
// the newest rebuild. While no screen is kept, a current screen info with empty lists stands
// in, so readers always get lists.
//
// Threads: any thread. The screen list and index are read and changed under one short lock;
// the lists' contents are guarded by the lists' own locks (HostFields.h).
#include "engine/fields/OrvFieldsInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

class ScreenHistory final {
public:
    static constexpr int kDepth = 3;  // screens kept

    // The screen the index selects, or the newest one; never null.
    std::shared_ptr<TOrvFieldsInfo> Selected() const;
    std::shared_ptr<IOrvFieldsInfo> Newest() const;
    // Newest() == &info, without a copy of Newest and without the lock: the caller holds info,
    // so no other screen can stand at its address.
    bool IsNewest(const IOrvFieldsInfo& info) const { return m_newest.load(std::memory_order_acquire) == &info; }
    // Leaves history mode; returns the newest screen, for a rebuild to finish.
    std::shared_ptr<TOrvFieldsInfo> SelectNewest();
    // Leaves history mode, for a caller that holds the newest screen already.
    void ShowNewest() { m_index.store(0, std::memory_order_relaxed); }

    // Raises std::out_of_range for an index that selects no screen (0 is always allowed).
    void SetIndex(int index);
    int Index() const;
    int Count() const;

    // Counts a new screen and puts new, empty lists in front (dropping the newest screen first
    // when it was marked empty and nobody modified a field of it, and the oldest beyond
    // kDepth). The new lists carry the screen number; the rebuild fills them. The lists of a
    // dropped screen that nobody else holds are made new again for a later screen, so a
    // steady stream of screens makes no lists.
    std::shared_ptr<TOrvFieldsInfo> NewScreen();

    std::int32_t Counter() const { return m_counter.load(); }
    // A screen that changed in place, without new lists.
    void CountScreen() { ++m_counter; }
    // The counter and the newest screen's number become 0.
    void ResetCounter();
    // Drops every screen and empties the current screen info; the index becomes 0.
    void Clear();

    // Set by each rebuild: the new screen holds no data.
    bool ScreenEmpty() const { return m_screenEmpty.load(); }
    void SetScreenEmpty(bool value) { m_screenEmpty = value; }

private:
    std::shared_ptr<TOrvFieldsInfo> NewestLocked() const;
    void Drop(std::shared_ptr<TOrvFieldsInfo> info);
    std::shared_ptr<TOrvFieldsInfo> TakeSpare();

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<TOrvFieldsInfo>> m_screens;  // newest first; a few, so inserting in front is cheap
    std::shared_ptr<TOrvFieldsInfo> m_spare;  // a dropped screen's lists, made new again
    const std::shared_ptr<TOrvFieldsInfo> m_current = TOrvFieldsInfo::Create();
    std::atomic<const IOrvFieldsInfo*> m_newest{m_current.get()};  // NewestLocked(), set under m_lock
    std::atomic<int> m_index{0};  // changed under m_lock but to 0, which always selects a screen
    std::atomic<std::int32_t> m_counter{0};
    std::atomic<bool> m_screenEmpty{false};
};

}  // namespace orv
