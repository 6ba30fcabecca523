#pragma once

#include "engine/LtcFrameLayout.h"
#include "engine/LtcGenerator.h"
#include "engine/Timecode.h"
#include "engine/TimecodeFormat.h"

#include <cstdint>
#include <string>

/** How each sample is stored in the file. */
enum class SampleFormat
{
    int16,
    int24,
    float32
};

/** Everything one render needs, checked by the command line before it gets here. */
struct RenderSettings
{
    static constexpr int lowestSampleRate = static_cast<int> (LtcGenerator::lowestSampleRate);
    static constexpr int highestSampleRate = 192000;

    Timecode start;
    int64_t durationFrames = 0;
    int sampleRate = 48000;
    int numChannels = 1;
    SampleFormat format = SampleFormat::int24;
    std::string outputPath; // "-" means standard output
    bool replaceExisting = false;

    /** Frame rate, drop-frame, user bits or date: 25 fps and user bits 0 by default. */
    LtcFrameFormat frameFormat;

    /** A day of frames at the chosen rate: the longest render. */
    int64_t longestDuration() const noexcept { return framesPerDay (frameFormat.timecode); }

    /** Samples per channel: the duration times the sample rate over the frame
        rate (30000/1001 at 29.97), rounded to the nearest whole sample, halves
        up. At 25 fps a half cannot occur.
    */
    int64_t numSampleFrames() const noexcept
    {
        const auto rate = frameFormat.timecode.rate;
        const auto numerator = 2 * durationFrames * sampleRate * frameRateDenominator (rate);
        const auto denominator = 2 * frameRateNumerator (rate);
        return (numerator + denominator / 2) / denominator;
    }

    bool writesToStandardOutput() const noexcept { return outputPath == "-"; }
};
