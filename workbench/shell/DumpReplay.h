#pragma once
// The dump viewer's replay: a shown entry's bytes fed to a session bound for replay
// (TOrvTelnet::BindReplay) as if the host had just sent them.
//
// Threads: the session's owner thread.
#include "workbench/shell/DumpFile.h"

namespace orv {

class TOrvTelnet;

// A DATA STREAM entry whose first byte is 0 (no 3270 command is) carries its TN3270E
// header and is replayed with the header mode on, any other with it off; TN STREAM entries
// go through the byte machine as they are. Then ceScreenChanged and the lock state. False
// when something failed: the session's unfinished record is dropped then.
bool ReplayDumpEntry(TOrvTelnet& session, const TDetailDump& entry, const ShownEntry& shown);

}  // namespace orv
