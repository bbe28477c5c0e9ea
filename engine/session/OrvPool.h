#pragma once
// Session pools: named pools that keep connected sessions between uses, so that a later
// request takes over a session an earlier one left instead of connecting again.
//
// Ownership: a pool owns every session it holds, in use or free. A caller that acquires a
// session borrows it until it releases it; a session handed to several holders (acquired by
// its key while in use) is counted and stays in use until the last holder released it, so no
// holder loses it to another's release. A session that is destroyed by someone else takes
// itself out first (TPoolList::Remove from its destructor).
//
// Threads: every member may be called from any thread. A pool guards both of its lists with
// one lock; sessions are freed outside every lock, so a session's destructor may call back
// into the pools.
#include "platform/Component.h"
#include "platform/RecursiveLock.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

// One session of a pool with the key it was added under (a session's SessionId). Destroying an
// entry frees its session when it still holds one.
struct TPoolEntry {
    std::unique_ptr<Component> Session;
    std::string Key;
    int Holders = 0;  // callers that acquired the session and have not released it
};

// What AcquireOrAdd gave: the session (null when none) and whether it was made for this call.
struct PoolAcquired {
    Component* Session = nullptr;
    bool Made = false;
};

// A new session for AcquireOrAdd, with the key to add it under.
struct PoolNewSession {
    std::unique_ptr<Component> Session;
    std::string Key;
};

// The session id that no session has. What an acquire by it does when nothing matches is the
// caller's choice: the engine's own callers get a new session, the library's pool object none.
inline constexpr std::string_view kNoSessionId = "???";
enum class UnknownIdRule { MakeNew, GiveNone };

class TObjectPool final {
public:
    TObjectPool() = default;
    // Frees every session, in use or free.
    ~TObjectPool();
    TObjectPool(const TObjectPool&) = delete;
    TObjectPool& operator=(const TObjectPool&) = delete;

    // The most free sessions kept; 0 or less keeps any number.
    int Size() const;
    void SetSize(int size);

    // With a key, a session in use under that key (case-sensitive) is shared: it gains a
    // holder and stays in use. Else, or when none is in use, a free session moves to the
    // in-use list: the first free one for an empty key, else the first free one under the key.
    // Null when there is none.
    Component* Acquire(std::string_view key);
    // Adds session, in use by its caller, under key; returns it. std::invalid_argument for
    // a null session.
    Component* Add(std::unique_ptr<Component> session, std::string key);
    // The caller lets go of an in-use session. When it was the last holder the session leaves
    // the in-use list for the free list, or is freed when Size free sessions are kept already.
    // False when the session is not in use here.
    bool Release(const Component* session);
    // Forgets the session without freeing it (it is being destroyed). False when not held here.
    bool Remove(const Component* session);
    // Every in-use session, whoever holds it, moves to the free list, beyond Size too.
    void ReleaseAll();

    // The sessions' acquire: Acquire(key); when that gives nothing and the pool is not full
    // (Size 0 or less, or Count below Size), make is called and the session it gives (if any)
    // is added in use under the key it gives. All of it under the pool's lock, so concurrent
    // callers neither overfill the pool nor make two sessions where one would be shared; make
    // must therefore not use this pool.
    PoolAcquired AcquireOrAdd(std::string_view key, const std::function<PoolNewSession()>& make);

    int AcquiredCount() const;
    int ReleasedCount() const;
    int Count() const;
    // How many callers hold session now; 0 when it is free or not here.
    int Holders(const Component* session) const;

private:
    Component* AcquireLocked(std::string_view key);

    mutable RecursiveLock m_lock;  // guards both lists and the size
    int m_size = 0;
    std::vector<TPoolEntry> m_inUse;
    std::vector<TPoolEntry> m_free;
};

// The named pools of the process. Names are stored in lower case and looked up ignoring case.
// Pools live as long as the list.
class TPoolList final {
public:
    TPoolList() = default;
    // Frees every pool with its sessions.
    ~TPoolList();
    TPoolList(const TPoolList&) = delete;
    TPoolList& operator=(const TPoolList&) = delete;

    // The pool of that name, made empty (Size 0) when there is none.
    TObjectPool& GetPool(std::string_view name);
    // The pool at index, in order of making; std::out_of_range when there is none.
    TObjectPool& GetPool(int index);
    int Count() const;

    // Releases session in the first pool that has it in use; false when none has.
    bool Release(const Component* session);
    // Forgets session in the first pool that holds it, without freeing it; for the session's
    // destructor. False when no pool holds it.
    bool Remove(const Component* session);

private:
    std::vector<TObjectPool*> Pools() const;

    mutable RecursiveLock m_lock;  // guards m_pools; pools themselves lock on their own
    std::vector<std::pair<std::string, std::unique_ptr<TObjectPool>>> m_pools;
};

// The process's pools, made on first use (from any thread) and freed when the process ends.
TPoolList& PoolList();

}  // namespace orv
