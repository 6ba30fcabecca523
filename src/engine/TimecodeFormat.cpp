#include "TimecodeFormat.h"

int32_t framesPerSecondCount (FrameRate rate) noexcept
{
    switch (rate)
    {
        case FrameRate::fps24:
        case FrameRate::fps23_976:
            return 24;
        case FrameRate::fps25:
            return 25;
        case FrameRate::fps29_97:
        case FrameRate::fps30:
            return 30;
    }

    return 25;
}

namespace
{
    /** 29.97 and 23.976 run 1000/1001 as fast as the rate they are numbered like. */
    bool runsSlower (FrameRate rate) noexcept { return rate == FrameRate::fps29_97 || rate == FrameRate::fps23_976; }
} // namespace

int64_t frameRateNumerator (FrameRate rate) noexcept
{
    return runsSlower (rate) ? 1000 * framesPerSecondCount (rate) : framesPerSecondCount (rate);
}

int64_t frameRateDenominator (FrameRate rate) noexcept { return runsSlower (rate) ? 1001 : 1; }

double framesPerSecond (FrameRate rate) noexcept
{
    return static_cast<double> (frameRateNumerator (rate)) / static_cast<double> (frameRateDenominator (rate));
}

double ltcBitsPerSecond (FrameRate rate) noexcept
{
    // One division of exact integers: 2000.0 at 25 fps, as the plug-in has always used.
    return static_cast<double> (80 * frameRateNumerator (rate)) / static_cast<double> (frameRateDenominator (rate));
}

int32_t framesPerDay (const TimecodeFormat& format) noexcept
{
    const auto nominal = 24 * 60 * 60 * framesPerSecondCount (format.rate);

    // Two numbers dropped in 54 of every 60 minutes: 24 x 54 x 2 = 2,592 a day.
    return format.usesDropFrame() ? nominal - 24 * 54 * 2 : nominal;
}

juce::String frameRateName (FrameRate rate)
{
    switch (rate)
    {
        case FrameRate::fps29_97:
            return "29.97";
        case FrameRate::fps23_976:
            return "23.976";
        case FrameRate::fps24:
        case FrameRate::fps25:
        case FrameRate::fps30:
            break;
    }

    return juce::String (framesPerSecondCount (rate));
}

juce::String describeTimecodeFormat (const TimecodeFormat& format)
{
    return frameRateName (format.rate) + " fps" + (format.usesDropFrame() ? " drop-frame" : "");
}
