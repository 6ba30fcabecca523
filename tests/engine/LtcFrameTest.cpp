/*
 * Checks buildLtcFrame() from two sides. Four times are compared with frames written out bit by
 * bit, which pins down the order of the bits. Then one frame in seven, over a whole day, is taken
 * apart again: the digits are put together from their bits and compared with the time they came
 * from, after the zero count, the flags, the user bits and the sync word have been checked.
 */
#include "engine/LtcFrame.h"
#include "support/FrameBitsText.h"

#include <gtest/gtest.h>

namespace
{
    struct FrameCase
    {
        Timecode t;
        const char* bits; // bit 0 first, in groups of eight
    };

    class BuildLtcFrame : public testing::TestWithParam<FrameCase> {};

    TEST_P (BuildLtcFrame, BitForBit)
    {
        EXPECT_EQ (bitsAsGroupsOfEight (buildLtcFrame (GetParam().t)), GetParam().bits);
    }

    INSTANTIATE_TEST_SUITE_P (Cases, BuildLtcFrame, testing::Values (
        // All time bits 0: 67 zeros, so the polarity bit 59 is set.
        FrameCase { { 0, 0, 0, 0 }, "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00010000 00111111 11111101" },
        FrameCase { { 1, 0, 0, 0 }, "00000000 00000000 00000000 00000000 00000000 00000000 10000000 00000000 00111111 11111101" },
        FrameCase { { 12, 34, 56, 17 }, "11100000 10000000 01100000 10100000 00100000 11000000 01000000 10000000 00111111 11111101" },
        FrameCase { { 23, 59, 59, 24 }, "00100000 01000000 10010000 10100000 10010000 10100000 11000000 01000000 00111111 11111101" }));

    TEST (BuildLtcFrame, EveryFrameOfTheDayHasEvenZerosZeroFlagsAndTheSyncWord)
    {
        // User bits and flags, which a frame built from a time alone leaves at 0. Bit 59 is not in
        // the list: it evens out the zeros and may be either.
        static constexpr int alwaysZero[] = { 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 27,
                                              28, 29, 30, 31, 36, 37, 38, 39, 43, 44, 45, 46, 47,
                                              52, 53, 54, 55, 58, 60, 61, 62, 63 };
        static constexpr uint8_t syncWord[] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };

        for (int32_t n = 0; n < TimecodeRate::framesPerDay; n += 7)
        {
            const auto t = timecodeFromFrameNumber (n);
            const auto bits = buildLtcFrame (t);

            int zeros = 0;
            for (auto b : bits)
            {
                ASSERT_LE (b, 1);
                zeros += b == 0 ? 1 : 0;
            }
            ASSERT_EQ (zeros % 2, 0) << formatTimecode (t);

            for (auto i : alwaysZero)
                ASSERT_EQ (bits[(size_t) i], 0) << "bit " << i << " of " << formatTimecode (t);

            for (size_t i = 0; i < 16; ++i)
                ASSERT_EQ (bits[64 + i], syncWord[i]) << formatTimecode (t);

            // Reads count bits from first on, lowest bit first. For frame 17, bits 0 to 3 are
            // 1110, which is 7, and bits 8 and 9 are 10, which is 1, so the sum below is 7 + 10 =
            // 17.
            const auto field = [&] (int first, int count)
            {
                int v = 0;
                for (int i = 0; i < count; ++i)
                    v |= bits[(size_t) (first + i)] << i;
                return v;
            };

            ASSERT_EQ (field (0, 4) + 10 * field (8, 2), t.frames);
            ASSERT_EQ (field (16, 4) + 10 * field (24, 3), t.seconds);
            ASSERT_EQ (field (32, 4) + 10 * field (40, 3), t.minutes);
            ASSERT_EQ (field (48, 4) + 10 * field (56, 2), t.hours);
        }
    }
}
