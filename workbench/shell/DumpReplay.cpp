#include "workbench/shell/DumpReplay.h"

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvTelnet.h"

namespace orv {

bool ReplayDumpEntry(TOrvTelnet& session, const TDetailDump& entry, const ShownEntry& shown) {
    try {
        if (DumpFile::IsDataStream(entry)) session.SetReplayHeaderMode(!shown.Bytes.empty() && shown.Bytes[0] == 0);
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
