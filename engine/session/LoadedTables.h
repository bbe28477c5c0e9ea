#pragma once
// What a display session's last code page load left in its stream's tables. A session
// loads its pages at construction, at each change of terminal type and at connect; a load
// of the same pages into a stream nothing has used since (and whose tables nobody changed)
// would make the same tables again, so the session leaves it out.
//
// Threads: the session's, under its stream lock.
#include <string>
#include <utility>

#include "engine/codepage/OrvTables.h"
#include "engine/stream/OrvStreamBase.h"

namespace orv {

class LoadedTables final {
public:
    // Whether the stream's tables are those the last load made, for these pages.
    bool Holds(const TOrvStreamBase& stream, const std::string& codePage, const std::string& conversion) const {
        return m_noted && codePage == m_codePage && conversion == m_conversion &&
               stream.OutboundTable() == m_outbound && stream.InboundTable() == m_inbound;
    }
    // After a load: the pages and the tables it made, and the process-wide host table as
    // it left it.
    void Note(const TOrvStreamBase& stream, std::string codePage, std::string conversion) {
        m_noted = true;
        m_codePage = std::move(codePage);
        m_conversion = std::move(conversion);
        m_outbound = stream.OutboundTable();
        m_inbound = stream.InboundTable();
        m_process = ProcessHostToDisplay();
    }
    // Instead of a load left out: the process-wide host table as that load would set it.
    void Announce() const { SetProcessHostToDisplay(m_process); }

private:
    bool m_noted = false;
    std::string m_codePage;
    std::string m_conversion;
    TranslationTable m_outbound{};
    TranslationTable m_inbound{};
    TranslationTable m_process{};
};

}  // namespace orv
