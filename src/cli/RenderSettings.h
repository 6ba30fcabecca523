#pragma once

#include "engine/LtcGenerator.h"
#include "engine/Timecode.h"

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
    static constexpr int64_t longestDuration = TimecodeRate::framesPerDay;

    Timecode start;
    int64_t durationFrames = 0;
    int sampleRate = 48000;
    int numChannels = 1;
    SampleFormat format = SampleFormat::int24;
    std::string outputPath; // "-" means standard output
    bool replaceExisting = false;

    /** Samples per channel: the duration times rate / 25, rounded to the
        nearest whole sample. A 25th of an integer rate is never exactly half
        way, so no tie rule is needed.
    */
    int64_t numSampleFrames() const noexcept
    {
        return (durationFrames * sampleRate + TimecodeRate::framesPerSecond / 2) / TimecodeRate::framesPerSecond;
    }

    bool writesToStandardOutput() const noexcept { return outputPath == "-"; }
};
