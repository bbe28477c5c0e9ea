#pragma once
// What ConnectionRunner needs of its session: the notifications, the failure text, the log,
// and the reader's data and keep-alive calls, which the runner passes on as the reader made
// them (ISocketReaderHost.h says when each comes).
//
// Every call comes from a reader's thread, except Log, which Close and the joins also make
// from the thread that calls them.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

class IConnectionRunnerHost {
public:
    virtual ~IConnectionRunnerHost() = default;

    virtual void NotifyEvent(std::uint8_t code) = 0;
    virtual void SetLastErrMsg(const std::string& text) = 0;
    virtual void Log(int level, const std::string& text) = 0;
    // False when a line of this level would be dropped, so that it need not be made.
    virtual bool LogOn(int level) const = 0;
    // Writes the lines a buffer holds: at errors and at the end of a connection.
    virtual void FlushLog() = 0;
    // True once the session is being destroyed: no notification is raised any more.
    virtual bool DispatchStopped() const = 0;
    // The connection the session asked to end has ended: the stream lets go of it.
    virtual void ResetStream() = 0;

    virtual bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) = 0;
    virtual bool CheckAlive() = 0;
    virtual bool TimedOut() const = 0;
    virtual bool RecordPending() const = 0;
    virtual int StatusDelayMs() const = 0;
    virtual void RefreshStatus() = 0;
};

}  // namespace orv
