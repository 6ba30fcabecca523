/*
 * Produces a WAV file as a stream of bytes handed to a callback in order. The length is known
 * before the first byte, so the header needs no later correction and the sink need not seek. The
 * generator keeps its place from one chunk to the next, and the same two buffers serve every
 * chunk.
 */
#include "LtcWavRendering.h"

#include "SampleEncoding.h"
#include "WavHeader.h"
#include "engine/LtcGenerator.h"

#include <vector>

namespace
{
    // Samples per chunk: big enough that a write costs little next to its
    // bytes, small enough that the float buffer stays in the cache.
    constexpr int framesPerChunk = 1 << 16;
}

juce::Result renderLtcWav (const RenderSettings& settings, const WavBytesWriter& write, const RenderProgress& progress)
{
    const WavLayout layout { settings.sampleRate, settings.numChannels, settings.format };
    const auto totalFrames = settings.numSampleFrames();
    const auto header = makeWavHeader (layout, static_cast<uint64_t> (totalFrames));

    if (auto result = write (header.data(), header.size()); result.failed())
        return result;

    LtcGenerator generator;
    generator.changeFrameFormatAtNextFrame (settings.frameFormat);
    generator.prepare (settings.sampleRate);
    generator.startGenerator (settings.start);

    // One channel is rendered, but the byte buffer has room for all of them: 16-bit stereo takes 4
    // bytes a frame, 262,144 a chunk.
    juce::AudioBuffer<float> samples (1, framesPerChunk);
    const auto bytesPerFrame = static_cast<size_t> (settings.numChannels * bytesPerSample (settings.format));
    std::vector<uint8_t> bytes (bytesPerFrame * static_cast<size_t> (framesPerChunk));

    for (int64_t done = 0; done < totalFrames;)
    {
        // The minimum is taken in 64 bits, before the cast: 100,000 frames go out as 65,536 and
        // then 34,464.
        const auto n = static_cast<int> (std::min<int64_t> (framesPerChunk, totalFrames - done));

        generator.renderSamples (samples, 0, n);
        encodeSamples (samples.getReadPointer (0), static_cast<size_t> (n), settings.numChannels, settings.format,
                       bytes.data());

        if (auto result = write (bytes.data(), bytesPerFrame * static_cast<size_t> (n)); result.failed())
            return result;

        done += n;

        if (progress != nullptr)
        {
            const auto rate = settings.frameFormat.timecode.rate;
            // Samples become LTC frames, rounded down: 65,536 samples at 48 kHz and 25 fps are 34.
            progress (done * frameRateNumerator (rate) / (frameRateDenominator (rate) * settings.sampleRate));
        }
    }

    // Three mono frames of 24 bits make 9 bytes, so a tenth follows.
    if ((wavDataSize (layout, static_cast<uint64_t> (totalFrames)) & 1) != 0)
    {
        const uint8_t pad = 0;
        return write (&pad, 1);
    }

    return juce::Result::ok();
}
