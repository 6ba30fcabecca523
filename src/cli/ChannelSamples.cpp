/*
 * Converts one channel of packed sample bytes to floats in two stages. Mono 24-bit and mono float
 * input first goes through a vector helper, which converts whole groups from the front and returns
 * how many samples it did. The scalar loop then converts what is left, or the entire input for
 * other formats. Both stages must give the same value for the same bytes, or the output would
 * change at the point where one hands over to the other.
 */
#include "ChannelSamples.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOVI_HAS_AVX2_PATH 1
#endif

namespace
{
    // Both float paths limit to this, so a change here reaches the vector and scalar code alike.
    constexpr float largestFloat = 1000.0f;

    // Hands convert the first byte of each wanted sample; stride steps over the other channels.
    template <typename Convert>
    void extract (const uint8_t* in, size_t numFrames, size_t stride, float* out, Convert convert) noexcept
    {
        for (size_t i = 0; i < numFrames; ++i)
            out[i] = convert (in + i * stride);
    }

#if TOVI_HAS_AVX2_PATH
    // Asked once at start-up. The AVX2 function may run only when this is true: on a CPU without
    // those instructions it would crash.
    const bool useAvx2 = __builtin_cpu_supports ("avx2") != 0;

    /** Eight at a time: the dwords that hold samples 4 ... 7 move into the
        upper lane, then a byte shuffle puts each sample at the top of its own.
    */
    __attribute__ ((target ("avx2"))) size_t extractMono24Avx2 (const uint8_t* in, size_t numFrames,
                                                                float* out) noexcept
    {
        // The byte shuffle cannot cross 128-bit lanes. Samples 4 to 7 are bytes 12 to 23, which
        // are dwords 3 to 5, so dword 3 is needed in both halves.
        const auto lanes = _mm256_setr_epi32 (0, 1, 2, 3, 3, 4, 5, 6);
        // An index of -1 writes a zero byte, here the lowest of each lane. The sample's sign bit
        // thus lands in bit 31 and needs no separate sign extension.
        const auto bytes = _mm256_setr_epi8 (-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                             4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
        // A sample in the top three bytes is 256 times its value, so full scale is 2^31 instead of
        // 2^23.
        const auto scale = _mm256_set1_ps (1.0f / 2147483648.0f);
        size_t i = 0;

        // Each load takes 32 bytes for 24: the last samples go the slow way.
        for (; i + 11 <= numFrames; i += 8)
        {
            const auto v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + 3 * i));
            const auto placed = _mm256_shuffle_epi8 (_mm256_permutevar8x32_epi32 (v, lanes), bytes);
            _mm256_storeu_ps (out + i, _mm256_mul_ps (_mm256_cvtepi32_ps (placed), scale));
        }

        // A multiple of 8, with at most 10 samples left over: for 20 frames the loop runs at 0 and
        // 8 and returns 16.
        return i;
    }
#endif

    /** Mono 24-bit samples, four at a time: each 3-byte sample moves into the
        top of a 32-bit lane. Returns how many it did; the rest are left.
    */
    size_t extractMono24 (const uint8_t* in, size_t numFrames, float* out) noexcept
    {
#if TOVI_HAS_AVX2_PATH
        if (useAvx2)
            return extractMono24Avx2 (in, numFrames, out);
#endif

        size_t i = 0;
#if defined(__SSE2__)
        // -256 is 0xffffff00: each mask keeps the upper three bytes of one lane and clears the low
        // byte, where a neighbouring sample's byte sits after the shift.
        const auto lane0 = _mm_setr_epi32 (-256, 0, 0, 0);
        const auto lane1 = _mm_setr_epi32 (0, -256, 0, 0);
        const auto lane2 = _mm_setr_epi32 (0, 0, -256, 0);
        const auto lane3 = _mm_setr_epi32 (0, 0, 0, -256);
        const auto scale = _mm_set1_ps (1.0f / 2147483648.0f);

        // Each load takes 16 bytes for 12: the last four samples go the slow way.
        for (; i + 8 <= numFrames; i += 4)
        {
            const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 3 * i));
            // Sample k starts at byte 3k and belongs at byte 4k + 1, hence a shift of k + 1 bytes.
            // Sample 2 moves from bytes 6-8 to 9-11.
            const auto lanes = _mm_or_si128 (_mm_or_si128 (_mm_and_si128 (_mm_slli_si128 (v, 1), lane0),
                                                           _mm_and_si128 (_mm_slli_si128 (v, 2), lane1)),
                                             _mm_or_si128 (_mm_and_si128 (_mm_slli_si128 (v, 3), lane2),
                                                           _mm_and_si128 (_mm_slli_si128 (v, 4), lane3)));
            _mm_storeu_ps (out + i, _mm_mul_ps (_mm_cvtepi32_ps (lanes), scale));
        }
