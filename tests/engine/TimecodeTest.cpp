/*
 * Checks the counting at 25 fps, where a label and a frame number of the day stand for each other.
 * Tables written by hand fix single values, and a walk through all 2,160,000 frames then shows
 * that the two conversions undo each other. Numbers outside the day wrap into it, whereas a label
 * that is not valid is converted without wrapping. The remaining tests cover the range of each
 * field and the written form.
 */
#include "engine/Timecode.h"

#include <gtest/gtest.h>

namespace
{
    struct FrameNumberCase
    {
        // 64 bits wide and of either sign, so a count may lie many days from midnight on both
        // sides.
        int64_t frameNumber;
        Timecode expected;
    };

    class TimecodeFromFrameNumber : public testing::TestWithParam<FrameNumberCase> {};

    TEST_P (TimecodeFromFrameNumber, WrapsIntoTheDay)
    {
        const auto& c = GetParam();
        EXPECT_EQ (timecodeFromFrameNumber (c.frameNumber), c.expected) << c.frameNumber;
    }

    // 1,131,142 is 12 hours (1,080,000), 34 minutes (51,000), 5 seconds (125) and 17 frames. C++
    // remainders take the sign of the dividend, so -1 needs an extra step to land on the last
    // frame of the day.
    INSTANTIATE_TEST_SUITE_P (Cases, TimecodeFromFrameNumber, testing::Values (
        FrameNumberCase { 0, { 0, 0, 0, 0 } },
        FrameNumberCase { 90'000, { 1, 0, 0, 0 } },
        FrameNumberCase { 2'159'999, { 23, 59, 59, 24 } },
        FrameNumberCase { 2'160'000, { 0, 0, 0, 0 } },        // one day on
        FrameNumberCase { -1, { 23, 59, 59, 24 } },           // one frame before midnight
        FrameNumberCase { -2'160'001, { 23, 59, 59, 24 } },
        FrameNumberCase { 4'320'037, { 0, 0, 1, 12 } },       // two days and 37 frames
        FrameNumberCase { 1'131'142, { 12, 34, 5, 17 } }));

    TEST (TimecodeFromFrameNumber, ExtremeInputsGiveValidTimes)
    {
        // The smallest int64_t has no positive counterpart, so negating it to handle the sign
        // would overflow. Only validity is checked here, not the label itself.
        for (auto n : { std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                        int64_t { std::numeric_limits<int32_t>::min() } })
            EXPECT_TRUE (isValidTimecode (timecodeFromFrameNumber (n))) << n;
    }

    TEST (FrameNumberFromTimecode, KnownValues)
    {
        EXPECT_EQ (frameNumberFromTimecode ({ 23, 59, 59, 24 }), 2'159'999);
        EXPECT_EQ (frameNumberFromTimecode ({ 1, 0, 0, 0 }), 90'000);
        EXPECT_EQ (frameNumberFromTimecode ({ 0, 1, 0, 0 }), 1'500);
        EXPECT_EQ (frameNumberFromTimecode ({ 0, 0, 1, 0 }), 25);
        EXPECT_EQ (frameNumberFromTimecode ({ 5, 0, 0, 0 }), 450'000);
    }

    TEST (FrameNumberFromTimecode, RoundTripsEveryFrameOfTheDay)
    {
        // ASSERT ends the walk at the first wrong frame instead of printing up to two million
        // failures.
        for (int32_t n = 0; n < TimecodeRate::framesPerDay; ++n)
        {
            const auto t = timecodeFromFrameNumber (n);
            ASSERT_TRUE (isValidTimecode (t)) << n;
            ASSERT_EQ (frameNumberFromTimecode (t), n);
        }
    }

    // The largest hours value times 90,000 frames is far beyond 32 bits, and signed overflow is
    // undefined behaviour. The first result is thrown away because no particular value is
    // promised; the call only has to get through.
    TEST (FrameNumberFromTimecode, NonsenseFieldsDoNotOverflow)
    {
        // Only valid Timecodes are ever converted; an invalid one must still be harmless.
        const Timecode huge { std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0, 0 };
        (void) frameNumberFromTimecode (huge);
        // A negative frame gives a negative number and is not wrapped to the end of the day.
        EXPECT_EQ (frameNumberFromTimecode ({ 0, 0, 0, -1 }), -1);
    }

    struct ValidityCase
    {
        Timecode t;
        bool valid;
    };

    class IsValidTimecode : public testing::TestWithParam<ValidityCase> {};

    TEST_P (IsValidTimecode, ChecksEveryField)
    {
        const auto& c = GetParam();
        EXPECT_EQ (isValidTimecode (c.t), c.valid)
            << c.t.hours << ":" << c.t.minutes << ":" << c.t.seconds << ":" << c.t.frames;
    }

    // After the first and last label of the day, each row puts one field just past its upper limit
    // or just below zero and leaves the others at 0, so a failure points to a single check.
    INSTANTIATE_TEST_SUITE_P (Cases, IsValidTimecode, testing::Values (
        ValidityCase { { 0, 0, 0, 0 }, true },
        ValidityCase { { 23, 59, 59, 24 }, true },
        ValidityCase { { 24, 0, 0, 0 }, false },
        ValidityCase { { 0, 60, 0, 0 }, false },
        ValidityCase { { 0, 0, 60, 0 }, false },
        ValidityCase { { 0, 0, 0, 25 }, false },
        ValidityCase { { -1, 0, 0, 0 }, false },
        ValidityCase { { 0, -1, 0, 0 }, false },
        ValidityCase { { 0, 0, -1, 0 }, false },
        ValidityCase { { 0, 0, 0, -1 }, false }));

    TEST (FormatTimecode, TwoDigitsPerFieldJoinedByColons)
    {
        EXPECT_EQ (formatTimecode ({ 1, 2, 3, 4 }), "01:02:03:04");
        EXPECT_EQ (formatTimecode ({ 23, 59, 59, 24 }), "23:59:59:24");
        EXPECT_EQ (formatTimecode ({ 0, 0, 0, 0 }), "00:00:00:00");
        // Two digits are the least and not the limit: hour 123 is written in full, and the text is
        // made without checking that the time is valid.
        EXPECT_EQ (formatTimecode ({ 123, 0, 0, 0 }), "123:00:00:00");
    }
}
