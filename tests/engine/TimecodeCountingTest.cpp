// Timecode counting at every rate. Expected values are written out by hand
// from how editors number drop-frame timecode, and a whole day of each
// format is walked against libltc's own frame counting.

#include "engine/TimecodeCounting.h"
#include "support/CaseName.h"

#include <ltc.h>

#include <gtest/gtest.h>

namespace
{
    const TimecodeFormat fps24{FrameRate::fps24, false};
    // The default format has to be 25 fps without drop-frame; each fps25 expectation below rests
    // on that.
    const TimecodeFormat fps25{};
    const TimecodeFormat fps2997{FrameRate::fps29_97, false};
    const TimecodeFormat dropFrame{FrameRate::fps29_97, true};
    const TimecodeFormat fps30{FrameRate::fps30, false};
    const TimecodeFormat fps23976{FrameRate::fps23_976, false};

    // A label and its number counted from midnight, which must convert into each other in both
    // directions.
    struct CountCase
    {
        const char* name;
        TimecodeFormat format;
        Timecode time;
        int32_t frameNumber;
    };

    class FrameNumbers : public testing::TestWithParam<CountCase>
    {
    };

    TEST_P (FrameNumbers, BothWays)
    {
        const auto& c = GetParam();
        // Both directions are checked from the same row, since two conversions with matching
        // errors would still agree with each other in a round trip.
        EXPECT_EQ (frameNumberFromTimecode (c.time, c.format), c.frameNumber);
        EXPECT_EQ (timecodeFromFrameNumber (c.frameNumber, c.format), c.time);
        EXPECT_TRUE (isValidTimecode (c.time, c.format));
    }

