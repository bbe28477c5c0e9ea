#pragma once
// Small numeric thread ids, as log lines show them ("I:%.5u").
#include <cstdint>
#include <functional>

namespace orv {

class ThreadId {
public:
    // The calling thread's id: the kernel's thread id unless a test injected a source.
    static std::uint32_t Current();

    // Tests only: replace the id source for the whole process; an empty source restores it.
    static void SetSource(std::function<std::uint32_t()> source);
};

}  // namespace orv
