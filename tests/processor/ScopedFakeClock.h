#pragma once

#include <cstdint>

/** For its lifetime, the monotonic clock reads as the test sets it on the
    thread that made this, and only there: JUCE's Time::getMillisecondCounterHiRes,
    and with it the MIDI collector of an AudioProcessorPlayer, then follows the
    test instead of the wall. Other threads keep the system's clock.

    The test binary that uses it defines clock_gettime (ScopedFakeClock.cpp),
    which JUCE, compiled into the binary, calls in place of the C library's.
*/
class ScopedFakeClock
{
public:
    explicit ScopedFakeClock (int64_t startNanoseconds);
    ~ScopedFakeClock();

    ScopedFakeClock (const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator= (const ScopedFakeClock&) = delete;

    void setNanoseconds (int64_t nanoseconds);
};
