/*
 * Turns one server message into session entries: the list tag is checked first, then five values
 * are read per entry until the list ends, and a reader's EReadError reaches the caller as
 * ETraceSessionList.
 */
#include "workbench/shell/TraceSessionList.h"

#include "platform/Filer.h"

namespace orv {

bool IsTraceSessionList(std::span<const std::uint8_t> message) {
    return !message.empty() && message.front() == static_cast<std::uint8_t>(FilerTag::List);
}

std::vector<TraceSessionEntry> ReadTraceSessionList(std::span<const std::uint8_t> message) {
    std::vector<TraceSessionEntry> entries;
    FilerReader reader(message);
    try {
        if (!IsTraceSessionList(message)) throw ETraceSessionList("The session list does not start with a list");
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
            // Checked before an entry is read, so a list of exactly 4096 passes and a 4097th entry
            // is refused with its fields still unread.
            if (entries.size() == kMaxTraceSessions) throw ETraceSessionList("The session list is too long");
            TraceSessionEntry entry;
            entry.startDate = reader.ReadInteger();
            entry.startTime = reader.ReadInteger();
            entry.name = reader.ReadString();
            if (entry.name.size() > kMaxTraceNameBytes) throw ETraceSessionList("A session name is too long");
            entry.endDate = reader.ReadInteger();
            entry.endTime = reader.ReadInteger();
            entries.push_back(std::move(entry));
        }
        reader.ReadListEnd();
    } catch (const EReadError& e) {
        throw ETraceSessionList(std::string("The session list cannot be read: ") + e.what());
    }
    // Asked only after ReadListEnd, when a message holding just the list has no bytes left.
    if (!reader.AtEnd()) throw ETraceSessionList("The session list is followed by other data");
    return entries;
}

}  // namespace orv
