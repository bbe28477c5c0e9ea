/*
 * Selects a stream's translation file; the name is kept even if loading fails.
 */
#include "engine/stream/OrvStreamBase.h"

namespace orv {

bool TOrvStreamBase::SetConversionTable(std::string_view name) {
    m_tableName = std::string(name);
    return LoadCodePageFile(name, m_outboundTable, m_inboundTable);
}

}  // namespace orv
