#include "engine/fields/OrvFieldsInfo.h"

namespace orv {

// The edit lists search labels and the cursor on the list they are taken from.
TOrvFieldsInfo::TOrvFieldsInfo()
    : m_fields(THostFields::Create<TORVFields>()),
      m_editFields(THostFields::Create<TORVFields>(m_fields, true, m_fields)),
      m_joinedFields(THostFields::Create<TORVFields>(m_fields, false)),
      m_joinedEditFields(THostFields::Create<TORVFields>(m_fields, true, m_joinedFields)) {}

void TOrvFieldsInfo::Clear() {
    m_fields->Clear();
    m_joinedFields->Clear();
    m_editFields->RemoveAll();
    m_joinedEditFields->RemoveAll();
}

}  // namespace orv
