#pragma once
// A counting semaphore: Wait takes one unit, Release gives units back, from any thread.
// With the default counts it is a binary semaphore, the guard of a one-slot hand-off that one
// thread takes and another releases (a mutex would demand the same thread for both).
#include "platform/Waitable.h"

namespace orv {

class Semaphore final : public Waitable {
public:
    // Throws std::invalid_argument unless 0 <= initialCount <= maximumCount and maximumCount >= 1.
    explicit Semaphore(int initialCount = 1, int maximumCount = 1);

    // Adds count units (count >= 1, else std::invalid_argument). False, changing nothing,
    // when that would pass the maximum: such a release is lost.
    bool Release(int count = 1);

private:
    bool TryTakeLocked() override;

    const int m_maximum;
    int m_count;
};

}  // namespace orv
