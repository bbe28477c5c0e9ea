#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace orv {
namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}

std::function<std::uint32_t()>& SourceSlot() {
    static std::function<std::uint32_t()> s;
    return s;
}

// Whether a source is set, read without the mutex: every notification asks for the id, and
// only tests set a source.
std::atomic<bool> g_sourceSet{false};

}  // namespace

std::uint32_t ThreadId::Current() {
    if (g_sourceSet.load(std::memory_order_acquire)) {
        std::scoped_lock lock(SourceMutex());
        if (SourceSlot()) return SourceSlot()();
    }
    thread_local const auto tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return tid;
}

void ThreadId::SetSource(std::function<std::uint32_t()> source) {
    std::scoped_lock lock(SourceMutex());
    SourceSlot() = std::move(source);
    g_sourceSet.store(static_cast<bool>(SourceSlot()), std::memory_order_release);
}

}  // namespace orv
