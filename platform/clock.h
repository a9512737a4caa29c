// The one clock of the program. Every timer, sleep, tick count and local
// time goes through it, so that tests can run the programs on virtual time.
//
// Real clock (the default): monotonic milliseconds from std::steady_clock,
// local time from the C library.
//
// Virtual clock (UseVirtualClock): time stands still while any thread of the
// program works. When every thread that the platform knows (the thread that
// called UseVirtualClock and every plat::Thread) waits inside a platform
// wait, time jumps to the earliest deadline among the waits. So a test that
// lets the GUI thread idle until its next timer runs a whole connection in
// milliseconds of real time, with the same result every time.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct LocalTime {
    int year = 1970;   // e.g. 2026
    int month = 1;     // 1..12
    int day = 1;       // 1..31
    int dayOfWeek = 4; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Monotonic milliseconds since an arbitrary start.
int64_t NowMs();
// Milliseconds since 1970-01-01 00:00 UTC (the system clock with milliseconds).
int64_t SystemTimeMs();
// The local time of day and date, with milliseconds.
LocalTime GetLocalTime();
// Milliseconds since the program started, as a 32-bit tick count.
uint32_t GetTickCount();

// Converts between a local calendar time and milliseconds on the same
// local scale (days since 1970 in local time). Used for date arithmetic.
int64_t LocalTimeToMs(const LocalTime& t);
LocalTime MsToLocalTime(int64_t ms);

// Switches the program to virtual time, starting at the given local time.
// Call it from the thread that will run the GUI, before any other platform
// thread exists (normally at the top of a test).
void UseVirtualClock(const LocalTime& start = LocalTime{2026, 1, 5, 1, 9, 0, 0, 0});
// Back to the real clock (for tests that run in real time after others).
void UseRealClock();
bool IsVirtualClock();
// Moves virtual time forward by ms at once; waits whose deadlines pass wake.
// Only for the virtual clock; does nothing on the real one.
void AdvanceVirtualClock(int64_t ms);
// Steps the virtual local time by ms (back when negative: the end of summer
// time is -3600000) while the monotonic clock runs on unchanged. Only for the
// virtual clock; does nothing on the real one.
void StepVirtualLocalTime(int64_t ms);

}  // namespace plat
