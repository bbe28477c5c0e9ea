#pragma once
// A signal one thread sets and others wait for, with the two reset kinds of the host platform.
#include "platform/Waitable.h"

#include <atomic>

namespace orv {

enum class ResetMode {
    Auto,    // a successful wait takes the signal: one waiter passes per Set
    Manual,  // stays signalled until Reset: every waiter passes
};

// Any thread may Set, Reset and wait. Waits on the main thread run queued calls (Waitable.h).
class Event final : public Waitable {
public:
    explicit Event(ResetMode mode, bool signalled = false);

    void Set();
    void Reset();

private:
    bool TryTakeLocked() override;

    const ResetMode m_mode;
    std::atomic<bool> m_signalled;  // written under m_mutex
};

}  // namespace orv
