#include "engine/fields/OrvFieldsInfo.h"

#include <atomic>

namespace orv {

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

bool TOrvFieldsInfo::Renew() {
    if (UseCounts() != m_ownCounts) return false;
    // The counts were read without ordering; a holder's last use must be seen before the
    // lists are written again.
    std::atomic_thread_fence(std::memory_order_acquire);
    for (THostFields* list : {m_fields.get(), m_editFields.get(), m_joinedFields.get(), m_joinedEditFields.get()}) {
        list->Renew();
    }
    return true;
}

void TOrvFieldsInfo::Clear() {
    m_fields->Clear();
    m_joinedFields->Clear();
    m_editFields->RemoveAll();
    m_joinedEditFields->RemoveAll();
}

}  // namespace orv
