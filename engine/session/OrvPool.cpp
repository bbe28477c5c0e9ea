/*
 * Keeps sessions for reuse in named pools. A TObjectPool owns its sessions in two lists: m_inUse,
 * where an entry counts its holders, and m_free, where released ones wait. AcquireOrAdd finds a
 * session or makes one, Release counts the holders down and then parks or destroys the session,
 * and Remove gives up ownership of one destroyed elsewhere. TPoolList finds pools by lower-cased
 * name and passes Release and Remove along them until one knows the session.
 */
#include "engine/session/OrvPool.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace orv {
namespace {

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

template <class List>  // a list or a const list
auto FindSession(List& list, const Component* session) {
    return std::find_if(list.begin(), list.end(), [session](const TPoolEntry& e) { return e.Session.get() == session; });
}

std::vector<TPoolEntry>::iterator FindKey(std::vector<TPoolEntry>& list, std::string_view key) {
    return std::find_if(list.begin(), list.end(), [key](const TPoolEntry& e) { return e.Key == key; });
}

}  // namespace

TObjectPool::~TObjectPool() {
    // Outlives the locked block below, so the sessions die after the lock is released and both
    // lists are empty. A Remove called from a session's destructor then finds nothing to give up.
    std::vector<TPoolEntry> doomed;
    {
        std::scoped_lock lock(m_lock);
        m_size = 0;
        doomed = std::move(m_free);
        doomed.insert(doomed.end(), std::make_move_iterator(m_inUse.begin()), std::make_move_iterator(m_inUse.end()));
        m_free.clear();
        m_inUse.clear();
    }
}

int TObjectPool::Size() const {
    std::scoped_lock lock(m_lock);
    return m_size;
}

void TObjectPool::SetSize(int size) {
    std::scoped_lock lock(m_lock);
    m_size = size;
}

Component* TObjectPool::Acquire(std::string_view key) {
    std::scoped_lock lock(m_lock);
    return AcquireLocked(key);
}

// The caller must hold m_lock. A non-empty key first joins a session in use under it: two calls
// with "a" return the same pointer with Holders at 2, and it takes two Releases to free it. An
// empty key never shares; it takes the first free session, whatever its key.
Component* TObjectPool::AcquireLocked(std::string_view key) {
    if (!key.empty()) {
        const auto used = FindKey(m_inUse, key);
        if (used != m_inUse.end()) {
            ++used->Holders;
            return used->Session.get();
        }
    }
    const auto found = key.empty() ? m_free.begin() : FindKey(m_free, key);
    if (found == m_free.end()) return nullptr;
    // Moving an entry between the lists moves the owning pointer, not the session, so pointers to
    // the session stay valid.
    TPoolEntry entry = std::move(*found);
    m_free.erase(found);
    entry.Holders = 1;
    m_inUse.push_back(std::move(entry));
    return m_inUse.back().Session.get();
}

Component* TObjectPool::Add(std::unique_ptr<Component> session, std::string key) {
    Component* added = session.get();
    if (added == nullptr) throw std::invalid_argument("TObjectPool::Add: no session");
    std::scoped_lock lock(m_lock);
    m_inUse.push_back(TPoolEntry{std::move(session), std::move(key), 1});
    return added;
}

bool TObjectPool::Release(const Component* session) {
    std::optional<TPoolEntry> doomed;  // freed after the lock is gone
    std::scoped_lock lock(m_lock);
    const auto it = FindSession(m_inUse, session);
    if (it == m_inUse.end()) return false;
    if (--it->Holders > 0) return true;
    it->Holders = 0;
    // A size of zero or less means no limit. With size 2 and two sessions already free, a third is
    // destroyed instead of parked.
    if (m_size <= 0 || static_cast<int>(m_free.size()) < m_size) {
        m_free.push_back(std::move(*it));
    } else {
        doomed = std::move(*it);
    }
    m_inUse.erase(it);
    return true;
}

