#include "engine/LtcGenerator.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    /** A bit as read back from the rendered signal, without the renderer's help:
        runs of equal samples, where a 0 bit is one long run and a 1 bit two
        short ones.
    */
    struct ReadBit
    {
        int value;
        int start;       // first sample of the bit
        int length;      // samples in the bit
        int middle = -1; // offset of the middle transition in a 1 bit
    };

    std::vector<ReadBit> readBits (const float* samples, int numSamples, double renderRate)
    {
        std::vector<std::pair<int, int>> runs; // start, length
        for (int i = 0; i < numSamples; ++i)
        {
            if (i == 0 || samples[i] != samples[i - 1])
                runs.push_back ({ i, 0 });
            ++runs.back().second;
        }

        // The last run may be cut off by the end of the signal: drop it.
        if (! runs.empty())
            runs.pop_back();

        const auto samplesPerBit = renderRate / 2000.0;
        std::vector<ReadBit> bits;

        for (size_t r = 0; r < runs.size(); ++r)
        {
            if (runs[r].second > 0.75 * samplesPerBit)
            {
                bits.push_back ({ 0, runs[r].first, runs[r].second });
            }
            else
            {
                if (r + 1 >= runs.size())
                    break;
                bits.push_back ({ 1, runs[r].first, runs[r].second + runs[r + 1].second, runs[r].second });
                ++r;
            }
        }

        return bits;
    }

    std::vector<int> expectedBits (const Timecode& first, int numFrames)
    {
        std::vector<int> bits;
        for (int f = 0; f < numFrames; ++f)
            for (auto b : buildLtcFrame (timecodeFromFrameNumber (frameNumberFromTimecode (first) + int64_t { f })))
                bits.push_back (b);
        return bits;
    }

    /** The bit clock at one host rate, its figures worked out by hand. Bit k
        after a start ends on the first sample s at which s additions of the
        step reach k + 1; in exact arithmetic that is s = ceil ((k + 1) x
        samples per bit). Where (k + 1) x samples per bit is a whole number,
        rounding in the double sums decides, so those were checked by adding
        the steps in double precision, apart from the product.
    */
    struct RateCase
    {
        const char* name;
        double hostRate;
        double renderRate;
        double bitStep;                // 2000 / renderRate, the nearest double written out
        int firstBitLength;            // bit 0 after a start
        std::vector<int> bitLengths;   // bit k >= 1 lasts bitLengths[k % size]
        std::vector<int> middles;      // a 1 bit k >= 1 turns on sample middles[k % size] of it
        int samplesForTwoThousandBits; // where bit 2000 begins
    };

    class RendererTiming : public testing::TestWithParam<RateCase> {};

    TEST_P (RendererTiming, BitsAreBiphaseMarkOfConsecutiveFrames)
    {
        const auto& c = GetParam();
        LtcGenerator generator;
        generator.prepare (c.hostRate);
        EXPECT_EQ (generator.sampleRate, c.renderRate);
        EXPECT_EQ (generator.getBitStep(), c.bitStep);

        const Timecode start { 23, 59, 59, 20 }; // crosses midnight within the signal
        const auto numSamples = (int) c.renderRate * 2 - 10; // just short of 50 whole frames
        juce::AudioBuffer<float> buffer (2, numSamples);
        generator.startGenerator (start);
        generator.renderSamples (buffer, 0, numSamples);

        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            ASSERT_TRUE (left[i] == 0.5f || left[i] == -0.5f) << "sample " << i;
            ASSERT_EQ (left[i], right[i]) << "sample " << i;
        }

        EXPECT_EQ (left[0], 0.5f) << "the first sample after a start is +0.5";

        const auto bits = readBits (left, numSamples, c.renderRate);
        const auto expected = expectedBits (start, 60);
        ASSERT_GE (bits.size(), 3900u);

        for (size_t k = 0; k < bits.size(); ++k)
        {
            ASSERT_EQ (bits[k].value, expected[k]) << "bit " << k;

            const auto length = k == 0 ? c.firstBitLength : c.bitLengths[k % c.bitLengths.size()];
            ASSERT_EQ (bits[k].length, length) << "bit " << k;

            if (k > 0 && bits[k].value == 1)
            {
                ASSERT_EQ (bits[k].middle, c.middles[k % c.middles.size()]) << "bit " << k;
            }

            // Every bit starts with a change of polarity.
            if (k > 0)
            {
                ASSERT_NE (left[bits[k].start], left[bits[k].start - 1]) << "bit " << k;
            }
        }

        EXPECT_EQ (bits[2000].start, c.samplesForTwoThousandBits);

        // Two seconds hold 50 frames, the last one just short of complete; the
        // sequence crossed midnight after its fourth frame.
        EXPECT_EQ (generator.current, (Timecode { 0, 0, 1, 19 }));
    }

    // 8 kHz, and anything below it or not a number: a step of exactly 1/4,
    // 4 samples a bit, the middle after 2.
    // 44.1 kHz: 22.05 samples a bit, so 20 bits take 441 samples: the first of
    // every 20 takes 23 and the rest 22 (the 20th ends on 441 exactly, the
    // double sum landing at or above 20 there), and a 1 bit's middle comes
    // after ceil (11.025) = 12 samples in the first of the 20, 11 in the others.
    // 48 kHz: the step is the double just below 1/24, so 24 of them from 0 end
    // below 1 and bit 0 lasts 25 samples; from its remainder of about 1/24
    // on, every bit lasts 24, the middle after 12. 2,000 bits: 25 + 1999 x 24.
    // 96 kHz: the step is the double just below 1/48, yet every bit lasts 48
    // (the first too: the rounded sum of 48 steps from 0 comes out just
    // above 1), the middle after 24.
    INSTANTIATE_TEST_SUITE_P (Rates, RendererTiming, testing::Values (
        RateCase { "8000", 8000.0, 8000.0, 0.25, 4, { 4 }, { 2 }, 8000 },
        RateCase { "below8000", 4000.0, 8000.0, 0.25, 4, { 4 }, { 2 }, 8000 },
        RateCase { "zero", 0.0, 8000.0, 0.25, 4, { 4 }, { 2 }, 8000 },
        RateCase { "negative", -48000.0, 8000.0, 0.25, 4, { 4 }, { 2 }, 8000 },
        RateCase { "NaN", std::nan (""), 8000.0, 0.25, 4, { 4 }, { 2 }, 8000 },
        RateCase { "44100", 44100.0, 44100.0, 0.045351473922902494, 23,
                   { 23, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22 },
                   { 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11 }, 44100 },
        RateCase { "48000", 48000.0, 48000.0, 0.041666666666666664, 25, { 24 }, { 12 }, 48001 },
        RateCase { "96000", 96000.0, 96000.0, 0.020833333333333332, 48, { 48 }, { 24 }, 96000 }),
        CaseName{});

    TEST (Renderer, FrameAdvancesAfterEightyBits)
    {
        LtcGenerator generator;
        generator.prepare (48000.0);
        generator.startGenerator ({ 10, 0, 0, 0 });

        juce::AudioBuffer<float> buffer (1, 1920 + 1);
        generator.renderSamples (buffer, 0, 1920); // 25 + 79 x 24 - 1 samples: still in bit 79
        EXPECT_EQ (generator.current, (Timecode { 10, 0, 0, 0 }));
        EXPECT_EQ (generator.getBitClock().bitIndex, 79);

        generator.renderSamples (buffer, 1920, 1921);
        EXPECT_EQ (generator.current, (Timecode { 10, 0, 0, 1 }));
        EXPECT_EQ (generator.getBitClock().bitIndex, 0);
        EXPECT_EQ (generator.frameBits(), buildLtcFrame ({ 10, 0, 0, 1 }));
    }

    TEST (Renderer, SilentWhileStoppedOnEveryChannel)
    {
        LtcGenerator generator;
        generator.prepare (48000.0);

        juce::AudioBuffer<float> buffer (3, 512);
        for (int ch = 0; ch < 3; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 512);

        generator.renderSamples (buffer, 0, 512);

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f);

        EXPECT_FALSE (generator.running);
        EXPECT_EQ (generator.getBitClock().bitPhase, 0.0);

        // Stopping after a run silences the output again and resets the bit clock.
        generator.startGenerator ({ 1, 2, 3, 4 });
        generator.renderSamples (buffer, 0, 100);
        generator.stopGenerator();
        generator.renderSamples (buffer, 100, 512);
        for (int i = 100; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f);
        EXPECT_EQ (generator.getBitClock().bitIndex, 0);
        EXPECT_EQ (generator.getBitClock().level, -1.0f);
    }

    TEST (Renderer, EmptyOrReversedRangeChangesNothing)
    {
        LtcGenerator generator;
        generator.prepare (44100.0);
        generator.startGenerator ({ 1, 0, 0, 0 });

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        generator.renderSamples (buffer, 10, 10);
        generator.renderSamples (buffer, 30, 20);

        EXPECT_TRUE (buffer.hasBeenCleared());
        EXPECT_FALSE (generator.getBitClock().bitStartToggled);
        EXPECT_EQ (generator.getBitClock().bitPhase, 0.0);
        EXPECT_EQ (generator.getBitClock().level, -1.0f);
    }

    TEST (Renderer, OutOfBufferRangeIsClampedNotWrittenPast)
    {
        LtcGenerator generator;
        generator.prepare (48000.0);
        generator.startGenerator ({ 1, 0, 0, 0 });

        juce::AudioBuffer<float> buffer (1, 16);
        generator.renderSamples (buffer, -5, 100);
        EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
        EXPECT_NEAR (generator.getBitClock().bitPhase, 16.0 / 24.0, 1e-12); // 16 samples of a 24-sample bit
    }

    TEST (Renderer, SplitRenderingEqualsOneRun)
    {
        // Any split into segments must give the same signal: the state carries over exactly.
        for (auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            LtcGenerator whole, split;
            whole.prepare (rate);
            split.prepare (rate);
            whole.startGenerator ({ 7, 59, 59, 24 });
            split.startGenerator ({ 7, 59, 59, 24 });

            const int numSamples = 20000;
            juce::AudioBuffer<float> a (2, numSamples), b (2, numSamples);
            whole.renderSamples (a, 0, numSamples);

            std::mt19937 random (42);
            for (int pos = 0; pos < numSamples;)
            {
                const auto next = std::min (numSamples, pos + (int) (random() % 97));
                split.renderSamples (b, pos, next);
                pos = next;
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << rate << " sample " << i;

            EXPECT_EQ (whole.current, split.current);
            EXPECT_EQ (whole.getBitClock().bitIndex, split.getBitClock().bitIndex);
            EXPECT_EQ (whole.getBitClock().bitPhase, split.getBitClock().bitPhase);
        }
    }

    TEST (Renderer, BufferWithoutChannelsStillMovesTheClock)
    {
        LtcGenerator withChannels, withoutChannels;
        for (auto* g : { &withChannels, &withoutChannels })
        {
            g->prepare (48000.0);
            g->startGenerator ({ 0, 0, 0, 0 });
        }

        juce::AudioBuffer<float> stereo (2, 5000), none (0, 5000);
        withChannels.renderSamples (stereo, 0, 5000);
        withoutChannels.renderSamples (none, 0, 5000);

        EXPECT_EQ (withoutChannels.current, withChannels.current);
        EXPECT_EQ (withoutChannels.getBitClock().bitIndex, withChannels.getBitClock().bitIndex);
        EXPECT_EQ (withoutChannels.getBitClock().bitPhase, withChannels.getBitClock().bitPhase);
        EXPECT_EQ (withoutChannels.getBitClock().level, withChannels.getBitClock().level);
    }

    TEST (Renderer, StartingWhileRunningStartsOver)
    {
        LtcGenerator generator;
        generator.prepare (48000.0);
        generator.startGenerator ({ 3, 0, 0, 0 });

        juce::AudioBuffer<float> buffer (1, 10000);
        generator.renderSamples (buffer, 0, 5000);
        generator.startGenerator ({ 4, 0, 0, 0 });
        generator.renderSamples (buffer, 5000, 10000);

        EXPECT_EQ (buffer.getSample (0, 5000), 0.5f);
        const auto bits = readBits (buffer.getReadPointer (0, 5000), 5000, 48000.0);
        const auto expected = expectedBits ({ 4, 0, 0, 0 }, 3);
        ASSERT_GE (bits.size(), 200u);
        for (size_t k = 0; k < bits.size(); ++k)
            ASSERT_EQ (bits[k].value, expected[k]) << k;
        EXPECT_EQ (bits[0].length, 25);
    }

    TEST (Renderer, ConstructedStateIsStoppedAt48k)
    {
        const LtcGenerator generator;
        EXPECT_EQ (generator.sampleRate, 48000.0);
        EXPECT_EQ (generator.getBitStep(), 0.041666666666666664); // the double nearest 1/24
        EXPECT_FALSE (generator.running);
        EXPECT_EQ (generator.getBitClock().level, -1.0f);
    }
}
