#pragma once
// Pressing a hotspot field: what the emulator and the session's callers need of a hotspot set,
// and what a press sends keys to.
//
// Threads: the main thread.
#include <string>

namespace orv {

class TOrvHotSpotField;

// Something that types key strings: a session or an emulator.
class IKeyStringTarget {
public:
    virtual void SendKeys(const std::string& keys) = 0;

protected:
    ~IKeyStringTarget() = default;
};

class IOrvHotspotPress {
public:
    // Presses the field's hotspot: the set's OnHotspotPressed decides whether the field's key
    // string goes to target. A field whose hotspot the set no longer holds does nothing.
    virtual void Press(IKeyStringTarget* target, TOrvHotSpotField& field) = 0;

protected:
    ~IOrvHotspotPress() = default;
};

}  // namespace orv
