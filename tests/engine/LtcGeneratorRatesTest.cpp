// The renderer at every frame rate, at any level, and through changes of
// rate while it runs, proven by libltc's decoder: the labels follow each
// other as libltc's own frame counting has them, drop-frame leaves out
// exactly its numbers, and frames start where an ideal clock at 80 x the
// frame rate puts them, worked out in exact integers.

#include "engine/LtcGenerator.h"
#include "engine/SmpteDate.h"
#include "engine/TimecodeCounting.h"

#include "support/CaseName.h"
#include "support/LtcDecoding.h"

#include <ltc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
    const TimecodeFormat at23976{FrameRate::fps23_976, false};
    const TimecodeFormat at24{FrameRate::fps24, false};
    // The default-made format has to stay 25 fps without drop-frame: the cases named At25 and the
    // changes from and to 25 rest on it.
    const TimecodeFormat at25{};
    const TimecodeFormat at2997{FrameRate::fps29_97, false};
    const TimecodeFormat atDropFrame{FrameRate::fps29_97, true};
    const TimecodeFormat at30{FrameRate::fps30, false};

    // With date set, the user bits are a date that the generator moves on at midnight; without it
    // they are plain bits that stay as given.
    LtcFrameFormat frameFormat (const TimecodeFormat& timecode, uint32_t userBits = 0, bool date = false)
    {
        LtcFrameFormat f;
        f.timecode = timecode;
        f.userBits = userBits;
        f.userBitsHoldDate = date;
        return f;
    }

    // Lays the decoded bits over libltc's own frame struct, so that the drop-frame flag, the user
    // bits and the date are read by libltc and not by the engine. The bits must already be packed
    // the way LTCFrame has them, and be no more bytes than it holds.
    LTCFrame frameOf (const DecodedFrame& decoded)
    {
        LTCFrame frame;
        std::memset (&frame, 0, sizeof (frame));
        std::memcpy (&frame, decoded.bits.data(), decoded.bits.size());
        return frame;
    }

    std::string text (const Timecode& t) { return formatTimecode (t).toStdString(); }

    /** The ideal frame length in samples, from the rate written out by hand. */
    double samplesPerFrame (const TimecodeFormat& format, double sampleRate)
    {
        // At 48 kHz this gives 2002 samples at 23.976 fps, 2000 at 24, 1920 at 25, 1601.6 at 29.97
        // and 1600 at 30. The result stays a fraction; callers multiply it by a frame count and
        // allow a tolerance, so nothing is rounded per frame.
        switch (format.rate)
        {
            case FrameRate::fps23_976:
                return sampleRate * 1001.0 / 24000.0;
            case FrameRate::fps24:
                return sampleRate / 24.0;
            case FrameRate::fps25:
                return sampleRate / 25.0;
            case FrameRate::fps29_97:
                return sampleRate * 1001.0 / 30000.0;
            case FrameRate::fps30:
                return sampleRate / 30.0;
        }

        return 0.0;
    }

    /** Renders stereo blocks of blockSize through renderSamples() and hands
        each block's left channel on, with the samples rendered before it.
    */
    void renderBlocks (LtcGenerator& g, int64_t numSamples, int blockSize,
                       const std::function<void (const float*, int, int64_t)>& take)
    {
        // One buffer serves all blocks and is written from index 0 each time, so take must use or
        // copy its samples before it returns. It is called after the block is rendered, so a
        // callback that looks at the generator sees the state at the end of that block.
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int64_t done = 0; done < numSamples;)
        {
            // The last block is cut to what is left: 144000 samples in blocks of 512 are 281 full
            // blocks and one of 128. blockSize must be above 0, or done would never move.
            const auto n = (int) std::min<int64_t> (blockSize, numSamples - done);
            g.renderSamples (buffer, 0, n);
            take (buffer.getReadPointer (0), n, done);
            done += n;
        }
    }

    /** libltc's frame counting from `first` on: the labels it says follow. */
    std::vector<Timecode> libltcLabels (const Timecode& first, const TimecodeFormat& format, size_t count)
    {
        // The first label is taken over as it is, so it must exist in the format; libltc's
        // counting only decides what comes after it.
        LTCFrame frame;
        ltc_frame_reset (&frame);
        SMPTETimecode stime {};
        std::strcpy (stime.timezone, "+0000");
        // A date to fill the struct. The calls below pass flags without LTC_USE_DATE, so it does
        // not get into the frame or the labels.
        stime.years = 24;
        stime.months = 1;
        stime.days = 1;
        stime.hours = (unsigned char) first.hours;
        stime.mins = (unsigned char) first.minutes;
        stime.secs = (unsigned char) first.seconds;
        stime.frame = (unsigned char) first.frames;
        // The TV standard tells libltc which bit holds the parity, and 25 fps is the one rate here
        // that goes with 625/50. The labels do not depend on it.
        ltc_time_to_frame (&frame, &stime, framesPerSecondCount (format.rate) == 25 ? LTC_TV_625_50 : LTC_TV_525_60,
                           0);
        // libltc skips the dropped labels only in a frame with this flag set. With it, 00:00:59:29
        // is followed by 00:01:00:02; without it, by 00:01:00:00.
        frame.dfbit = format.usesDropFrame() ? 1 : 0;

        std::vector<Timecode> labels;

        for (size_t i = 0; i < count; ++i)
        {
            // Read first, then count on, so that the list begins with the given label itself. A
            // count of 0 gives an empty list.
            ltc_frame_to_time (&stime, &frame, 0);
            labels.push_back ({stime.hours, stime.mins, stime.secs, stime.frame});
            // Takes the whole number of labels in a second, 30 for 29.97 fps and 24 for 23.976,
            // since it is the labels that wrap there and not the clock.
            ltc_frame_increment (&frame, framesPerSecondCount (format.rate),
                                 format.rate == FrameRate::fps25 ? LTC_TV_625_50 : LTC_TV_525_60, 0);
        }

        return labels;
    }

    struct FormatCase
    {
        // CaseName is handed to gtest as its name generator, and gtest takes only letters, digits
        // and underscores in such names and wants them unique within a suite.
        const char* name;
        TimecodeFormat format;
        double sampleRate;
    };

    class EveryRate : public testing::TestWithParam<FormatCase>
    {
    };

    // Across the first minute that drop-frame shortens and the tenth that it
    // leaves whole, every frame is the next libltc counts, with the
    // drop-frame flag where the numbering says so, and on the ideal clock.
    TEST_P (EveryRate, LibltcReadsEveryFrameOnTheClock)
    {
        const auto& c = GetParam();

        // Three seconds are rendered from each start, which is enough to pass the minute: two
        // seconds before minute 1, one second before minute 10.
        for (const auto start : {Timecode{0, 0, 58, 0}, Timecode{0, 9, 59, 0}})
        {
            SCOPED_TRACE ("from " + text (start));
            LtcGenerator g;
            // Set while the generator is stopped, the format counts at once, so the start label
            // below is already one of this format.
            g.changeFrameFormatAtNextFrame (frameFormat (c.format));
            g.prepare (c.sampleRate);
            g.startGenerator (start);

            LtcDecoding decoding (c.sampleRate, framesPerSecond (c.format.rate));
            renderBlocks (g, (int64_t) (3 * c.sampleRate), 512,
                          [&] (const float* samples, int n, int64_t) { decoding.write (samples, (size_t) n); });
            const auto frames = decoding.takeFrames();
            const auto fps = framesPerSecondCount (c.format.rate);
            // Three seconds at 29.97 fps hold 89.9 frames, so 90 whole ones cannot be had; the
            // bound there is 84. The slack is for the end of the run only: frame 0 must still
            // carry the start label, and a frame missing in between would shift all labels after
            // it.
            ASSERT_GE ((int) frames.size(), 3 * fps - 6);

            const auto expected = libltcLabels (start, c.format, frames.size());
            const auto length = samplesPerFrame (c.format, c.sampleRate);

            for (size_t k = 0; k < frames.size(); ++k)
            {
                const auto& f = frames[k];
                const auto ltc = frameOf (f);
                ASSERT_EQ (f.time, expected[k]) << "frame " << k << " reads " << text (f.time);
                ASSERT_EQ (ltc.dfbit != 0, c.format.usesDropFrame()) << text (f.time);
                ASSERT_TRUE (f.parityOk) << text (f.time);
                // The ideal start is worked out from k each time and not added up, so the 2
                // samples hold for the last frame as for the first and a slow drift cannot hide in
                // them.
                ASSERT_NEAR ((double) f.startSample, (double) k * length, 2.0) << text (f.time);
            }

            // Written out: what drop-frame leaves out, and only there.
            std::vector<Timecode> labels;
            for (const auto& f : frames)
                labels.push_back (f.time);

            const auto has = [&labels] (const Timecode& t) { return std::find (labels.begin(), labels.end(), t) != labels.end(); };

            if (start.minutes == 0)
            {
                // Read as: the label is there exactly when the format does not drop frames. Both
                // dropped labels are asked for, and the line after them asks for the first one
                // that is kept.
                EXPECT_EQ (has ({0, 1, 0, 0}), ! c.format.usesDropFrame());
                EXPECT_EQ (has ({0, 1, 0, 1}), ! c.format.usesDropFrame());
                EXPECT_TRUE (has ({0, 1, 0, 2}));
                // The last label of second 59, which is 29 at 29.97 and 30 fps and 23 at 24. It
                // shows that the minute before the gap was sent to its end.
                EXPECT_TRUE (has ({0, 0, 59, fps - 1}));
            }
            else
            {
                // Minutes divisible by ten keep labels 0 and 1, so these must be there in
                // drop-frame as well.
                EXPECT_TRUE (has ({0, 10, 0, 0}));
                EXPECT_TRUE (has ({0, 10, 0, 1}));
            }
        }
    }

    // The 44.1 kHz cases bring in frame lengths that are further from whole samples: 1839.3375 at
    // 23.976 fps and 1471.47 at 29.97, against 2002 and 1601.6 at 48 kHz.
    INSTANTIATE_TEST_SUITE_P (
        Formats, EveryRate,
        testing::Values (FormatCase{"At23976", at23976, 48000.0}, FormatCase{"At24", at24, 48000.0},
                         FormatCase{"At25", at25, 48000.0}, FormatCase{"At2997", at2997, 48000.0},
                         FormatCase{"At2997DropFrame", atDropFrame, 48000.0}, FormatCase{"At30", at30, 48000.0},
                         FormatCase{"At23976At44k1", at23976, 44100.0},
                         FormatCase{"At2997DropFrameAt44k1", atDropFrame, 44100.0},
                         FormatCase{"At30At44k1", at30, 44100.0}),
        CaseName{});

    class OnTheIdealClock : public testing::TestWithParam<FormatCase>
    {
    };

    // Ten minutes decoded by libltc: at 1000/1001 of the nominal speed the
    // frames drift a frame in 33 seconds from a clock at 24 or 30, so a rate
    // a little off shows at once.
    TEST_P (OnTheIdealClock, TenMinutesDecoded)
    {
        const auto& c = GetParam();
        LtcGenerator g;
        g.changeFrameFormatAtNextFrame (frameFormat (c.format));
        g.prepare (c.sampleRate);
        g.startGenerator ({1, 0, 0, 0});

        const auto length = samplesPerFrame (c.format, c.sampleRate);
        LtcDecoding decoding (c.sampleRate, framesPerSecond (c.format.rate));
        int64_t framesSeen = 0;
        double worst = 0.0;
        // Labels are worked out as this number plus the frames seen so far, so one frame lost or
        // read twice makes the comparison below fail from there on.
        const auto first = frameNumberFromTimecode ({1, 0, 0, 0}, c.format);

        renderBlocks (g, (int64_t) (600 * c.sampleRate), 4096,
                      [&] (const float* samples, int n, int64_t)
                      {
                          decoding.write (samples, (size_t) n);

                          // Frames are taken out after each block, and the test relies on
                          // takeFrames() handing over each frame once: framesSeen is the index of
                          // the next frame as well as the count.
                          for (const auto& f : decoding.takeFrames())
                          {
                              // ASSERT_EQ leaves only this lambda, which has to return void for
                              // it. Rendering goes on with the next block, and framesSeen stays
                              // where it was.
                              ASSERT_EQ (f.time, timecodeFromFrameNumber (first + framesSeen, c.format))
                                  << "frame " << framesSeen;
                              worst = std::max (worst, std::abs ((double) f.startSample - (double) framesSeen * length));
                              ++framesSeen;
                          }
                      });

        // Ten minutes at 29.97 fps hold 17982.02 frames and at 23.976 fps 14385.6; two may be
        // missing at the end of the run. Without this bound, a decoder that found nothing would
        // pass with worst still at 0.
        EXPECT_GE ((double) framesSeen, 600.0 * framesPerSecond (c.format.rate) - 2.0);
        // libltc places a frame start within a few samples; a rate off by
        // 1000/1001 would be a frame (some 2,000 samples) off within a minute.
        EXPECT_LE (worst, 4.0) << "libltc's frame starts against the ideal clock, in samples";
        // Puts the measured value into gtest's report, so that it can be seen when the test passes
        // too.
        RecordProperty ("worstSamplesOff", std::to_string (worst));
    }

    // All of these run at 1000/1001 of a whole rate, which is where a rounded rate would show up
    // as drift.
    INSTANTIATE_TEST_SUITE_P (Formats, OnTheIdealClock,
                              testing::Values (FormatCase{"At23976", at23976, 48000.0},
                                               FormatCase{"At23976At44k1", at23976, 44100.0},
                                               FormatCase{"At2997DropFrame", atDropFrame, 48000.0},
                                               FormatCase{"At2997At44k1", at2997, 44100.0}),
                              CaseName{});

    // A whole day, read from the bit clock: a few samples after where frame
    // k must start (k x 80 bits at the bit rate, in exact integers), the
    // clock must be in bit 0 of frame k, begun at most one sample away.
    class OnTheIdealClockForADay : public testing::TestWithParam<FormatCase>
    {
    };

    TEST_P (OnTheIdealClockForADay, WithinOneSample)
    {
        const auto& c = GetParam();
        const auto sampleRate = (int64_t) c.sampleRate;
        // The arithmetic below is exact only for a whole sample rate. A case with a fraction, such
        // as 44055.5, must stop here and not be cut to a whole number in silence.
        ASSERT_EQ ((double) sampleRate, c.sampleRate);

        // Frames a second as a fraction, written out apart from the engine's own.
        const int64_t num = c.format.rate == FrameRate::fps23_976 ? 24000
                            : c.format.rate == FrameRate::fps29_97 ? 30000
                                                                  : framesPerSecondCount (c.format.rate);
        // Only the two written-out numerators reach 1000, so 24000 and 30000 get 1001 and the
        // whole rates get 1.
        const int64_t den = num >= 1000 ? 1001 : 1;

        LtcGenerator g;
        g.changeFrameFormatAtNextFrame (frameFormat (c.format));
        g.prepare (c.sampleRate);
        g.startGenerator ({});

        // The samples themselves are not looked at in this test. Rendering just moves the bit
        // clock on, and one large buffer keeps the number of calls low.
        juce::AudioBuffer<float> buffer (1, 65536);
        int64_t position = 0;
        int64_t worstTimesNum = 0;
        const int64_t day = framesPerDay (c.format);

        // Goes in steps of 997 frames, with the last one cut so that k lands on midnight itself.
        // At 25 fps a day has 2160000 frames: after 2166 steps k is 2159502, and the next step is
        // 498. The test for k != day lets the loop end, since at that point the cut step would be
        // 0.
        for (int64_t k = 0; k <= day; k += (k + 997 > day && k != day) ? day - k : 997)
        {
            // Kept multiplied by num, so that no fraction is rounded away. The largest value, a
            // drop-frame day at 48 kHz, is about 1.2e14 and far inside 64 bits.
            const auto idealTimesNum = k * den * sampleRate; // frame k's start, in samples x num
            // Three samples after the ideal start, rounded down. The shortest bit in these cases,
            // 30 fps at 44.1 kHz, lasts 18.375 samples, so a frame that starts up to a sample
            // early or late is still in its bit 0 here.
            const auto probe = idealTimesNum / num + 3;

            // The generator only runs forward, so the probes must come in rising order. The cut to
            // what is left makes position equal to probe when the loop ends, which the start
            // worked out below needs.
            while (position < probe)
            {
                const auto n = (int) std::min<int64_t> (65536, probe - position);
                g.renderSamples (buffer, 0, n);
                position += n;
            }

            const auto clock = g.getBitClock();
            ASSERT_EQ (clock.bitIndex, 0) << "frame " << k << " is not under way " << probe << " samples in";
            // The start of bit 0 must already have gone out; otherwise samplesIntoBit would not
            // lead back to the frame's first sample.
            ASSERT_TRUE (clock.bitStartToggled);
            const auto start = position - clock.samplesIntoBit;
            const auto offTimesNum = start * num - idealTimesNum;
            // One sample is num in these units. Frame 997 at 29.97 fps and 48 kHz ideally starts
            // at 1596795.2; a start at 1596796 is 0.8 samples off, which is 24000 against a limit
            // of 30000.
            ASSERT_LE (std::abs (offTimesNum), num)
                << "frame " << k << " starts at sample " << start << ", ideal " << (double) idealTimesNum / (double) num;
            // With k equal to day the label must be 00:00:00:00 again, and the frame number below
            // must be back at 0.
            ASSERT_EQ (g.current, timecodeFromFrameNumber (k, c.format)) << k;
            // Counted on from frame to frame, not worked out from the time.
            ASSERT_EQ (g.getFrameNumber(), k % day) << k;
            // The bits going out must equal a frame built afresh from the label, so whatever the
            // generator carries over from one frame to the next may not leave old bits behind.
            ASSERT_EQ (g.frameBits(), buildLtcFrame (g.current, frameFormat (c.format))) << k;
            worstTimesNum = std::max (worstTimesNum, std::abs (offTimesNum));
        }

        // The checks above would pass just as well if the generator fell back to one sample at a
        // time, so the path taken is asked for separately.
        EXPECT_TRUE (g.rendersByRuns()) << "the day went by the fast path";
        RecordProperty ("worstSamplesOff", std::to_string ((double) worstTimesNum / (double) num));
    }

    INSTANTIATE_TEST_SUITE_P (Formats, OnTheIdealClockForADay,
                              testing::Values (FormatCase{"At23976", at23976, 48000.0},
                                               FormatCase{"At23976At44k1", at23976, 44100.0},
                                               FormatCase{"At24", at24, 48000.0},
                                               FormatCase{"At24At44k1", at24, 44100.0},
                                               FormatCase{"At25", at25, 48000.0},
                                               FormatCase{"At25At44k1", at25, 44100.0},
                                               FormatCase{"At2997DropFrame", atDropFrame, 48000.0},
                                               FormatCase{"At2997At44k1", at2997, 44100.0},
                                               FormatCase{"At30", at30, 48000.0},
                                               FormatCase{"At30At44k1", at30, 44100.0}),
                              CaseName{});

    // ---------------------------------------------------------------- level

    TEST (OutputLevel, PeakIsTheLevelAndLibltcDecodesDownToMinus40dB)
    {
        // 0.01 is -40 dB, from 20 x log10 (0.01). Values such as 0.01 and 0.3 have no exact float;
        // the comparisons below are exact all the same, because the samples must be the level
        // itself or its negative.
        for (const auto level : {0.01f, 0.125f, 0.3f, 0.5f, 1.0f})
        {
            SCOPED_TRACE ("level " + std::to_string (level));
            LtcGenerator fast, reference;

            for (auto* g : {&fast, &reference})
            {
                g->changeFrameFormatAtNextFrame (frameFormat (atDropFrame));
                g->prepare (48000.0);
                g->setLevel (level);
                g->startGenerator ({0, 0, 59, 0});
            }

            EXPECT_EQ (fast.getLevel(), level);
            juce::AudioBuffer<float> a (2, 48000), b (2, 48000);

            // A hundred blocks of 480 fill the 48000 samples exactly. Both renderers write to the
            // same place in their buffers, so the buffers can be compared whole.
            for (int done = 0; done < 48000; done += 480)
            {
                fast.renderSamples (a, done, done + 480);
                reference.renderSamplesPerSample (b, done, done + 480);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * 48000), 0);

                for (int i = 0; i < 48000; ++i)
                    ASSERT_TRUE (a.getSample (ch, i) == level || a.getSample (ch, i) == -level) << i;
            }

            EXPECT_EQ (a.getMagnitude (0, 0, 48000), level);

            // The two pointers in braces make a vector from the range of channel 0. The last
            // argument is the frame rate as a fraction, since 29.97 is not exact.
            const auto frames =
                decodeLtc ({a.getReadPointer (0), a.getReadPointer (0) + 48000}, 48000.0, 30000.0 / 1001.0);
            // One second holds 29.97 frames, so at most 29 whole ones can be read; the bound lets
            // one be missing.
            ASSERT_GE (frames.size(), 28u);
            const auto expected = libltcLabels ({0, 0, 59, 0}, atDropFrame, frames.size());

            for (size_t k = 0; k < frames.size(); ++k)
                ASSERT_EQ (frames[k].time, expected[k]) << k;
        }
    }

    TEST (OutputLevel, ChangesFromTheNextSampleAndKeepsTheSigns)
    {
        LtcGenerator changed, steady;

        for (auto* g : {&changed, &steady})
        {
            g->prepare (44100.0);
            g->startGenerator ({10, 0, 0, 0});
        }

        juce::AudioBuffer<float> a (1, 4000), b (1, 4000);
        // At 22.05 samples a bit, sample 1234 lies inside bit 55, which runs from 1212.75 to
        // 1234.8. The new level therefore comes in the middle of a bit, where it must not add or
        // move a change of sign.
        changed.renderSamples (a, 0, 1234);
        changed.setLevel (0.25f);
        changed.renderSamples (a, 1234, 4000);
        steady.renderSamples (b, 0, 4000);

        // The level before the change is the default, 0.5, so 0.25 is half of it. Halving a float
        // of this size is exact, which allows ASSERT_EQ in place of a tolerance.
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i) * (i < 1234 ? 1.0f : 0.5f)) << i;

        // Stopped, it keeps the level for the next start.
        changed.stopGenerator();
        changed.startGenerator ({10, 0, 0, 0});
        changed.renderSamples (a, 0, 10);
        // Pins the sign too: a start begins on the positive side, whatever side the stop came on.
        EXPECT_EQ (a.getSample (0, 0), 0.25f);
    }

    TEST (OutputLevel, BadValuesAreClamped)
    {
        struct
        {
            float asked, kept;
        } const cases[] = {{2.0f, 1.0f}, {INFINITY, 1.0f}, {-0.5f, 0.0f}, {-INFINITY, 0.0f}, {NAN, 0.0f}, {-0.0f, 0.0f}};

        for (const auto& c : cases)
        {
            LtcGenerator g;
            g.setLevel (c.asked);
            EXPECT_EQ (g.getLevel(), c.kept) << c.asked;
            // 0.0f and -0.0f compare equal, so the line above cannot tell them apart and the sign
            // is looked at on its own.
            EXPECT_FALSE (std::signbit (g.getLevel())) << c.asked;

            // Started without prepare(), so the generator has to give a signal at the kept level
            // with the settings it was made with.
            g.startGenerator ({});
            juce::AudioBuffer<float> buffer (2, 2000);
            g.renderSamples (buffer, 0, 2000);
            EXPECT_EQ (buffer.getMagnitude (0, 2000), c.kept) << c.asked;
        }
    }

    // ----------------------------------------------------- change of format

    struct ChangeCase
    {
        const char* name;
        // In use from the start until the frame named by changeDuring has gone out whole.
        LtcFrameFormat from;
        Timecode start;
        // Must be a label that comes up after start in the old format, within the two seconds
        // rendered, or the change is not asked for at all.
        Timecode changeDuring; // the change is asked for while this frame goes out
        LtcFrameFormat to;
        Timecode next;         // the label the frame after it carries
        double sampleRate = 48000.0;
    };

    class FormatChange : public testing::TestWithParam<ChangeCase>
    {
    };

    // libltc reads the frames up to the change at the old rate, then the
    // expected label at the new one, and the frames after it counted on in
    // the new format; each frame lasts as long as its own rate says.
    TEST_P (FormatChange, NextFrameAtTheNewRate)
    {
        const auto& c = GetParam();

        // Both sizes are shorter than the shortest frame here, 1600 samples, so at least one block
        // ends inside each frame. A block longer than a frame could step over changeDuring. 37
        // also puts the block edges at ever other places within a frame.
        for (const int blockSize : {37, 512})
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
            LtcGenerator g;
            g.changeFrameFormatAtNextFrame (c.from);
            g.prepare (c.sampleRate);
            g.startGenerator (c.start);

            // The decoder is told the old rate only and has to follow the signal into the new one
            // by itself.
            LtcDecoding decoding (c.sampleRate, framesPerSecond (c.from.timecode.rate));
            bool asked = false;

            renderBlocks (g, (int64_t) (2 * c.sampleRate), blockSize,
                          [&] (const float* samples, int n, int64_t)
                          {
                              decoding.write (samples, (size_t) n);

                              // The label stays the same for several blocks, so asked keeps the
                              // change to a single request. The block just written ended inside
                              // this frame, which leaves the rest of it to go out in the old
                              // format.
                              if (! asked && g.current == c.changeDuring)
                              {
                                  g.changeFrameFormatAtNextFrame (c.to);
                                  EXPECT_EQ (g.getFrameFormat(), c.from) << "the frame under way keeps its format";
                                  EXPECT_TRUE (g.isFrameFormatChangePending());
                                  asked = true;
                              }
                          });

            ASSERT_TRUE (asked);
            EXPECT_EQ (g.getFrameFormat(), c.to);
            EXPECT_FALSE (g.isFrameFormatChangePending());

            const auto frames = decoding.takeFrames();
            // The number of frames sent in the old format, the one under way at the change
            // included. From 25 to 30 fps it is 23 - 20 + 1 = 4, so frames 0 to 3 are old and
            // frame 4 is the first new one.
            const auto before = (size_t) (frameNumberFromTimecode (c.changeDuring, c.from.timecode)
                                          - frameNumberFromTimecode (c.start, c.from.timecode))
                                + 1;
            // Also guards the subtraction below: with fewer frames than before, the unsigned
            // difference would wrap to a huge count.
            ASSERT_GT (frames.size(), before + 10);

            // Two lists, since libltc counts in one format at a time. The second begins at the
            // label the case expects, which is therefore checked and not derived.
            const auto oldLabels = libltcLabels (c.start, c.from.timecode, before);
            const auto newLabels = libltcLabels (c.next, c.to.timecode, frames.size() - before);

            for (size_t k = 0; k < frames.size(); ++k)
            {
                const auto& f = frames[k];
                auto ltc = frameOf (f);
                const auto isNew = k >= before;
                const auto& format = isNew ? c.to : c.from;
                const auto& expected = isNew ? newLabels[k - before] : oldLabels[k];

                ASSERT_EQ (f.time, expected) << "frame " << k << " reads " << text (f.time);
                ASSERT_EQ (ltc.dfbit != 0, format.timecode.usesDropFrame()) << text (f.time);
                ASSERT_EQ ((uint32_t) ltc_frame_get_user_bits (&ltc), format.userBits) << text (f.time);
                ASSERT_TRUE (f.parityOk) << text (f.time);

            }

            // Where libltc finds the frames to start, a few samples either way
            // (a frame at the wrong rate would be off by more after a few):
            // the old rate's frames from the first to the change, the new
            // rate's after it.
            const auto oldLength = samplesPerFrame (c.from.timecode, c.sampleRate);
            const auto newLength = samplesPerFrame (c.to.timecode, c.sampleRate);
            // Measured from the first decoded frame, so an offset that the decoder adds to every
            // start cancels out.
            const auto startOf = [&frames] (size_t k) { return (double) (frames[k].startSample - frames[0].startSample); };

            for (size_t k = 1; k < frames.size(); ++k)
            {
                // Frame number before is the first new one, yet it starts where the last old one
                // ends, so its start is made of old lengths alone. From 25 to 30 fps at 48 kHz,
                // frame 4 starts at 4 x 1920 = 7680 and frame 5 at 7680 + 1600 = 9280.
                const auto ideal = k <= before ? (double) k * oldLength
                                               : (double) before * oldLength + (double) (k - before) * newLength;
                ASSERT_NEAR (startOf (k), ideal, 6.0) << "frame " << k << ", " << text (frames[k].time)
                                                      << "; the change after frame " << before - 1;
            }
        }
    }

    // The next label is counted on in the old format first and then fitted to the new one. After
    // 5:23 at 23.976 fps comes 6:00, although 30 fps has a 5:24. After 5:28 at 30 fps comes 5:29,
    // which 24 fps lacks, so it becomes 5:23, the last of that second. A label that drop-frame
    // leaves out becomes frame 2.
    INSTANTIATE_TEST_SUITE_P (
        Pairs, FormatChange,
        testing::Values (
            // 25 has no frame 25, 30 has: the new rate counts on to it.
            ChangeCase{"From25To30", frameFormat (at25), {0, 0, 10, 20}, {0, 0, 10, 23}, frameFormat (at30),
                       {0, 0, 10, 24}},
            // Frame 27 would be next; 25 fps has none, so 24.
            ChangeCase{"From30To25", frameFormat (at30), {0, 0, 10, 22}, {0, 0, 10, 26}, frameFormat (at25),
                       {0, 0, 10, 24}},
            ChangeCase{"From30To24", frameFormat (at30), {0, 0, 5, 25}, {0, 0, 5, 28}, frameFormat (at24),
                       {0, 0, 5, 23}},
            // Into drop-frame where the next label is one it leaves out.
            ChangeCase{"From2997IntoDropFrameAtADroppedLabel", frameFormat (at2997), {0, 0, 59, 25}, {0, 0, 59, 29},
                       frameFormat (atDropFrame), {0, 1, 0, 2}},
            ChangeCase{"From25IntoDropFrameAtADroppedLabel", frameFormat (at25), {0, 0, 59, 20}, {0, 0, 59, 24},
                       frameFormat (atDropFrame), {0, 1, 0, 2}},
            ChangeCase{"From2997IntoDropFrameAtMinute10", frameFormat (at2997), {0, 9, 59, 25}, {0, 9, 59, 29},
                       frameFormat (atDropFrame), {0, 10, 0, 0}},
            ChangeCase{"FromDropFrameTo25", frameFormat (atDropFrame), {0, 1, 0, 2}, {0, 1, 0, 5}, frameFormat (at25),
                       {0, 1, 0, 6}},
            ChangeCase{"From24To23976", frameFormat (at24), {0, 0, 5, 5}, {0, 0, 5, 10}, frameFormat (at23976),
                       {0, 0, 5, 11}},
            ChangeCase{"From23976To30", frameFormat (at23976), {0, 0, 5, 20}, {0, 0, 5, 23}, frameFormat (at30),
                       {0, 0, 6, 0}},
            ChangeCase{"From23976To2997At44k1", frameFormat (at23976), {0, 0, 5, 5}, {0, 0, 5, 10},
                       frameFormat (at2997, 0xcafe0001u), {0, 0, 5, 11}, 44100.0},
            ChangeCase{"From30To23976At44k1", frameFormat (at30), {0, 0, 5, 20}, {0, 0, 5, 26}, frameFormat (at23976),
                       {0, 0, 5, 23}, 44100.0},
            // The user bits alone.
            ChangeCase{"UserBitsAt25", frameFormat (at25), {0, 0, 5, 5}, {0, 0, 5, 10}, frameFormat (at25, 0x12345678u),
                       {0, 0, 5, 11}}),
        CaseName{});

    TEST (FormatChange, TheFormatInUseChangesNothing)
    {
        // Asked again and again for the format being sent, or for another and
        // then back before the frame ends, the renderer writes what one left
        // alone writes, across midnight with a date.
        const auto format = frameFormat (atDropFrame, userBitsFromDate ({2024, 12, 31}), true);
        LtcGenerator asked, alone;

        for (auto* g : {&asked, &alone})
        {
            g->changeFrameFormatAtNextFrame (format);
            g->prepare (48000.0);
            g->startGenerator ({23, 59, 58, 0});
        }

        juce::AudioBuffer<float> a (2, 32), b (2, 32);

        // 9000 blocks of 32 samples are six seconds, so midnight falls about two seconds in. A
        // frame lasts 1601.6 samples, some 50 blocks, so nearly all requests come while a frame is
        // under way.
        for (int block = 0; block < 9000; ++block)
        {
            if (block % 7 == 3)
            {
                asked.changeFrameFormatAtNextFrame (frameFormat (at25, 0x1234u));
                // getFrameFormat() still gives the format being sent, as the request above is only
                // waiting. This second request must withdraw the first before another sample is
                // rendered.
                asked.changeFrameFormatAtNextFrame (asked.getFrameFormat());
            }
            else
            {
                // Asks for what is in use now and not for format: after midnight the user bits
                // hold the next day, and format would ask for the old date again.
                asked.changeFrameFormatAtNextFrame (asked.getFrameFormat());
            }

            asked.renderSamples (a, 0, 32);
            alone.renderSamples (b, 0, 32);

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * 32), 0)
                    << "block " << block;
        }

        EXPECT_EQ (asked.getFrameFormat().userBits, userBitsFromDate ({2025, 1, 1}));
        EXPECT_EQ (asked.getMidnightsPassed(), 1);
    }

    TEST (FormatChange, WhileStoppedAtOnceAndKeptByPrepare)
    {
        LtcGenerator g;
        g.prepare (48000.0);
        const auto format = frameFormat (at23976, 0xabcd0123u);
        g.changeFrameFormatAtNextFrame (format);
        EXPECT_EQ (g.getFrameFormat(), format);
        EXPECT_FALSE (g.isFrameFormatChangePending());
        // The step is in bits per sample: 80 bits x 24 frames x 1000/1001, divided by the sample
        // rate, about 0.03996. It is compared exactly, so the engine's own calculation must round
        // to the same double.
        EXPECT_EQ (g.getBitStep(), 1920.0 * 1000.0 / 1001.0 / 48000.0);

        // A new sample rate must give a new step while the format stays, which the two lines below
        // check apart from each other.
        g.prepare (44100.0);
        EXPECT_EQ (g.getFrameFormat(), format);
        EXPECT_EQ (g.getBitStep(), 1920.0 * 1000.0 / 1001.0 / 44100.0);

        // A change asked for while running that has not come yet: stopping, or
        // starting over, takes it up for the next frames.
        g.startGenerator ({});
        // Nothing is rendered between this request and the stop, so no end of a frame can have
        // taken the format up.
        g.changeFrameFormatAtNextFrame (frameFormat (at30));
        g.stopGenerator();
        EXPECT_EQ (g.getFrameFormat(), frameFormat (at30));

        g.startGenerator ({});
        g.changeFrameFormatAtNextFrame (frameFormat (at2997));
        // Started again while still running, with the change waiting. The label must already be
        // counted in the new format, which the decoded frames below confirm.
        g.startGenerator ({2, 0, 0, 0});
        EXPECT_EQ (g.getFrameFormat(), frameFormat (at2997));

        std::vector<float> samples;
        renderBlocks (g, 44100, 300, [&] (const float* s, int n, int64_t) { samples.insert (samples.end(), s, s + n); });
        const auto frames = decodeLtc (samples, 44100.0, 30000.0 / 1001.0);
        ASSERT_GE (frames.size(), 28u);

        // A second holds fewer than 30 whole frames at this rate, so the labels stay within second
        // 0 and k is the frame digit itself.
        for (size_t k = 0; k < frames.size(); ++k)
        {
            ASSERT_EQ (frames[k].time, (Timecode{2, 0, 0, (int) k})) << k;
            ASSERT_NEAR ((double) frames[k].startSample, (double) k * 44100.0 * 1001.0 / 30000.0, 2.0) << k;
        }
    }

    TEST (FormatChange, DateMovesOnAtMidnightAcrossAChange)
    {
        // The date passed is the one of the day under way; the frame at
        // midnight carries the next, whether the change lands before it or on it.
        struct
        {
            const char* name;
            Timecode changeDuring;
        } const cases[] = {{"BeforeMidnight", {23, 59, 59, 20}}, {"OnMidnight", {23, 59, 59, 24}}};

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            LtcGenerator g;
            g.changeFrameFormatAtNextFrame (frameFormat (at25, userBitsFromDate ({2024, 12, 31}), true));
            g.prepare (48000.0);
            // Ten frames before midnight at 25 fps, which leaves room for a change five frames
            // before it or right on it.
            g.startGenerator ({23, 59, 59, 15});

            LtcDecoding decoding (48000.0, 25.0);
            bool asked = false;
            renderBlocks (g, 96000, 64,
                          [&] (const float* samples, int n, int64_t)
                          {
                              decoding.write (samples, (size_t) n);

                              if (! asked && g.current == c.changeDuring)
                              {
                                  // Both cases pass the same date, that of the day still under
                                  // way, even where the new format's first frame is the one at
                                  // midnight. Moving the date on is left to the generator.
                                  g.changeFrameFormatAtNextFrame (
                                      frameFormat (at30, userBitsFromDate ({2024, 12, 31}), true));
                                  asked = true;
                              }
                          });

            ASSERT_TRUE (asked);
            // Midnight must be counted once, also where the change of format falls on it.
            EXPECT_EQ (g.getMidnightsPassed(), 1);
            int afterMidnight = 0;

            for (const auto& f : decoding.takeFrames())
            {
                auto ltc = frameOf (f);
                SMPTETimecode stime;
                // LTC_USE_DATE has libltc read the date out of the user bits. The year comes as
                // two digits, so 2025 is 25.
                ltc_frame_to_time (&stime, &ltc, LTC_USE_DATE);
                // The run covers the last moments of hour 23 and the first of hour 0, so the hour
                // alone tells the two days apart.
                const auto past = f.time.hours == 0;
                afterMidnight += past ? 1 : 0;
                ASSERT_EQ (stime.years, past ? 25 : 24) << text (f.time);
                ASSERT_EQ (stime.months, past ? 1 : 12) << text (f.time);
                ASSERT_EQ (stime.days, past ? 1 : 31) << text (f.time);
            }

            // Makes sure the loop saw the new day. With the change at frame 20, 6 frames of 1920
            // samples and 9 of 1600 come before midnight, and the remaining 70080 samples hold 43
            // whole frames. With the change on midnight there are 48.
            EXPECT_GT (afterMidnight, 40);
        }
    }
} // namespace
