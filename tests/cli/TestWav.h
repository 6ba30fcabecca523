#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** How a hand-made WAV file for the checker's tests is laid out. The header
    is written here field by field from the WAV and RF64 (EBU Tech 3306)
    layouts, apart from the product's own writer.
*/
struct TestWavLayout
{
    enum class Samples
    {
        int16,
        int24,
        int32,
        float32
    };

    int sampleRate = 48000;
    Samples samples = Samples::int24;
    bool extensible = false;      // WAVE_FORMAT_EXTENSIBLE with a PCM or float subformat GUID
    bool rf64 = false;            // RF64 with a ds64 chunk, sizes 0xFFFFFFFF
    bool unknownDataSize = false; // a streaming writer's 0xFFFFFFFF data size
    bool extraChunks = false;     // an odd-sized LIST chunk before fmt and a JUNK chunk after it
};

/** A whole file: header and interleaved samples, channels[c][i] being sample
    i of channel c (all channels the same length).
*/
juce::MemoryBlock makeTestWav (const std::vector<std::vector<float>>& channels, const TestWavLayout& layout);

/** The first channel of a WAV file as floats, read with JUCE's reader. */
std::vector<float> loadFirstChannel (const juce::File& file);
