#include "WavHeader.h"

#include "SampleEncoding.h"

namespace
{
    constexpr uint64_t largestChunkSize = 0xffffffffu;

    constexpr uint16_t pcmFormatTag = 1;
    constexpr uint16_t floatFormatTag = 3;

    /** Little-endian fields appended to a byte vector. */
    struct ByteWriter
    {
        std::vector<uint8_t>& out;

        void tag (const char (&fourCC)[5])
        {
            for (int i = 0; i < 4; ++i)
                out.push_back (static_cast<uint8_t> (fourCC[i]));
        }

        void u16 (uint32_t v) { bytes (v, 2); }
        void u32 (uint64_t v) { bytes (v, 4); }
        void u64 (uint64_t v) { bytes (v, 8); }

        void bytes (uint64_t v, int count)
        {
            for (int i = 0; i < count; ++i)
                out.push_back (static_cast<uint8_t> (v >> (8 * i)));
        }
    };

    bool isFloat (const WavLayout& layout) noexcept
    {
        return layout.format == SampleFormat::float32;
    }

    // fmt chunk bodies: 16 bytes for PCM; 18 for float, whose cbSize is 0.
    uint64_t fmtBodySize (const WavLayout& layout) noexcept
    {
        return isFloat (layout) ? 18 : 16;
    }

    // The fact chunk that a non-PCM format carries: 8 bytes of header, 4 of frame count.
    uint64_t factChunkSize (const WavLayout& layout) noexcept
    {
        return isFloat (layout) ? 12 : 0;
    }

    constexpr uint64_t ds64ChunkSize = 8 + 28;

    /** Size field of a RIFF file that holds no ds64 chunk: "WAVE", fmt, fact, data and pad. */
    uint64_t plainRiffSize (const WavLayout& layout, uint64_t numFrames) noexcept
    {
        const auto data = wavDataSize (layout, numFrames);
        return 4 + (8 + fmtBodySize (layout)) + factChunkSize (layout) + 8 + data + (data & 1);
    }
}

uint64_t wavDataSize (const WavLayout& layout, uint64_t numFrames) noexcept
{
    return numFrames * static_cast<uint64_t> (layout.numChannels)
           * static_cast<uint64_t> (bytesPerSample (layout.format));
}

bool wavNeedsRf64 (const WavLayout& layout, uint64_t numFrames) noexcept
{
    return plainRiffSize (layout, numFrames) > largestChunkSize;
}

uint64_t wavFileSize (const WavLayout& layout, uint64_t numFrames)
{
    return 8 + plainRiffSize (layout, numFrames) + (wavNeedsRf64 (layout, numFrames) ? ds64ChunkSize : 0);
}

std::vector<uint8_t> makeWavHeader (const WavLayout& layout, uint64_t numFrames)
{
    const auto rf64 = wavNeedsRf64 (layout, numFrames);
    const auto dataSize = wavDataSize (layout, numFrames);
    const auto bytesPerFrame = static_cast<uint32_t> (layout.numChannels * bytesPerSample (layout.format));
    const auto sampleRate = static_cast<uint32_t> (layout.sampleRate);

    std::vector<uint8_t> header;
    header.reserve (80);
    ByteWriter w { header };

    w.tag (rf64 ? "RF64" : "RIFF");
    w.u32 (rf64 ? largestChunkSize : plainRiffSize (layout, numFrames));
    w.tag ("WAVE");

    if (rf64)
    {
        w.tag ("ds64");
        w.u32 (28);
        w.u64 (wavFileSize (layout, numFrames) - 8); // RIFF size
        w.u64 (dataSize);
        w.u64 (numFrames); // sample count, as a fact chunk would hold it
        w.u32 (0);         // no table of further chunk sizes
    }

    w.tag ("fmt ");
    w.u32 (fmtBodySize (layout));
    w.u16 (isFloat (layout) ? floatFormatTag : pcmFormatTag);
    w.u16 (static_cast<uint32_t> (layout.numChannels));
    w.u32 (sampleRate);
    w.u32 (uint64_t { sampleRate } * bytesPerFrame); // bytes per second
    w.u16 (bytesPerFrame);                           // block align
    w.u16 (static_cast<uint32_t> (8 * bytesPerSample (layout.format)));

    if (isFloat (layout))
    {
        w.u16 (0); // cbSize: no extension

        w.tag ("fact");
        w.u32 (4);
        w.u32 (rf64 ? largestChunkSize : numFrames);
    }

    w.tag ("data");
    w.u32 (rf64 ? largestChunkSize : dataSize);

    return header;
}