bool TObjectPool::Remove(const Component* session) {
    std::scoped_lock lock(m_lock);
    // The free list too: a free session destroyed by anyone else must not be freed again.
    for (std::vector<TPoolEntry>* list : {&m_inUse, &m_free}) {
        const auto it = FindSession(*list, session);
        if (it == list->end()) continue;
        (void)it->Session.release();
        // The pointer was let go above, so erasing the entry does not delete the session.
        list->erase(it);
        return true;
    }
    return false;
}

// Holders are ignored and the size is not checked. Taking from the back appends A, B, C to the
// free list as C, B, A.
void TObjectPool::ReleaseAll() {
    std::scoped_lock lock(m_lock);
    while (!m_inUse.empty()) {
        m_free.push_back(std::move(m_inUse.back()));
        m_free.back().Holders = 0;
        m_inUse.pop_back();
    }
}

// m_lock stays held while make runs, so no other thread can add a session between the failed
// search and Add. Add locks again on this thread, which needs m_lock to be recursive. The new
// entry is filed under the key that make returns, not the one asked for.
PoolAcquired TObjectPool::AcquireOrAdd(std::string_view key, const std::function<PoolNewSession()>& make) {
    std::scoped_lock lock(m_lock);
    if (Component* found = AcquireLocked(key)) return {found, false};
    // Both lists count: at size 3, two sessions in use and one free under another key give an
    // empty result without calling make.
    if (m_size > 0 && static_cast<int>(m_inUse.size() + m_free.size()) >= m_size) return {};
    PoolNewSession made = make();
    if (!made.Session) return {};
    return {Add(std::move(made.Session), std::move(made.Key)), true};
}

int TObjectPool::AcquiredCount() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_inUse.size());
}

int TObjectPool::ReleasedCount() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_free.size());
}

int TObjectPool::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_inUse.size() + m_free.size());
}

int TObjectPool::Holders(const Component* session) const {
    std::scoped_lock lock(m_lock);
    const auto it = FindSession(m_inUse, session);
    return it == m_inUse.end() ? 0 : it->Holders;
}

TPoolList::~TPoolList() {
    // Taken out first: the sessions freed with their pools call Remove from their destructors.
    std::vector<std::pair<std::string, std::unique_ptr<TObjectPool>>> doomed;
    std::scoped_lock lock(m_lock);
    doomed.swap(m_pools);
}

// Names that differ only in ASCII case share one pool, made on first use. The pools sit behind
// unique_ptr, so a returned reference survives growth of m_pools.
TObjectPool& TPoolList::GetPool(std::string_view name) {
    std::string key = LowerCase(name);
    std::scoped_lock lock(m_lock);
    const auto it = std::find_if(m_pools.begin(), m_pools.end(), [&key](const auto& p) { return p.first == key; });
    if (it != m_pools.end()) return *it->second;
    m_pools.emplace_back(std::move(key), std::make_unique<TObjectPool>());
    return *m_pools.back().second;
}

TObjectPool& TPoolList::GetPool(int index) {
    std::scoped_lock lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_pools.size())) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *m_pools[static_cast<std::size_t>(index)].second;
}

int TPoolList::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_pools.size());
}

bool TPoolList::Release(const Component* session) {
    for (TObjectPool* pool : Pools()) {
        if (pool->Release(session)) return true;
    }
    return false;
}

bool TPoolList::Remove(const Component* session) {
    for (TObjectPool* pool : Pools()) {
        if (pool->Remove(session)) return true;
    }
    return false;
}

std::vector<TObjectPool*> TPoolList::Pools() const {
    // A copy, so that no pool is asked anything under the list's lock; pools are never taken
    // out of the list before it goes.
    std::vector<TObjectPool*> pools;
    std::scoped_lock lock(m_lock);
    for (const auto& p : m_pools) pools.push_back(p.second.get());
    return pools;
}

TPoolList& PoolList() {
    static TPoolList list;
    return list;
}

}  // namespace orv
