/*
 * Defines clock_gettime for the whole binary, answering CLOCK_MONOTONIC from a thread-local value
 * while the calling thread's fake is on and passing other calls to the next definition.
 */
#include "ScopedFakeClock.h"

#include <dlfcn.h>
#include <time.h>

namespace
{
    thread_local bool faked = false;
    thread_local int64_t fakeNanoseconds = 0;

    using ClockFunction = int (*) (clockid_t, timespec*);
} // namespace

ScopedFakeClock::ScopedFakeClock (int64_t startNanoseconds)
{
    fakeNanoseconds = startNanoseconds;
    faked = true;
}

ScopedFakeClock::~ScopedFakeClock() { faked = false; }

void ScopedFakeClock::setNanoseconds (int64_t nanoseconds) { fakeNanoseconds = nanoseconds; }

extern "C" int clock_gettime (clockid_t clock, timespec* time) noexcept
{
    if (faked && clock == CLOCK_MONOTONIC)
    {
        time->tv_sec = static_cast<time_t> (fakeNanoseconds / 1'000'000'000);
        time->tv_nsec = static_cast<long> (fakeNanoseconds % 1'000'000'000);
        return 0;
    }

    // RTLD_NEXT searches past this definition; calling clock_gettime by name would recurse. The
    // lookup runs once.
    static const auto real = reinterpret_cast<ClockFunction> (dlsym (RTLD_NEXT, "clock_gettime"));
    return real (clock, time);
}
