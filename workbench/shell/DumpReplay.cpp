#include "workbench/shell/DumpReplay.h"

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/tn5250/Orv5250Codes.h"

namespace orv {

DumpKind EntryKind(const TDetailDump& entry, const ShownEntry& shown) {
    const std::vector<std::uint8_t>& bytes = shown.Bytes;
    if (!DumpFile::IsDataStream(entry) || bytes.size() <= (shown.AppendedEor ? 2u : 0u)) return DumpKind::Unknown;
    if (tn5250::LooksLike5250Record(bytes)) return DumpKind::Display5250;
    return DumpKind::Display3270;
}

DumpKind FileKind(const DumpFile& file, const std::vector<TDetailDump>& entries) {
    for (const TDetailDump& entry : entries) {
        if (DumpFile::IsDataStream(entry)) return EntryKind(entry, file.ShowEntry(entry));
    }
    return DumpKind::Unknown;
}

DumpKind SessionKind(const TOrvTelnet& session) {
    if (dynamic_cast<const TOrv3270E*>(&session)) return DumpKind::Display3270;
    if (dynamic_cast<const TOrv5250*>(&session)) return DumpKind::Display5250;
    return DumpKind::Unknown;
}

bool StartsWithTn3270eHeader(std::span<const std::uint8_t> record) {
    return record.size() >= TOrv3270stream::kHeaderSize && record[0] <= TOrv3270stream::kPrintEoj && record[1] <= 1 &&
           record[2] <= 2;
}

bool ReplayDumpEntry(TOrvTelnet& session, const TDetailDump& entry, const ShownEntry& shown) {
    const DumpKind kind = EntryKind(entry, shown);
    if (kind != DumpKind::Unknown && kind != SessionKind(session)) return false;
    try {
        if (kind == DumpKind::Display3270) session.SetReplayHeaderMode(StartsWithTn3270eHeader(shown.Bytes));
        session.NewData(shown.Bytes);
        session.NotifyEvent(ceScreenChanged);
        session.RefreshStatus();
        return true;
    } catch (...) {
        // No message: the record the failure left unfinished goes.
    }
    session.DiscardPending();
    return false;
}

}  // namespace orv
