#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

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

}  // namespace

std::uint32_t ThreadId::Current() {
    {
        std::scoped_lock lock(SourceMutex());
        if (SourceSlot()) return SourceSlot()();
    }
    thread_local const auto tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return tid;
}

void ThreadId::SetSource(std::function<std::uint32_t()> source) {
    std::scoped_lock lock(SourceMutex());
    SourceSlot() = std::move(source);
}

}  // namespace orv
