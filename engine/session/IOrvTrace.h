#pragma once
// What sessions and their wait objects write to a trace component.
//
// The trace component implements this interface and derives from Component: sessions and
// wait objects keep a self-clearing link to it, so it may go at any time on the thread that
// owns the components. Writers call from any thread; the implementation locks.
#include "engine/base/Variant.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

class IOrvTrace {
public:
    // One text record of recordType whose text is text exactly (type 2: an ASP page started).
    virtual void WriteText(std::uint8_t recordType, std::string_view text) = 0;
    // One text record: name, then for each argument a comma and its text.
    virtual void WriteValues(std::uint8_t recordType, std::string_view name, std::span<const Variant> args) = 0;

protected:
    ~IOrvTrace() = default;
};

}  // namespace orv
