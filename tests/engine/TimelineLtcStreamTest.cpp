// The timeline's LTC stream on its own: any stretch of it, rendered where
// it lies without what comes before, is the reference stream of
// TimelineReference.h sample for sample; frames, labels and dates of the
// timeline against values worked out by hand; and libltc reading a whole
// day of it.

#include "engine/TimelineLtcStream.h"
#include "engine/TimecodeCounting.h"

#include "TimelineDecoding.h"
#include "support/TimelineReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace
{
    using namespace TimelineReference;

    // Stretches anywhere on the timeline, at every frame rate and sample
    // rate, rendered in pieces at odd offsets into buffers of one and three
    // channels, as the stream and as a still frame. 400 kHz has frames too
    // long to be written out whole.
    TEST (TimelineLtcStream, AnyStretchIsTheReferenceStreamWhereverItLies)
    {
        for (const int64_t sampleRate : { 44100, 48000, 96000, 400000 })
            for (const auto& rate : rates)
            {
                const Timecode origin { 23, 59, 50, 0 };
                TimelineLtcStream stream;
                stream.setSampleRate (sampleRate);
                stream.setFrameFormat (formatOf (rate));
                stream.setOrigin (origin);
                stream.setLevel (0.25f);
                ReferenceStream ref { sampleRate, rate, numberOfLabel (origin, rate), 0.25f };

                const int64_t day = 86400 * sampleRate;
                const int64_t starts[] = { -500, -2 * 3600 * sampleRate - 17, day - 1000, 12'345'678,
                                           int64_t { 1 } << 40, -(int64_t { 1 } << 41) + 3 };
                const int pieces[] = { 1, 333, 1000, 2, 1500, 1164 }; // 4,000 samples

                for (const auto start : starts)
                    for (const bool still : { false, true })
                    {
                        const auto carried = ref.frameOf (start) + 1234;
                        juce::AudioBuffer<float> mono (1, 4100), three (3, 4100);
                        int64_t at = start;
                        int offset = 7;

                        for (const auto n : pieces)
                        {
                            for (auto* b : { &mono, &three })
                                still ? stream.renderStill (*b, offset, n, at, carried) : stream.render (*b, offset, n, at);
                            at += n;
                            offset += n;
                        }

                        for (int i = 0; i < 4000; ++i)
                        {
                            const auto expected = still ? ref.at (start + i, carried) : ref.at (start + i);
                            ASSERT_EQ (mono.getSample (0, 7 + i), expected)
                                << rate.name << " at " << sampleRate << ", sample " << start + i << (still ? " still" : "");

                            for (int ch = 0; ch < 3; ++ch)
                                ASSERT_EQ (three.getSample (ch, 7 + i), expected) << ch;
                        }
                    }
            }
    }

    TEST (TimelineLtcStream, FramesBeginWhereExactArithmeticPutsThem)
    {
        struct Case
        {
            const char* rate;
            int64_t sampleRate;
            int64_t k;
            int64_t start; // ceil (k x sampleRate / fps), by hand
        };

        const Case cases[] = {
            { "25", 48000, 1, 1920 },       { "25", 48000, -1, -1920 },
            { "2997", 48000, 1, 1602 },     // 1,601.6
            { "2997", 48000, 5, 8008 },     { "2997", 48000, -1, -1601 },
            { "23976", 44100, 1, 1840 },    // 1,839.3375
            { "23976", 44100, 3, 5519 },    // 5,518.0125
            { "2997DF", 44100, 1, 1472 },   // 1,471.47
            { "30", 96000, 7, 22400 },
        };

        for (const auto& c : cases)
        {
            TimelineLtcStream stream;
            stream.setSampleRate (c.sampleRate);
            stream.setFrameFormat (formatOf (rateNamed (c.rate)));
            EXPECT_EQ (stream.frameStart (c.k), c.start) << c.rate << " frame " << c.k;
            EXPECT_EQ (stream.frameIndexAt (c.start), c.k) << c.rate;
            EXPECT_EQ (stream.frameIndexAt (c.start - 1), c.k - 1) << c.rate;
        }
    }

    TEST (TimelineLtcStream, FramesCarryTheOriginMovedOnByTheirNumber)
    {
        struct Case
        {
            const char* rate;
            Timecode origin;
            int64_t k;
            Timecode label;
        };

        const Case cases[] = {
            { "2997DF", { 0, 0, 0, 0 }, -1, { 23, 59, 59, 29 } },
            { "2997DF", { 0, 0, 0, 0 }, 1800, { 0, 1, 0, 2 } },
            { "2997DF", { 0, 0, 0, 0 }, 17982, { 0, 10, 0, 0 } },
            { "2997DF", { 0, 1, 0, 0 }, 0, { 0, 1, 0, 2 } },   // a label drop-frame lacks
            { "25", { 23, 59, 59, 24 }, 1, { 0, 0, 0, 0 } },
            { "25", { 10, 0, 0, 27 }, 0, { 10, 0, 0, 24 } },   // past the rate's last frame
            { "25", { 25, 0, 0, 0 }, 0, { 0, 0, 0, 0 } },      // no time at all
            { "24", { 0, 0, 0, 0 }, -24 * 3600 * 24 * 3 - 1, { 23, 59, 59, 23 } },
            { "30", { 1, 2, 3, 4 }, 30 * 60, { 1, 3, 3, 4 } },
        };

        for (const auto& c : cases)
        {
            TimelineLtcStream stream;
            stream.setFrameFormat (formatOf (rateNamed (c.rate)));
            stream.setOrigin (c.origin);
            EXPECT_EQ (stream.labelOfFrame (c.k), c.label)
                << c.rate << " " << text (c.origin) << " + " << c.k << ": " << text (stream.labelOfFrame (c.k));
        }
    }

    // A date in the user bits is the origin's; every frame carries the date
    // of its own day, before the origin too.
    TEST (TimelineLtcStream, EachFrameCarriesTheDateOfItsDay)
    {
        const auto& rate = rateNamed ("25");
        const Timecode origin { 23, 59, 59, 0 };
        TimelineLtcStream stream;
        stream.setFrameFormat (formatOf (rate, 0x00301231, true)); // 2030-12-31
        stream.setOrigin (origin);

        ReferenceStream ref { 48000, rate, numberOfLabel (origin, rate) };
        ref.userBitsOf = [] (int64_t k) -> uint32_t
        {
            const int64_t firstOfNextDay = 25, day = 2'160'000; // the origin is 25 frames before midnight
            return k < firstOfNextDay - day ? 0x00301230u : k < firstOfNextDay ? 0x00301231u : 0x00310101u;
        };

        for (const int64_t start : { int64_t { 0 }, int64_t { 24 } * 1920 - 300, -(int64_t { 2'160'000 } - 24) * 1920 })
        {
            juce::AudioBuffer<float> buffer (1, 3000);
            stream.render (buffer, 0, 3000, start);

            for (int i = 0; i < 3000; ++i)
                ASSERT_EQ (buffer.getSample (0, i), ref.at (start + i)) << start + i;
        }
    }

    TEST (TimelineLtcStream, LibltcReadsSixMinutesAtEveryRateAt44k1)
    {
        for (const auto& rate : rates)
        {
            SCOPED_TRACE (rate.name);
            decodeTimeline (rate, 44100, 0.1);
        }
    }
} // namespace