#else
        // Returning 0 leaves the whole input to the scalar loop.
        juce::ignoreUnused (in, numFrames, out);
#endif
        return i;
    }

    /** Mono float samples, four at a time, NaN made 0 and the rest limited. */
    size_t extractMonoFloat (const uint8_t* in, size_t numFrames, float* out) noexcept
    {
        size_t i = 0;
#if defined(__SSE2__)
        const auto highest = _mm_set1_ps (largestFloat);
        const auto lowest = _mm_set1_ps (-largestFloat);

        for (; i + 4 <= numFrames; i += 4)
        {
            auto v = _mm_loadu_ps (reinterpret_cast<const float*> (in + 4 * i));
            // The comparison is all ones for numbers and zero for NaN, so the AND turns NaN into
            // 0. It must precede the limiting, where the minimum would turn NaN into +1000.
            v = _mm_and_ps (v, _mm_cmpord_ps (v, v));
            _mm_storeu_ps (out + i, _mm_max_ps (_mm_min_ps (v, highest), lowest));
        }
#else
        juce::ignoreUnused (in, numFrames, out);
#endif
        return i;
    }
} // namespace

void extractChannel (const uint8_t* frames, size_t numFrames, const WavStreamFormat& format, int channelIndex,
                     float* out) noexcept
{
    const auto stride = static_cast<size_t> (format.bytesPerFrame());
    // channelIndex counts from 0 and must be below the channel count. In stereo 24-bit frames,
    // channel 1 starts at byte 3.
    const auto* in = frames + static_cast<size_t> (channelIndex * format.bytesPerSample());

    // The vector helpers read samples lying back to back, which holds only for a single channel.
    if (format.numChannels == 1 && format.sampleType == WavSampleType::int24)
    {
        const auto done = extractMono24 (in, numFrames, out);
        in += 3 * done;
        // Input, output and count advance together, so the switch below resumes at the first
        // unconverted sample; a count of 0 is fine there.
        out += done;
        numFrames -= done;
    }
    else if (format.numChannels == 1 && format.sampleType == WavSampleType::float32)
    {
        const auto done = extractMonoFloat (in, numFrames, out);
        in += 4 * done;
        out += done;
        numFrames -= done;
    }

    switch (format.sampleType)
    {
        case WavSampleType::int16:
            extract (in, numFrames, stride, out,
                     [] (const uint8_t* p)
                     {
                         // The cast to int16_t restores the sign: bytes 00 80 give 0x8000, which
                         // is -32768 and so -1.0.
                         const auto v = static_cast<int16_t> (static_cast<uint16_t> (p[0] | p[1] << 8));
                         return static_cast<float> (v) * (1.0f / 32768.0f);
                     });
            break;

        case WavSampleType::int24:
            extract (in, numFrames, stride, out,
                     [] (const uint8_t* p)
                     {
                         // The top byte is widened before its shift, since 0x80 or more shifted by
                         // 24 does not fit an int. Bytes 00 00 c0 give 0xc0000000, read as -2^30,
                         // hence -0.5.
                         const auto u = static_cast<uint32_t> (p[0] << 8 | p[1] << 16) | static_cast<uint32_t> (p[2])
                                                                                             << 24;
                         return static_cast<float> (static_cast<int32_t> (u)) * (1.0f / 2147483648.0f);
                     });
            break;

        case WavSampleType::int32:
            extract (in, numFrames, stride, out,
                     [] (const uint8_t* p)
                     {
                         const auto u = static_cast<uint32_t> (p[0]) | static_cast<uint32_t> (p[1]) << 8 |
                                        static_cast<uint32_t> (p[2]) << 16 | static_cast<uint32_t> (p[3]) << 24;
                         // A float holds 24 significant bits, so low bits are rounded away:
                         // 0x7fffffff becomes exactly 1.0.
                         return static_cast<float> (static_cast<int32_t> (u)) * (1.0f / 2147483648.0f);
                     });
            break;

        case WavSampleType::float32:
            extract (in, numFrames, stride, out,
                     [] (const uint8_t* p)
                     {
                         float v;
                         // Copied because p need not be aligned for a float.
                         std::memcpy (&v, p, sizeof (v));
                         // NaN fails both comparisons below and would pass through them unchanged,
                         // so it is replaced first.
                         v = std::isnan (v) ? 0.0f : v;
                         return v < -largestFloat ? -largestFloat : (v > largestFloat ? largestFloat : v);
                     });
            break;
    }
}
