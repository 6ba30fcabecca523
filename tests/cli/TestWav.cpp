/*
 * Builds WAV files in memory for tests and reads a file's first channel back as floats. The
 * builder encodes the samples into one buffer, then writes the header chunks into a second one and
 * appends the samples. The RIFF size is known only once everything is in place, so it is patched
 * in at a fixed offset at the end.
 */
#include "TestWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace
{
    // A vector, whose storage grows geometrically: appending to a MemoryBlock
    // reallocates on every call, which under AddressSanitizer copies the whole
    // file for each byte.
    struct Bytes
    {
        std::vector<uint8_t>& block;

        void raw (const void* data, size_t size)
        {
            const auto* first = static_cast<const uint8_t*> (data);
            block.insert (block.end(), first, first + size);
        }
        void tag (const char* fourCC) { raw (fourCC, 4); }

        // Writes the low count bytes of v, lowest first, whatever the host's byte order: le (40,
        // 2) gives 0x28 0x00. Negative samples come in as two's complement, so their low bytes are
        // already right.
        void le (uint64_t v, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto b = static_cast<uint8_t> (v >> (8 * i));
                raw (&b, 1);
            }
        }
    };

    int bytesPerSample (TestWavLayout::Samples s)
    {
        switch (s)
        {
            case TestWavLayout::Samples::int16:
                return 2;
            case TestWavLayout::Samples::int24:
                return 3;
            case TestWavLayout::Samples::int32:
            case TestWavLayout::Samples::float32:
                return 4;
        }

        return 4;
    }
} // namespace

juce::MemoryBlock makeTestWav (const std::vector<std::vector<float>>& channels, const TestWavLayout& layout)
{
    const auto numChannels = (int)channels.size();
    const auto numFrames = channels.empty() ? size_t{0} : channels[0].size();
    const auto width = bytesPerSample (layout.samples);
    const auto isFloat = layout.samples == TestWavLayout::Samples::float32;
    const auto dataSize = (uint64_t)numFrames * (uint64_t)(numChannels * width);

    std::vector<uint8_t> samples;
    samples.reserve (static_cast<size_t> (dataSize) + 1);
    Bytes s{samples};

    for (size_t i = 0; i < numFrames; ++i)
    {
        for (const auto& channel : channels)
        {
            const auto x = channel[i];

            if (isFloat)
            {
                uint32_t bits;
                std::memcpy (&bits, &x, 4);
                s.le (bits, 4);
            }
            else
            {
                const auto fullScale = std::ldexp (1.0, 8 * width - 1);
                // Full scale itself does not fit: in 24 bits 1.0 scales to 8388608 and is limited
                // to 8388607, while -1.0 fits as -8388608.
                const auto v = juce::jlimit (-fullScale, fullScale - 1.0, std::round ((double)x * fullScale));
                s.le ((uint64_t)(int64_t)v, width);
            }
        }
    }

    // RIFF chunks start on even offsets, so odd data gets a pad byte. dataSize stays without it,
    // as a chunk's size field does not count padding.
    if ((dataSize & 1) != 0)
        s.le (0, 1);

    std::vector<uint8_t> file;
    Bytes w{file};
    // Plain PCM takes 16 bytes, float adds a 2-byte extension size of 0, and extensible adds that
    // field and 22 bytes more.
    const auto fmtSize = layout.extensible ? 40 : (isFloat ? 18 : 16);
    const auto tag = isFloat ? 3 : 1;

    w.tag (layout.rf64 ? "RF64" : "RIFF");
    w.le (0xffffffffu, 4); // filled in below for RIFF
    w.tag ("WAVE");

    if (layout.rf64)
    {
        w.tag ("ds64");
        // 28 bytes: three 64-bit sizes and a 32-bit table length, here 0.
        w.le (28, 4);
        w.le (0, 8); // RIFF size, filled in below
        w.le (dataSize, 8);
        w.le (numFrames, 8);
        w.le (0, 4);
    }

    if (layout.extraChunks)
    {
        w.tag ("LIST");
        // The odd size 5 leaves out the pad byte, so a reader that does not skip it loses its
        // place before fmt.
        w.le (5, 4);
        w.raw ("INFO!", 5);
        w.le (0, 1); // pad
    }

    w.tag ("fmt ");
    w.le ((uint64_t)fmtSize, 4);
    w.le (layout.extensible ? 0xfffe : (uint64_t)tag, 2);
    w.le ((uint64_t)numChannels, 2);
    w.le ((uint64_t)layout.sampleRate, 4);
    w.le ((uint64_t)(layout.sampleRate * numChannels * width), 4);
    w.le ((uint64_t)(numChannels * width), 2);
    w.le ((uint64_t)(8 * width), 2);

    if (layout.extensible)
    {
        static const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        // The extension holds 2 bytes of valid bits, a 4-byte channel mask and a 16-byte GUID,
        // whose first two bytes are the format tag.
        w.le (22, 2);
        w.le ((uint64_t)(8 * width), 2);
        w.le (0, 4); // no channel mask
        w.le ((uint64_t)tag, 2);
        w.raw (guidTail, sizeof (guidTail));
    }
    else if (isFloat)
    {
        w.le (0, 2);
    }

    if (layout.extraChunks)
    {
        w.tag ("JUNK");
        w.le (3, 4);
        w.raw ("abc", 3);
        w.le (0, 1);
    }

    w.tag ("data");
    w.le (layout.rf64 || layout.unknownDataSize ? 0xffffffffu : dataSize, 4);
    w.raw (samples.data(), samples.size());

    // Taken after the last append, since growth could move the storage. The RIFF size leaves out
    // the 8 bytes of its own chunk header. For RF64 it goes to offset 20, after the 12-byte file
    // header and the 8-byte ds64 header; with an unknown data size the placeholder at offset 4
    // stays.
    auto* bytes = file.data();
    const auto riffSize = (uint64_t)file.size() - 8;

    if (layout.rf64)
        for (int i = 0; i < 8; ++i)
            bytes[20 + i] = (uint8_t)(riffSize >> (8 * i));
    else if (!layout.unknownDataSize)
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (uint8_t)(riffSize >> (8 * i));

    return {file.data(), file.size()};
}

std::vector<float> loadFirstChannel (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    // A file that cannot be read as WAV gives an empty vector, the same as one with no samples.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, (int)reader->lengthInSamples, 0, true, true);
    return {audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples()};
}
