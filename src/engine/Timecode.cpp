#include "Timecode.h"

int32_t frameNumberFromTimecode (const Timecode& t) noexcept
{
    // Computed wide so that a nonsense record cannot overflow; for valid
    // Timecodes the result always fits.
    const auto n = ((int64_t { t.hours } * 60 + t.minutes) * 60 + t.seconds) * TimecodeRate::framesPerSecond
                   + t.frames;
    return static_cast<int32_t> (n);
}

Timecode timecodeFromFrameNumber (int64_t frameNumber) noexcept
{
    constexpr int64_t day = TimecodeRate::framesPerDay;
    const auto n = ((frameNumber % day) + day) % day;
    const auto totalSeconds = n / TimecodeRate::framesPerSecond;

    Timecode t;
    t.frames = static_cast<int32_t> (n % TimecodeRate::framesPerSecond);
    t.seconds = static_cast<int32_t> (totalSeconds % 60);
    t.minutes = static_cast<int32_t> ((totalSeconds / 60) % 60);
    t.hours = static_cast<int32_t> ((totalSeconds / 3600) % 24);
    return t;
}

bool isValidTimecode (const Timecode& t) noexcept
{
    return t.hours >= 0 && t.hours <= 23
        && t.minutes >= 0 && t.minutes <= 59
        && t.seconds >= 0 && t.seconds <= 59
        && t.frames >= 0 && t.frames < TimecodeRate::framesPerSecond;
}

juce::String formatTimecode (const Timecode& t)
{
    return juce::String::formatted ("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames);
}
