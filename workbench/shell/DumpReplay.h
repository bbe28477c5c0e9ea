#pragma once
// The dump viewer's replay: a shown entry's bytes fed to a session bound for replay
// (TOrvTelnet::BindReplay) as if the host had just sent them.
//
// Threads: the session's owner thread.
#include <cstdint>
#include <span>
#include <vector>

#include "workbench/shell/DumpFile.h"

namespace orv {

class TOrvTelnet;

// The display session an entry's bytes were received by.
enum class DumpKind { Unknown, Display3270, Display5250 };

// A DATA STREAM entry holds one record: a 5250 one starts with its length and the record type
// 0x12A0, which a 3270 one never does (0x12 after a command and its WCC would be an EUA order,
// and 0xA0 is no buffer address). A TN STREAM entry is a block as read, which may start inside
// a record: it tells nothing.
DumpKind EntryKind(const TDetailDump& entry, const ShownEntry& shown);
// The kind of a file's first DATA STREAM entry, which a session's data log keeps for all its
// entries; Unknown without one.
DumpKind FileKind(const DumpFile& file, const std::vector<TDetailDump>& entries);
// Unknown for a session that is neither a 3270 nor a 5250 display session.
DumpKind SessionKind(const TOrvTelnet& session);
// A 3270 record that starts with a TN3270E header: a data type (0 to PRINT-EOJ), a request flag
// (0 or 1) and a response flag (0 to 2), which no command and WCC of a plain record are.
bool StartsWithTn3270eHeader(std::span<const std::uint8_t> record);

// A DATA STREAM entry of the session's kind goes in as a record, a 3270 one with the header
// mode its own start asks for; a TN STREAM entry goes through the byte machine as it is, in
// the modes the entries before it left. Then ceScreenChanged and the lock state. False when the
// entry is of the other display kind (nothing is fed) or something failed: the session's
// unfinished record is dropped then.
bool ReplayDumpEntry(TOrvTelnet& session, const TDetailDump& entry, const ShownEntry& shown);

}  // namespace orv
