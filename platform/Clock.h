#pragma once
// Wall-clock time for the process, replaceable in tests so that time-stamped output
// (log lines, day switches, time-outs) can be checked byte for byte.
#include <chrono>
#include <functional>

namespace orv {

using SystemTimePoint = std::chrono::system_clock::time_point;

// Local broken-down time with milliseconds, as log lines and file names need it.
struct LocalTime {
    int year = 0;   // e.g. 2026
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class Clock {
public:
    using Source = std::function<SystemTimePoint()>;

    // The current time; the injected source when one is set, else the system clock.
    static SystemTimePoint Now();
    static LocalTime NowLocal();
    static LocalTime ToLocal(SystemTimePoint t);

    // Tests only: replace the time source for the whole process; an empty source restores it.
    static void SetSource(Source source);
};

}  // namespace orv
