#pragma once
// What the data stream's hooks reach of the session while a connection runs (StreamFeed
// binds them at connect and removes them when the connection ends).
//
// SendRecord may come from any thread that makes the stream answer (an AID, a reply to a
// host query); the other two from the thread that drives the stream.
#include <cstdint>
#include <span>

namespace orv {

class IStreamFeedHost {
public:
    virtual ~IStreamFeedHost() = default;

    // A record the stream built, every 255 doubled already; the session frames and sends it.
    virtual void SendRecord(std::span<const std::uint8_t> record) = 0;
    // The screen buffer's status text changed: the lock notifications may be due.
    virtual void CheckKeyboardLock() = 0;
    virtual void PostEvent(std::uint8_t code) = 0;
};

}  // namespace orv
