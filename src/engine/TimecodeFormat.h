#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The frame rates that LTC runs at. 29.97 is exactly 30000/1001 frames a
    second, numbered like 30 (00 ... 29 in each second); 23.976 is exactly
    24000/1001, numbered like 24. New rates go at the end: saved values and
    tables count on the order.
*/
enum class FrameRate
{
    fps24,
    fps25,
    fps29_97,
    fps30,
    fps23_976
};

/** How timecode counts: its frame rate and, for 29.97, whether it uses
    drop-frame numbering. The default is the plug-in's 25 fps.
*/
struct TimecodeFormat
{
    FrameRate rate = FrameRate::fps25;
    bool dropFrame = false; // honoured at 29.97 only; every other rate counts every frame

    bool operator== (const TimecodeFormat& other) const noexcept
    {
        return rate == other.rate && usesDropFrame() == other.usesDropFrame();
    }

    bool operator!= (const TimecodeFormat& other) const noexcept { return !operator== (other); }

    /** Frame numbers 00 and 01 are left out at the start of every minute
        except minutes 00, 10, 20, 30, 40 and 50.
    */
    bool usesDropFrame() const noexcept { return dropFrame && rate == FrameRate::fps29_97; }
};

/** Frame numbers in one second: 24, 25, 30, 30 or 24. */
int32_t framesPerSecondCount (FrameRate rate) noexcept;

/** The real frame rate as a fraction, numerator over denominator: 24/1, 25/1,
    30000/1001, 30/1 or 24000/1001.
*/
int64_t frameRateNumerator (FrameRate rate) noexcept;
int64_t frameRateDenominator (FrameRate rate) noexcept;

/** The real frame rate, 30000/1001 at 29.97 and 24000/1001 at 23.976. */
double framesPerSecond (FrameRate rate) noexcept;

/** 80 bits a frame: 1,920, 2,000, 2,397.6 (2,400,000/1001), 2,400 or 1,918.08
    (1,920,000/1001) bits a second.
*/
double ltcBitsPerSecond (FrameRate rate) noexcept;

/** Frames from 00:00:00:00 to the next midnight: 2,073,600 at 24 fps and
    23.976, 2,160,000 at 25, 2,592,000 at 30 and 29.97, 2,589,408 in drop-frame.
*/
int32_t framesPerDay (const TimecodeFormat& format) noexcept;

/** "24", "25", "29.97", "30" or "23.976". */
juce::String frameRateName (FrameRate rate);

/** "25 fps", "29.97 fps drop-frame", "23.976 fps" and so on. */
juce::String describeTimecodeFormat (const TimecodeFormat& format);