    // Drop-frame leaves out two labels in every minute except each tenth, so ten minutes hold
    // 18,000 - 18 = 17,982 frames. Minute 11 starts at 17,982 + 1,800 = 19,782 with label
    // 00:11:00;02, and an hour is 6 x 17,982 = 107,892. Minute 0 keeps all its labels, so number
    // 1,800 is the first to jump, from 00:00:59;29 to 00:01:00;02.
    INSTANTIATE_TEST_SUITE_P (Table, FrameNumbers,
                              testing::Values (CountCase{"LastFrameAt24", fps24, {23, 59, 59, 23}, 2'073'599},
                                               CountCase{"OneSecondAt24", fps24, {0, 0, 1, 0}, 24},
                                               CountCase{"LastFrameAt23976", fps23976, {23, 59, 59, 23}, 2'073'599},
                                               CountCase{"OneSecondAt23976", fps23976, {0, 0, 1, 0}, 24},
                                               CountCase{"LastFrameAt25", fps25, {23, 59, 59, 24}, 2'159'999},
                                               CountCase{"Frame29At30", fps30, {5, 0, 0, 29}, 540'029},
                                               CountCase{"NonDropCountsLike30", fps2997, {0, 1, 0, 0}, 1'800},
                                               CountCase{"DropLastBeforeMinute1", dropFrame, {0, 0, 59, 29}, 1'799},
                                               CountCase{"DropFirstOfMinute1", dropFrame, {0, 1, 0, 2}, 1'800},
                                               CountCase{"DropLastOfMinute9", dropFrame, {0, 9, 59, 29}, 17'981},
                                               CountCase{"DropMinute10KeepsFrame0", dropFrame, {0, 10, 0, 0}, 17'982},
                                               CountCase{"DropMinute11", dropFrame, {0, 11, 0, 2}, 19'782},
                                               CountCase{"DropOneHour", dropFrame, {1, 0, 0, 0}, 107'892},
                                               CountCase{"DropLastFrameOfDay", dropFrame, {23, 59, 59, 29}, 2'589'407}),
                              CaseName{});

    // The same label can be valid at one rate and not at another, so each row names its format.
    struct ValidityCase
    {
        const char* name;
        TimecodeFormat format;
        Timecode time;
        bool valid;
    };

    class Validity : public testing::TestWithParam<ValidityCase>
    {
    };

    TEST_P (Validity, DependsOnTheRate)
    {
        const auto& c = GetParam();
        EXPECT_EQ (isValidTimecode (c.time, c.format), c.valid);
    }

    // The last frame of a second depends on the rate: 23, 24 or 29. With drop-frame, labels 0 and
    // 1 are missing only in second 0 of a minute not divisible by ten, hence the rows for second 1
    // and minute 50. NoDropAt23976 sets the drop flag at a rate that has no drop-frame, and there
    // it must not remove any label.
    INSTANTIATE_TEST_SUITE_P (Table, Validity,
                              testing::Values (ValidityCase{"Frame29At30", fps30, {5, 0, 0, 29}, true},
                                               ValidityCase{"Frame29At2997", fps2997, {5, 0, 0, 29}, true},
                                               ValidityCase{"Frame29At25", fps25, {5, 0, 0, 29}, false},
                                               ValidityCase{"Frame24At25", fps25, {5, 0, 0, 24}, true},
                                               ValidityCase{"Frame24At24", fps24, {5, 0, 0, 24}, false},
                                               ValidityCase{"Frame23At24", fps24, {5, 0, 0, 23}, true},
                                               ValidityCase{"Frame24At23976", fps23976, {5, 0, 0, 24}, false},
                                               ValidityCase{"Frame23At23976", fps23976, {5, 0, 0, 23}, true},
                                               ValidityCase{"NoDropAt23976", {FrameRate::fps23_976, true}, {0, 1, 0, 0}, true},
                                               ValidityCase{"Frame30At30", fps30, {5, 0, 0, 30}, false},
                                               ValidityCase{"DroppedFrame0", dropFrame, {0, 1, 0, 0}, false},
                                               ValidityCase{"DroppedFrame1", dropFrame, {0, 1, 0, 1}, false},
                                               ValidityCase{"KeptFrame2", dropFrame, {0, 1, 0, 2}, true},
                                               ValidityCase{"TenthMinuteKeepsFrame0", dropFrame, {0, 50, 0, 0}, true},
                                               ValidityCase{"DroppedInMinute59", dropFrame, {23, 59, 0, 1}, false},
                                               ValidityCase{"Frame0OfSecond1Kept", dropFrame, {0, 1, 1, 0}, true},
                                               ValidityCase{"NonDropKeepsMinute1", fps2997, {0, 1, 0, 0}, true},
                                               ValidityCase{"Hour24", fps30, {24, 0, 0, 0}, false},
                                               ValidityCase{"NegativeFrame", fps24, {0, 0, 0, -1}, false}),
                              CaseName{});

    // Picks the libltc standard by the labels in a second, so 23.976 goes with 24, and 29.97 and
    // 30 go together. The 25 fps case is settled first, as the last line tells only 24 from the
    // rest.
    LTC_TV_STANDARD standardOf (const TimecodeFormat& format)
    {
        if (format.rate == FrameRate::fps25)
            return LTC_TV_625_50;

        return framesPerSecondCount (format.rate) == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60;
    }

    class WholeDay : public testing::TestWithParam<TimecodeFormat>
    {
    };

    // Frame by frame through one day and over midnight: every number converts
    // to a valid time and back, and the times follow each other as libltc
    // counts them.
    TEST_P (WholeDay, CountsAsLibltcDoes)
    {
        // The parameter is the format itself, so one body serves every rate, and the length of the
        // day comes from the function that DayLengthsAndBitRates checks against plain numbers.
        const auto format = GetParam();
        const auto day = framesPerDay (format);

        LTCFrame frame;
        // The reset clears the time fields, so libltc starts at 00:00:00:00, the label of frame
        // number 0.
        ltc_frame_reset (&frame);
        // libltc skips labels only when this bit is set in the frame. It follows usesDropFrame()
        // rather than the bare flag, which has no effect at other rates.
        frame.dfbit = format.usesDropFrame() ? 1 : 0;

        // The end is included: at n = day both counters must be back at 00:00:00:00, which tests
        // the wrap at midnight.
        for (int32_t n = 0; n <= day; ++n)
        {
            const auto t = timecodeFromFrameNumber (n, format);
            SMPTETimecode reference;
            ltc_frame_to_time (&reference, &frame, 0);

            // SMPTETimecode also has date and time-zone fields, so just the four time fields are
            // copied out for the comparison.
            ASSERT_EQ (t, (Timecode{reference.hours, reference.mins, reference.secs, reference.frame}))
                << "frame number " << n;
            ASSERT_TRUE (isValidTimecode (t, format)) << n;
            // The way back gives a number within the day, so the last step, n = day, has to return
            // 0.
            ASSERT_EQ (frameNumberFromTimecode (t, format), n % day);
            // nextTimecode must agree with the count even over midnight: after the day's last
            // label it gives the label of number day, which is the first one again.
            ASSERT_EQ (nextTimecode (t, format), timecodeFromFrameNumber (n + 1, format)) << n;

            // Stepped at the end of the loop, so that the label read above always belongs to n.
            // libltc takes the whole count of labels per second, 24 for 23.976, and the flags of 0
            // leave its date handling off.
            ltc_frame_increment (&frame, framesPerSecondCount (format.rate), standardOf (format), 0);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, WholeDay, testing::Values (fps24, fps25, fps2997, dropFrame, fps30, fps23976));

    // The expected label is computed and not written out, so this pins the agreement of the
    // functions and no particular label. The sum is done in 64 bits, so adding 1 cannot overflow
    // whatever number an invalid label gives.
    TEST (TimecodeFormats, NextOfAnInvalidLabelCountsAsItsFrameNumber)
    {
        // What the renderer makes of a start that was not valid: the frame
        // number after its own, as always.
        for (const auto& [t, format] : {std::pair<Timecode, TimecodeFormat>{{0, 0, 0, 27}, fps25},
                                        {{0, 1, 0, 0}, dropFrame},
                                        {{25, 0, 0, 0}, fps30},
                                        {{0, 0, 0, -3}, fps24}})
            EXPECT_EQ (nextTimecode (t, format),
                       timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (t, format)} + 1, format));
    }

    // The day has as many frames as its valid times.
    TEST (TimecodeFormats, DayLengthsAndBitRates)
    {
        EXPECT_EQ (framesPerDay (fps24), 2'073'600);
        EXPECT_EQ (framesPerDay (fps25), 2'160'000);
        // Without drop-frame, 29.97 has as many labels in a day as 30, although its frames last
        // slightly longer.
        EXPECT_EQ (framesPerDay (fps2997), 2'592'000);
        EXPECT_EQ (framesPerDay (fps30), 2'592'000);
        // Two labels are missing in 54 minutes of each hour: 2,592,000 - 2 x 54 x 24 = 2,589,408.
        EXPECT_EQ (framesPerDay (dropFrame), 2'589'408);

        // An LTC frame is 80 bits long, so 24 frames a second make 1,920 bits.
        EXPECT_EQ (ltcBitsPerSecond (FrameRate::fps24), 1920.0);
        EXPECT_EQ (ltcBitsPerSecond (FrameRate::fps25), 2000.0); // exactly the plug-in's constant
        // Compared for exact equality: 80 x 30000 / 1001 has to come out as the very same double,
        // so a rate rounded to 29.97 beforehand would fail. The next line only ties the fraction
        // to its familiar decimal value.
        EXPECT_EQ (ltcBitsPerSecond (FrameRate::fps29_97), 2400000.0 / 1001.0);
        EXPECT_NEAR (ltcBitsPerSecond (FrameRate::fps29_97), 2397.6, 0.01);
        EXPECT_EQ (ltcBitsPerSecond (FrameRate::fps30), 2400.0);

        // 23.976 counts as 24 does, 1000/1001 as fast.
        EXPECT_EQ (framesPerDay (fps23976), 2'073'600);
        // The count of labels in a second is a whole number and differs from the true speed, which
        // the numerator and denominator below give as 24000/1001.
        EXPECT_EQ (framesPerSecondCount (FrameRate::fps23_976), 24);
        EXPECT_EQ (frameRateNumerator (FrameRate::fps23_976), 24000);
        EXPECT_EQ (frameRateDenominator (FrameRate::fps23_976), 1001);
        EXPECT_EQ (ltcBitsPerSecond (FrameRate::fps23_976), 1920000.0 / 1001.0);
        EXPECT_NEAR (framesPerSecond (FrameRate::fps23_976), 23.976, 0.0001);
        EXPECT_FALSE ((TimecodeFormat{FrameRate::fps23_976, true}).usesDropFrame());

        // Drop-frame only exists at 29.97.
        EXPECT_FALSE ((TimecodeFormat{FrameRate::fps30, true}).usesDropFrame());
        // The drop flag is ignored at 30 fps, so the day keeps its full length.
        EXPECT_EQ (framesPerDay ({FrameRate::fps30, true}), 2'592'000);
    }

    // At 25 fps the plug-in's own functions and these agree on every frame.
    TEST (TimecodeFormats, TwentyFiveIsThePlugInsCounting)
    {
        // Starts before 0 and ends past the last frame, so both versions must also wrap the same
        // way at either end of the day.
        for (int32_t n = -3; n < TimecodeRate::framesPerDay + 3; ++n)
        {
            // The call without a format is the plug-in's own 25 fps function; the overload with
            // fps25 is measured against it.
            const auto t = timecodeFromFrameNumber (n);
            ASSERT_EQ (timecodeFromFrameNumber (n, fps25), t);
            ASSERT_EQ (frameNumberFromTimecode (t, fps25), frameNumberFromTimecode (t));
            ASSERT_EQ (isValidTimecode (t, fps25), isValidTimecode (t));
        }

        // One field at a time is out of range, as the loop above only ever produces valid times.
        for (const auto& t :
             {Timecode{24, 0, 0, 0}, Timecode{0, 60, 0, 0}, Timecode{0, 0, 0, 25}, Timecode{-1, 0, 0, 0}})
            EXPECT_FALSE (isValidTimecode (t, fps25));
    }

    TEST (TimecodeFormats, DropFrameIsWrittenWithASemicolon)
    {
        // Only the last separator changes, and the same fields at plain 29.97 keep the colon.
        EXPECT_EQ (formatTimecode ({1, 2, 3, 4}, dropFrame), "01:02:03;04");
        EXPECT_EQ (formatTimecode ({1, 2, 3, 4}, fps2997), "01:02:03:04");
        EXPECT_EQ (describeTimecodeFormat (dropFrame), "29.97 fps drop-frame");
        EXPECT_EQ (describeTimecodeFormat (fps24), "24 fps");
        EXPECT_EQ (describeTimecodeFormat (fps23976), "23.976 fps");
        EXPECT_EQ (frameRateName (FrameRate::fps23_976), "23.976");
    }

    // The label asked for and the one that is sent in its place when the rate does not have it.
    struct AtRateCase
    {
        const char* name;
        TimecodeFormat format;
        Timecode label, sent;
    };

    class LabelAtRate : public testing::TestWithParam<AtRateCase>
    {
    };

    TEST_P (LabelAtRate, MovesOnlyLabelsTheRateLacks)
    {
        const auto& c = GetParam();
        const auto sent = timecodeAtRate (c.label, c.format);
        EXPECT_EQ (sent, c.sent) << formatTimecode (sent, c.format);
        EXPECT_TRUE (isValidTimecode (sent, c.format));
        // Applying the change twice must give what applying it once gives; otherwise a label would
        // drift each time it passes through.
        EXPECT_EQ (timecodeAtRate (sent, c.format), sent) << "a label the rate has stays";
    }

    // A frame past the end of the second goes to the last one the rate has, and a negative one to
    // 0; hours, minutes and seconds stay. A dropped label moves forward, from 00:01:00;00 or ;01
    // to ;02. Frame 35 at drop-frame becomes 29 and needs no second move, because only 0 and 1 are
    // missing there.
    INSTANTIATE_TEST_SUITE_P (
        Table, LabelAtRate,
        testing::Values (AtRateCase{"Frame27At25", fps25, {1, 2, 3, 27}, {1, 2, 3, 24}},
                         AtRateCase{"Frame29At24", fps24, {1, 2, 3, 29}, {1, 2, 3, 23}},
                         AtRateCase{"Frame24At23976", fps23976, {23, 59, 59, 24}, {23, 59, 59, 23}},
                         AtRateCase{"Frame24At25Stays", fps25, {1, 2, 3, 24}, {1, 2, 3, 24}},
                         AtRateCase{"Frame29At30Stays", fps30, {1, 2, 3, 29}, {1, 2, 3, 29}},
                         AtRateCase{"NegativeFrame", fps25, {1, 2, 3, -4}, {1, 2, 3, 0}},
                         AtRateCase{"DroppedFrame0", dropFrame, {0, 1, 0, 0}, {0, 1, 0, 2}},
                         AtRateCase{"DroppedFrame1", dropFrame, {0, 1, 0, 1}, {0, 1, 0, 2}},
                         AtRateCase{"DroppedInMinute59", dropFrame, {23, 59, 0, 1}, {23, 59, 0, 2}},
                         AtRateCase{"Minute10Kept", dropFrame, {0, 10, 0, 0}, {0, 10, 0, 0}},
                         AtRateCase{"Frame2Kept", dropFrame, {0, 1, 0, 2}, {0, 1, 0, 2}},
                         AtRateCase{"NoDropAt2997", fps2997, {0, 1, 0, 0}, {0, 1, 0, 0}},
                         AtRateCase{"Frame29AtDropFrame", dropFrame, {0, 1, 59, 29}, {0, 1, 59, 29}},
                         AtRateCase{"Frame35AtDropFrame", dropFrame, {0, 1, 0, 35}, {0, 1, 0, 29}}),
        CaseName{});
} // namespace
