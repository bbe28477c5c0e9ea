#pragma once
// What the socket reader (TThSocketRead) needs from the session it reads for. The Telnet
// session implements it; the reader holds it by reference until its thread ended.
//
// Every call comes from the reader's own thread. Spans are borrowed for the call only.
// The calls of one connection come in this order: Connecting, then ConnectFailed (the end)
// or Connected, then any number of blocks, keep-alive checks and status refreshes, then
// Ended.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "engine/net/ConnectionPath.h"
#include "engine/net/OrvTransport.h"

namespace orv {

class TThSocketRead;

class ISocketReaderHost {
public:
    virtual ~ISocketReaderHost() = default;

    // The reader's thread began and is about to connect over `path`.
    virtual void Connecting(const ConnectionPath& path) = 0;
    // The transport connected; `reader` tells which connection.
    virtual void Connected(TThSocketRead& reader) = 0;
    // The connect failed or was cancelled (the transport is closed already); the reader
    // ends without a later Ended.
    virtual void ConnectFailed(TThSocketRead& reader, const TransportError& error) = 0;
    // One block read from the connection. `stop` turns true when the reader is asked to end;
    // the bytes after that point are not processed. True when the screen changed and was
    // rebuilt: the reader then raises ceScreenChanged.
    virtual bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) = 0;
    // The connection ended (the transport is closed already); reader.Terminated() tells
    // whether it was asked to.
    virtual void Ended(TThSocketRead& reader) = 0;

    virtual void NotifyEvent(std::uint8_t code) = 0;
    // The quiet line's check after KeepAliveTime; false ends the connection.
    virtual bool CheckAlive() = 0;
    // The inactivity limit was reached; the connection ends.
    virtual bool TimedOut() const = 0;

    // The lock indicator is refreshed once the host has been quiet for StatusDelayMs after a
    // block, unless a record is still unfinished.
    virtual bool RecordPending() const = 0;
    virtual int StatusDelayMs() const = 0;
    virtual void RefreshStatus() = 0;

    virtual void Log(int level, const std::string& text) = 0;
};

}  // namespace orv
