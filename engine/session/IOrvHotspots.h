#pragma once
// What a session needs of the hotspot set bound to it: applying it to each new screen.
//
// The hotspot component implements this interface and derives from Component; a session keeps
// a self-clearing link to it. MatchScreen runs on the main thread when the session's events are
// synchronised, else on the thread that rebuilt the screen.
#include "engine/fields/HostFields.h"

#include <memory>

namespace orv {

class IOrvHotspots {
public:
    // Rebuilds the hotspot fields of the list from the set's active hotspots.
    virtual void MatchScreen(const std::shared_ptr<THostFields>& fields) = 0;

protected:
    ~IOrvHotspots() = default;
};

}  // namespace orv
