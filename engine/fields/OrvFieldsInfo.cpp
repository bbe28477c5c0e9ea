#include "engine/fields/OrvFieldsInfo.h"

#include <atomic>

#include "engine/fields/FieldLists.h"

namespace orv {

void JoinPool::Join(const THostFields& fields, THostFields& joinedList, THostFields& joinedEditList) {
    std::scoped_lock lock(m_lock);
    JoinFields(fields, joinedList, joinedEditList, m_pool);
}

// The edit lists search labels and the cursor on the list they are taken from.
TOrvFieldsInfo::TOrvFieldsInfo()
    : m_fields(THostFields::Create<TORVFields>()),
      m_editFields(THostFields::Create<TORVFields>(m_fields, true, m_fields)),
      m_joinedFields(THostFields::Create<TORVFields>(m_fields, false)),
      m_joinedEditFields(THostFields::Create<TORVFields>(m_fields, true, m_joinedFields)),
      m_ownCounts(UseCounts()) {}

std::array<long, 4> TOrvFieldsInfo::UseCounts() const {
    return {m_fields.use_count(), m_editFields.use_count(), m_joinedFields.use_count(),
            m_joinedEditFields.use_count()};
}

// The copy is taken before the look at m_joinDue, and Join raises m_joinDue before it counts
// the holders, each with a full fence between: either the getter sees the join due and makes
// it, or Join sees the copy and joins at once.
std::shared_ptr<THostFields> TOrvFieldsInfo::Handed(const std::shared_ptr<THostFields>& list) const {
    std::shared_ptr<THostFields> handed = list;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Acquire: a join made on another thread is seen whole.
    if (m_joinDue.load(std::memory_order_acquire)) {
        std::scoped_lock lock(m_joinLock);
        if (m_joinDue.load(std::memory_order_relaxed)) MakeLocked();
    }
    return handed;
}

void TOrvFieldsInfo::JoinLocked() const {
    if (m_joinPool) {
        m_joinPool->Join(*m_fields, *m_joinedFields, *m_joinedEditFields);
    } else {
        JoinFields(*m_fields, *m_joinedFields, *m_joinedEditFields);
    }
    m_joinedEdits = {m_joinedFields->Edits(), m_joinedEditFields->Edits()};
    m_joinDue.store(false, std::memory_order_release);
}

// The host and edit lists first when their fill is due, then the joins.
void TOrvFieldsInfo::MakeLocked() const {
    if (m_fillDue) {
        const std::array<std::uint32_t, 2> before = {m_fields->Edits(), m_editFields->Edits()};
        m_source->AppendFields(*m_fields);
        BuildEditFields(*m_fields, *m_editFields, m_excludeEmpty, m_firstCellMark);
        m_fillEdits = {m_fields->Edits() - before[0], m_editFields->Edits() - before[1]};
        m_fillDue = false;
    }
    JoinLocked();
}

void TOrvFieldsInfo::Defer(std::shared_ptr<IHostFieldsSource> source, bool excludeEmpty, std::uint8_t firstCellMark,
                           std::shared_ptr<JoinPool> pool) {
    std::scoped_lock lock(m_joinLock);
    m_source = std::move(source);
    m_excludeEmpty = excludeEmpty;
    m_firstCellMark = firstCellMark;
    m_fillDue = true;
    DueLocked(std::move(pool));
}

std::array<std::uint32_t, 2> TOrvFieldsInfo::EditsBesideFill() const {
    std::scoped_lock lock(m_joinLock);
    return EditsBesideFillLocked();
}

std::array<std::uint32_t, 2> TOrvFieldsInfo::EditsBesideFillLocked() const {
    return {m_fields->Edits() - m_fillEdits[0], m_editFields->Edits() - m_fillEdits[1]};
}

void TOrvFieldsInfo::Join(std::shared_ptr<JoinPool> pool) {
    std::scoped_lock lock(m_joinLock);
    DueLocked(std::move(pool));
}

void TOrvFieldsInfo::DueLocked(std::shared_ptr<JoinPool> pool) {
    m_joinPool = std::move(pool);
    m_joinDue.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (UseCounts() != m_ownCounts) MakeLocked();
}

bool TOrvFieldsInfo::JoinedAsMade() const {
    std::scoped_lock lock(m_joinLock);
    return JoinedAsMadeLocked();
}

bool TOrvFieldsInfo::Unchanged(const std::array<std::uint32_t, 2>& edits) const {
    std::scoped_lock lock(m_joinLock);
    if (EditsBesideFillLocked() != edits || !JoinedAsMadeLocked()) return false;
    // A list whose fill is still due holds no field, so none modified: nobody reached it.
    return m_fillDue || !m_fields->WithFields(AnyModified);
}

bool TOrvFieldsInfo::JoinedAsMadeLocked() const {
    if (m_joinDue.load(std::memory_order_relaxed)) return true;
    if (m_joinedFields->Edits() != m_joinedEdits[0] || m_joinedEditFields->Edits() != m_joinedEdits[1]) return false;
    // The edit list holds the same fields as the joined list.
    return !m_joinedFields->WithFields(AnyModified);
}

// The lists are about to be emptied or made new: nothing of the old screen is left to join.
void TOrvFieldsInfo::ForgetJoin() {
    std::scoped_lock lock(m_joinLock);
    m_joinDue.store(false, std::memory_order_relaxed);
    m_fillDue = false;
    m_fillEdits = {};
}

bool TOrvFieldsInfo::Renew() {
    if (UseCounts() != m_ownCounts) return false;
    // The counts were read without ordering; a holder's last use must be seen before the
    // lists are written again.
    std::atomic_thread_fence(std::memory_order_acquire);
    ForgetJoin();
    for (THostFields* list : {m_fields.get(), m_editFields.get(), m_joinedFields.get(), m_joinedEditFields.get()}) {
        list->Renew();
    }
    return true;
}

void TOrvFieldsInfo::Clear() {
    ForgetJoin();
    m_fields->Clear();
    m_joinedFields->Clear();
    m_editFields->RemoveAll();
    m_joinedEditFields->RemoveAll();
}

}  // namespace orv
