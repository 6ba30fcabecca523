// Feeds arbitrary bytes to tovi-ltc check's reading of a file: the WAV and
// RF64 header, the samples of every format, the LTC decoding and the
// reports. The bytes come in pieces of uneven size, as from a pipe. Nothing
// a file holds may crash it, read out of bounds or make a report that is not
// JSON.

#include "cli/ChannelSamples.h"
#include "cli/CheckReport.h"
#include "cli/LtcFileCheck.h"
#include "cli/LtcSignalReader.h"
#include "cli/TimecodeContinuity.h"
#include "cli/WavReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
    void check (bool condition, const char* what)
    {
        if (!condition)
        {
            fprintf (stderr, "WAV check broke: %s\n", what);
            std::abort();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    size_t offset = 0, piece = 0;

    WavReader reader (
        [&] (void* dest, size_t numBytes, juce::String&) -> int64_t
        {
            // 1, 2, 3 ... 13 bytes at a time, then over again.
            piece = piece % 13 + 1;
            const auto n = std::min ({numBytes, size - offset, piece});
            std::memcpy (dest, data + offset, n);
            offset += n;
            return static_cast<int64_t> (n);
        });

    if (reader.readHeader().failed())
        return 0;

    const auto& format = reader.getFormat();
    check (format.numChannels >= 1 && format.sampleRate >= 1, "a header without channels or rate passed");
    check (reader.getPosition() <= size, "read beyond the input");

    const auto bytesPerFrame = static_cast<size_t> (format.bytesPerFrame());
    const size_t framesPerRead = 37;
    std::vector<uint8_t> bytes (framesPerRead * bytesPerFrame);
    std::vector<float> samples (framesPerRead);

    // The last channel, to reach the far end of every frame.
    const auto channel = format.numChannels - 1;
    LtcSignalReader signal (format.sampleRate);
    TimecodeContinuity continuity (format.sampleRate);

    for (;;)
    {
        size_t framesRead = 0;

        if (reader.readFrames (bytes.data(), framesPerRead, framesRead).failed() || framesRead == 0)
            break;

        check (framesRead <= framesPerRead, "more frames than asked for");
        extractChannel (bytes.data(), framesRead, format, channel, samples.data());

        for (size_t i = 0; i < framesRead; ++i)
            check (std::isfinite (samples[i]) && std::abs (samples[i]) <= 1000.0f, "a sample out of range");

        signal.process (samples.data(), framesRead);

        for (const auto& frame : signal.takeFrames())
        {
            check (std::isfinite (frame.start) && frame.end >= frame.start, "a frame ends before it starts");
            continuity.add (frame);
        }
    }

    signal.finish();

    for (const auto& frame : signal.takeFrames())
        continuity.add (frame);

    FileCheckResult result;
    result.format = format;
    result.channel = channel + 1;
    result.numSamples = signal.getSamplesRead();
    result.peak = signal.getPeak();
    result.continuity = continuity.finish();

    const auto json = formatCheckReportJson (result, "fuzz.wav");
    check (juce::JSON::parse (json).isObject(), "the JSON report does not parse");
    check (formatCheckReport (result, "fuzz.wav").isNotEmpty(), "no report");
    return 0;
}
