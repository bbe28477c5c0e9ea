#include "platform/Clock.h"

#include <ctime>
#include <mutex>

namespace orv {
namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}

Clock::Source& SourceSlot() {
    static Clock::Source s;
    return s;
}

}  // namespace

SystemTimePoint Clock::Now() {
    {
        std::scoped_lock lock(SourceMutex());
        if (SourceSlot()) return SourceSlot()();
    }
    return std::chrono::system_clock::now();
}

LocalTime Clock::NowLocal() { return ToLocal(Now()); }

LocalTime Clock::ToLocal(SystemTimePoint t) {
    const auto secs = std::chrono::time_point_cast<std::chrono::seconds>(t);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count();
    std::time_t tt = std::chrono::system_clock::to_time_t(secs);
    if (ms < 0) {  // times before the epoch round towards the earlier second
        ms += 1000;
        --tt;
    }
    std::tm tm{};
    localtime_r(&tt, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

void Clock::SetSource(Source source) {
    std::scoped_lock lock(SourceMutex());
    SourceSlot() = std::move(source);
}

}  // namespace orv
