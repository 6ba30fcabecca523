#include "TimecodeCounting.h"

namespace
{
    constexpr int64_t framesPerMinuteDropped = 60 * 30 - 2;              // 1,798
    constexpr int64_t framesPerTenMinutesDropped = 10 * 60 * 30 - 9 * 2; // 17,982
} // namespace

int32_t frameNumberFromTimecode (const Timecode& t, const TimecodeFormat& format) noexcept
{
    const int64_t fps = framesPerSecondCount (format.rate);
    const auto totalMinutes = int64_t{t.hours} * 60 + t.minutes;
    auto n = (totalMinutes * 60 + t.seconds) * fps + t.frames;

    if (format.usesDropFrame())
        n -= 2 * (totalMinutes - totalMinutes / 10);

    return static_cast<int32_t> (n);
}

Timecode timecodeFromFrameNumber (int64_t frameNumber, const TimecodeFormat& format) noexcept
{
    const int64_t day = framesPerDay (format);
    auto n = ((frameNumber % day) + day) % day;

    if (format.usesDropFrame())
    {
        // Put back the numbers left out before n: 18 in every whole ten
        // minutes, and 2 for every minute after the first of the last ten.
        const auto tens = n / framesPerTenMinutesDropped;
        const auto rest = n % framesPerTenMinutesDropped;
        n += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / framesPerMinuteDropped));
    }

    const int64_t fps = framesPerSecondCount (format.rate);
    const auto totalSeconds = n / fps;

    Timecode t;
    t.frames = static_cast<int32_t> (n % fps);
    t.seconds = static_cast<int32_t> (totalSeconds % 60);
    t.minutes = static_cast<int32_t> ((totalSeconds / 60) % 60);
    t.hours = static_cast<int32_t> ((totalSeconds / 3600) % 24);
    return t;
}

Timecode nextTimecode (const Timecode& t, const TimecodeFormat& format) noexcept
{
    // Counting on field by field: the renderer does this every frame, and
    // the divisions of the frame numbers cost more than the rest of a frame.
    if (!isValidTimecode (t, format))
        return timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (t, format)} + 1, format);

    auto next = t;

    if (++next.frames == framesPerSecondCount (format.rate))
    {
        next.frames = 0;

        if (++next.seconds == 60)
        {
            next.seconds = 0;

            if (++next.minutes == 60)
            {
                next.minutes = 0;

                if (++next.hours == 24)
                    next.hours = 0;
            }
        }
    }

    if (isDroppedTimecode (next, format))
        next.frames = 2;

    return next;
}

bool isDroppedTimecode (const Timecode& t, const TimecodeFormat& format) noexcept
{
    return format.usesDropFrame() && t.seconds == 0 && t.frames < 2 && t.minutes % 10 != 0;
}

bool isValidTimecode (const Timecode& t, const TimecodeFormat& format) noexcept
{
    return t.hours >= 0 && t.hours <= 23 && t.minutes >= 0 && t.minutes <= 59 && t.seconds >= 0 && t.seconds <= 59 &&
           t.frames >= 0 && t.frames < framesPerSecondCount (format.rate) && !isDroppedTimecode (t, format);
}

Timecode timecodeAtRate (const Timecode& label, const TimecodeFormat& format) noexcept
{
    auto t = label;
    t.frames = juce::jlimit (0, framesPerSecondCount (format.rate) - 1, t.frames);

    if (isDroppedTimecode (t, format))
        t.frames = 2;

    return t;
}

juce::String formatTimecode (const Timecode& t, const TimecodeFormat& format)
{
    return juce::String::formatted (format.usesDropFrame() ? "%02d:%02d:%02d;%02d" : "%02d:%02d:%02d:%02d", t.hours,
                                    t.minutes, t.seconds, t.frames);
}
