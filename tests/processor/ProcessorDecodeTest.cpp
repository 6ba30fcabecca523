#include "support/LtcDecoding.h"
#include "support/ProcessorHarness.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    struct DecodeCase
    {
        const char* name;
        double sampleRate;
        Timecode start;
        int seconds;
        int maxBlock;
    };

    class ProcessorDecodesWithLibltc : public testing::TestWithParam<DecodeCase> {};

    // Renders through processBlock with RUN on, in blocks of random size, and
    // decodes both channels with libltc as it goes: every frame must arrive,
    // in order, at its ideal position.
    TEST_P (ProcessorDecodesWithLibltc, EveryFrameInOrderOnTime)
    {
        const auto& c = GetParam();
        ProcessorHarness h (c.sampleRate, c.maxBlock);
        h.setPointIn (c.start);
        h.set (ParamIds::run, 1.0f);

        const auto framesToCheck = (int64_t) c.seconds * 25;
        // libltc hands a frame over only at the next transition: render one frame more.
        const auto numSamples = (int64_t) std::ceil ((double) (framesToCheck + 1) * c.sampleRate / 25.0) + 8;

        LtcDecoding left (c.sampleRate), right (c.sampleRate);
        std::vector<DecodedFrame> leftFrames, rightFrames;
        std::mt19937 random (1234);
        juce::AudioBuffer<float> buffer (2, c.maxBlock);
        juce::MidiBuffer midi;

        for (int64_t done = 0; done < numSamples;)
        {
            const auto n = (int) std::min<int64_t> (1 + (int64_t) (random() % (unsigned) c.maxBlock), numSamples - done);
            buffer.setSize (2, n, false, false, true);
            h.processor.processBlock (buffer, midi);
            left.write (buffer.getReadPointer (0), (size_t) n);
            right.write (buffer.getReadPointer (1), (size_t) n);
            done += n;

            for (auto& f : left.takeFrames())
                leftFrames.push_back (f);
            for (auto& f : right.takeFrames())
                rightFrames.push_back (f);
        }

        ASSERT_GE ((int64_t) leftFrames.size(), framesToCheck);
        ASSERT_EQ (leftFrames.size(), rightFrames.size());
        leftFrames.resize ((size_t) framesToCheck);
        rightFrames.resize ((size_t) framesToCheck);

        EXPECT_EQ (leftFrames.front().time, c.start);
        EXPECT_EQ (checkContinuousFrames (leftFrames, c.start, c.sampleRate, 0), "");
        EXPECT_EQ (checkContinuousFrames (rightFrames, c.start, c.sampleRate, 0), "");
    }

    INSTANTIATE_TEST_SUITE_P (Rates, ProcessorDecodesWithLibltc, testing::Values (
        DecodeCase { "TenMinutesAt44100", 44100.0, { 5, 0, 0, 0 }, 600, 4096 },
        DecodeCase { "AcrossMidnightAt48000", 48000.0, { 23, 59, 50, 0 }, 16, 1024 },
        DecodeCase { "AcrossMidnightAt44100", 44100.0, { 23, 59, 50, 0 }, 16, 64 },
        DecodeCase { "OneMinuteAt96000", 96000.0, { 12, 34, 56, 17 }, 60, 2048 }),
        CaseName{});
}
