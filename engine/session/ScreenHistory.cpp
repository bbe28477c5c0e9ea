/*
 * Keeps the screens in a newest-first list and recycles their infos through Drop and TakeSpare.
 * Readers get shared pointers, so a screen they hold outlives its removal from the list.
 */
#include "engine/session/ScreenHistory.h"

#include "engine/fields/FieldLists.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orv {

// The caller holds m_lock, which cannot be locked twice by one thread.
std::shared_ptr<TOrvFieldsInfo> ScreenHistory::NewestLocked() const {
    if (m_screens.empty()) return m_current;
    return m_screens.front();
}

std::shared_ptr<IOrvFieldsInfo> ScreenHistory::Newest() const {
    std::scoped_lock lock(m_lock);
    return NewestLocked();
}

std::shared_ptr<TOrvFieldsInfo> ScreenHistory::Selected() const {
    std::scoped_lock lock(m_lock);
    if (m_screens.empty()) return m_current;
    // An index past the end gives the oldest screen: 2 with two screens kept becomes 1.
    return m_screens[std::min(static_cast<std::size_t>(m_index.load(std::memory_order_relaxed)), m_screens.size() - 1)];
}

std::shared_ptr<TOrvFieldsInfo> ScreenHistory::SelectNewest() {
    std::scoped_lock lock(m_lock);
    m_index = 0;
    return NewestLocked();
}

void ScreenHistory::SetIndex(int index) {
    std::scoped_lock lock(m_lock);
    if (index != 0 && (index < 0 || static_cast<std::size_t>(index) >= m_screens.size())) {
        throw std::out_of_range("history index");
    }
    m_index = index;
}

int ScreenHistory::Index() const {
    std::scoped_lock lock(m_lock);
    return m_index;
}

int ScreenHistory::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_screens.size());
}

std::shared_ptr<TOrvFieldsInfo> ScreenHistory::NewScreen() {
    std::scoped_lock lock(m_lock);
    const std::int32_t counter = ++m_counter;
    // An empty screen nobody typed into is replaced rather than kept. The look joins nothing.
    if (m_screenEmpty && !m_screens.empty() && !AnyFieldModified(*m_screens.front()->Lists()[1])) {
        Drop(std::move(m_screens.front()));
        m_screens.erase(m_screens.begin());
    }
    // Makes room before the insert: with three screens kept, the oldest goes and two remain.
    while (m_screens.size() >= static_cast<std::size_t>(kDepth)) {
        Drop(std::move(m_screens.back()));
        m_screens.pop_back();
    }
    auto info = TakeSpare();
    // m_index stays as it is, so index 1 now selects the screen this insert pushes back from the
    // front.
    m_screens.insert(m_screens.begin(), info);
    // The release pairs with the acquire in IsNewest, which reads the address without the lock.
    m_newest.store(info.get(), std::memory_order_release);
    info->Fields()->SetScreenNumber(counter);
    return info;
}

void ScreenHistory::Drop(std::shared_ptr<TOrvFieldsInfo> info) {
    // A screen someone still holds goes with its last holder.
    if (info.use_count() == 1 && info->Renew()) m_spare = std::move(info);
}

std::shared_ptr<TOrvFieldsInfo> ScreenHistory::TakeSpare() {
    if (m_spare) return std::exchange(m_spare, nullptr);
    return TOrvFieldsInfo::Create();
}

// Newest() takes m_lock, so this must not be called with the lock held.
void ScreenHistory::ResetCounter() {
    m_counter = 0;
    Newest()->Fields()->SetScreenNumber(0);
}

void ScreenHistory::Clear() {
    std::scoped_lock lock(m_lock);
    m_screens.clear();
    m_newest.store(m_current.get(), std::memory_order_release);
    m_index = 0;
    m_current->Clear();
}

}  // namespace orv
