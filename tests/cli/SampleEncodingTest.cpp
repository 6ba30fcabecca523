/*
 * Checks the conversion of float samples to stored WAV samples in three steps that build on each
 * other. The single-sample mapping is first held to values worked out by hand, and the byte order
 * and channel layout to short byte arrays. The block encoder is then compared with that mapping
 * over a long random input, so a mistake in the mapping itself can only show in the hand-made
 * cases.
 */
#include "cli/SampleEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
    struct Mapping
    {
        float sample;
        int bits;
        int32_t stored;
    };

    TEST (SampleEncoding, IntegerMappingIsExactRoundedAndLimited)
    {
        // The scale is 2 to the power bits - 1, so 0.5 in 16 bits is 0.5 x 32768 = 16384, and 1.0
        // gives 32768, which is limited to 32767. NaN has no place in the range and must give 0.
        const Mapping cases[] = {
            { 0.5f, 16, 16384 }, // the LTC levels, exactly
            { -0.5f, 16, -16384 },
            { 0.5f, 24, 4194304 },
            { -0.5f, 24, -4194304 },
            { 0.0f, 24, 0 },
            { 1.0f, 16, 32767 }, // full scale is one step beyond the range
            { -1.0f, 16, -32768 },
            { 3.0f, 24, 8388607 },
            { -3.0f, 24, -8388608 },
            { 1.5f / 32768.0f, 16, 2 }, // halves round away from zero...
            { 2.5f / 32768.0f, 16, 3 }, // ...not to even
            { -2.5f / 32768.0f, 16, -3 },
            { 0.49999997f / 32768.0f, 16, 0 }, // just below a half
            { std::numeric_limits<float>::quiet_NaN(), 24, 0 },
            { std::numeric_limits<float>::infinity(), 16, 32767 },
        };

        for (const auto& c : cases)
            EXPECT_EQ (integerSampleValue (c.sample, c.bits), c.stored) << c.sample << " in " << c.bits << " bits";
    }

    TEST (SampleEncoding, InterleavesLittleEndianCopiesPerChannel)
    {
        const float in[] = { 0.5f, -0.5f };

        uint8_t stereo24[12] {};
        encodeSamples (in, 2, 2, SampleFormat::int24, stereo24);
        // 0.5 is 0x400000 in 24 bits, lowest byte first, written once for each channel before the
        // next sample; -0.5 is 0xc00000.
        const uint8_t expected24[] = { 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x00, 0x00, 0xc0, 0x00, 0x00, 0xc0 };
        EXPECT_TRUE (std::equal (std::begin (stereo24), std::end (stereo24), expected24));

        uint8_t mono16[4] {};
        encodeSamples (in, 2, 1, SampleFormat::int16, mono16);
        const uint8_t expected16[] = { 0x00, 0x40, 0x00, 0xc0 };
        EXPECT_TRUE (std::equal (std::begin (mono16), std::end (mono16), expected16));

        uint8_t monoFloat[8] {};
        encodeSamples (in, 2, 1, SampleFormat::float32, monoFloat);
        const uint8_t expectedFloat[] = { 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0xbf };
        EXPECT_TRUE (std::equal (std::begin (monoFloat), std::end (monoFloat), expectedFloat));
    }

    // The block-wise encoder stores what the one-sample mapping says, for
    // every format and layout, across block edges and partial words.
    TEST (SampleEncoding, BlocksAgreeWithTheSampleMapping)
    {
        std::mt19937 random (7);
        // Reaches past full scale on both sides so that limiting is exercised too. The fixed seed
        // repeats the same input from run to run.
        std::uniform_real_distribution<float> level (-1.25f, 1.25f);
        // An odd length: 1037 mono samples of 3 bytes are 3111 bytes, which does not fill whole
        // 4-byte words.
        std::vector<float> in (1037);

        for (auto& x : in)
            x = level (random);

        // Planted after the random fill, which would overwrite them: exact levels, a NaN, and
        // halves for 24-bit and 16-bit rounding.
        in[3] = 0.5f;
        in[4] = -0.5f;
        in[300] = std::numeric_limits<float>::quiet_NaN();
        in[301] = 1.5f / 8388608.0f;
        in[302] = -2.5f / 32768.0f;

        for (auto format : { SampleFormat::int16, SampleFormat::int24, SampleFormat::float32 })
        {
            for (int numChannels : { 1, 2 })
            {
                const auto width = bytesPerSample (format);
                // One byte more than the encoder may write; it keeps 0xee unless the encoder runs
                // over.
                std::vector<uint8_t> out (in.size() * (size_t) (numChannels * width) + 1, 0xee);
                encodeSamples (in.data(), in.size(), numChannels, format, out.data());
                ASSERT_EQ (out.back(), 0xee) << "wrote past the end";

                for (size_t i = 0; i < in.size(); ++i)
                {
                    for (int ch = 0; ch < numChannels; ++ch)
                    {
                        const auto* p = out.data() + (i * (size_t) numChannels + (size_t) ch) * (size_t) width;
                        uint32_t raw = 0;

                        for (int b = 0; b < width; ++b)
                            raw |= (uint32_t) p[b] << (8 * b);

                        if (format == SampleFormat::float32)
                        {
                            float f;
                            std::memcpy (&f, &raw, sizeof (f));
                            // Float samples are stored without limiting. NaN never equals itself,
                            // so a pair of NaNs has to be accepted separately.
                            ASSERT_TRUE (f == in[i] || (std::isnan (f) && std::isnan (in[i]))) << i;
                        }
                        else
                        {
                            // Moves the sample's top bit to bit 31 and back: for 24 bits the shift
                            // is 8, and 0xc00000 becomes 0xffc00000, which is -4194304.
                            const auto shift = 32 - 8 * width; // sign-extend
                            ASSERT_EQ ((int32_t) (raw << shift) >> shift, integerSampleValue (in[i], 8 * width))
                                << width << " bytes, " << numChannels << " channels, sample " << i;
                        }
                    }
                }
            }
        }
    }
}
