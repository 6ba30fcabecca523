#pragma once

#include "TimecodeContinuity.h"
#include "WavReader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/** Everything a check of one file found. */
struct FileCheckResult
{
    WavStreamFormat format;
    int channel = 1;        // counted from 1
    int64_t numSamples = 0; // samples read from the channel
    float peak = 0.0f;      // the largest magnitude, full scale 1.0
    ContinuityReport continuity;

    /** What the file holds beyond the data size its header gives. */
    enum class DataSize
    {
        asInHeader,
        wrapped,        // the header's size is the true size modulo 2^32: everything was read
        moreDataFollows // bytes that are no chunk of a WAV file follow; they were not read
    };

    DataSize dataSize = DataSize::asInHeader;
    uint64_t headerDataSize = 0; // as the header gives it, when it is not asInHeader
    uint64_t uncheckedBytes = 0; // moreDataFollows: bytes after the samples

    /** The verdict: the timecode runs on without a break through the whole file. */
    bool isContinuous() const noexcept { return continuity.isContinuous() && dataSize != DataSize::moreDataFollows; }

    /** The peak in dBFS; -infinity for silence. */
    double peakDecibels() const noexcept;
};

using CheckProgress = std::function<void (uint64_t bytesRead)>;

/** Reads a WAV or RF64 file through reader, whose header is already read,
    and checks the LTC in one of its channels (counted from 1, which must
    exist). Fails only when the file cannot be read to its end.
*/
juce::Result checkLtcWav (WavReader& reader, int channel, FileCheckResult& result,
                          const CheckProgress& progress = nullptr);
