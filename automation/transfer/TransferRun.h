#pragma once
// What the two exchanges (DftExchange, CutExchange) share with the component that owns them:
// the transfer under way, and the calls by which they report its steps.
//
// Threads and locks: state, bytes and mode are atomic and read anywhere. stream, message and
// taken are guarded by the component's stream lock. A host call may take that lock itself
// and may run published events, so an exchange calls its host with the lock held only where
// the component's own contract says so (the DFT requests, whose events the component defers).
#include "automation/transfer/TransferSettings.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace orv {

class TOrvComApi;

struct TransferRun {
    std::atomic<TFtState> state{stNone};
    std::atomic<std::int64_t> bytes{0};
    std::atomic<int> mode{0};  // 1 DFT, 0 CUT; a run starts in DFT
    // Under the stream lock:
    std::iostream* stream = nullptr;  // the transfer's data, or none
    std::string message;              // why the transfer ended; empty while it goes well
    bool taken = false;               // the host opened a data transfer in this run
};

class ITransferHost {
public:
    virtual TOrvComApi* TransferSession() const = 0;  // null when unbound
    virtual void HostRequested() = 0;                 // a request came: the idle clock restarts, Run wakes
    virtual void SendingOwnAid() = 0;                 // the next AID is ours, not the user's
    virtual void DataTransferOpened() = 0;            // the user's AIDs and CUT frames no longer matter
    virtual void TransferRunning(bool isCut) = 0;
    virtual void TransferProgressed() = 0;
    virtual void TransferFinished(const std::string& message) = 0;  // empty: completed
    virtual void TransferAborted() = 0;
    virtual void AbortTransfer() = 0;  // as the user's Abort
    virtual void LogTransferFault(const std::string& text) = 0;

protected:
    ~ITransferHost() = default;
};

}  // namespace orv
