#include "SampleEncoding.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace
{
    /** The mapping of integerSampleValue, written so that the compiler can
        vectorise it. Every step is exact in single precision for up to 24
        bits: scaling by a power of two, clamping to bounds that floats hold
        exactly, truncating a value below 2^23, and taking the fraction.
    */
    inline int32_t toInteger (float sample, float fullScale) noexcept
    {
        auto v = sample * fullScale;
        v = std::isnan (v) ? 0.0f : v;
        v = v < -fullScale ? -fullScale : v;
        v = v > fullScale - 1.0f ? fullScale - 1.0f : v;

        const auto whole = static_cast<int32_t> (v);
        const auto fraction = v - static_cast<float> (whole);

        return whole + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
    }

    constexpr size_t blockSize = 256;

    /** One block of integers, each sample repeated once per channel. */
    size_t toIntegers (const float* in, size_t numFrames, int numChannels, int bits, int32_t* out) noexcept
    {
        const auto fullScale = static_cast<float> (1 << (bits - 1));

        for (size_t i = 0; i < numFrames; ++i)
            out[i] = toInteger (in[i], fullScale);

        if (numChannels == 2)
        {
            for (size_t i = numFrames; i-- > 0;)
                out[2 * i] = out[2 * i + 1] = out[i];

            return 2 * numFrames;
        }

        return numFrames;
    }

    void write32 (uint8_t* out, uint32_t v) noexcept
    {
        v = juce::ByteOrder::swapIfBigEndian (v);
        std::memcpy (out, &v, sizeof (v));
    }

    uint8_t* pack16 (const int32_t* in, size_t n, uint8_t* out) noexcept
    {
        for (size_t i = 0; i < n; ++i, out += 2)
        {
            const auto v = juce::ByteOrder::swapIfBigEndian (static_cast<uint16_t> (in[i]));
            std::memcpy (out, &v, sizeof (v));
        }

        return out;
    }

    uint8_t* pack24 (const int32_t* in, size_t n, uint8_t* out) noexcept
    {
        size_t i = 0;

        // Four samples fill three whole 32-bit words.
        for (; i + 4 <= n; i += 4, out += 12)
        {
            const auto a = static_cast<uint32_t> (in[i]);
            const auto b = static_cast<uint32_t> (in[i + 1]);
            const auto c = static_cast<uint32_t> (in[i + 2]);
            const auto d = static_cast<uint32_t> (in[i + 3]);

            write32 (out, (a & 0xffffff) | (b << 24));
            write32 (out + 4, ((b >> 8) & 0xffff) | (c << 16));
            write32 (out + 8, ((c >> 16) & 0xff) | (d << 8));
        }

        for (; i < n; ++i, out += 3)
        {
            const auto v = static_cast<uint32_t> (in[i]);
            out[0] = static_cast<uint8_t> (v);
            out[1] = static_cast<uint8_t> (v >> 8);
            out[2] = static_cast<uint8_t> (v >> 16);
        }

        return out;
    }

    void encodeFloat (const float* in, size_t numFrames, int numChannels, uint8_t* out) noexcept
    {
        for (size_t i = 0; i < numFrames; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, in + i, sizeof (bits));

            for (int ch = 0; ch < numChannels; ++ch, out += 4)
                write32 (out, bits);
        }
    }
}

int bytesPerSample (SampleFormat format) noexcept
{
    switch (format)
    {
        case SampleFormat::int16:
            return 2;
        case SampleFormat::int24:
            return 3;
        case SampleFormat::float32:
            return 4;
    }

    return 4;
}

int32_t integerSampleValue (float sample, int bits) noexcept
{
    jassert (bits >= 2 && bits <= 24);
    return toInteger (sample, static_cast<float> (1 << (bits - 1)));
}

void encodeSamples (const float* mono, size_t numFrames, int numChannels, SampleFormat format, uint8_t* dest) noexcept
{
    if (format == SampleFormat::float32)
    {
        encodeFloat (mono, numFrames, numChannels, dest);
        return;
    }

    // Through a small block of integers: the conversion vectorises on its own
    // and the packing into 2 or 3 bytes works on whole words.
    int32_t integers[2 * blockSize];
    const auto bits = 8 * bytesPerSample (format);

    for (size_t done = 0; done < numFrames; done += blockSize)
    {
        const auto n = std::min (blockSize, numFrames - done);
        const auto count = toIntegers (mono + done, n, numChannels, bits, integers);
        dest = bits == 16 ? pack16 (integers, count, dest) : pack24 (integers, count, dest);
    }
}
