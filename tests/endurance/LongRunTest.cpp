// A day and an hour of LTC through the audio callback, decoded by libltc as
// it is made: the signal must hold its frame rate and its frame contents over
// every block size a host may use, and across midnight.

#include "support/LtcDecoding.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <random>

namespace
{
    TEST (LongRun, TwentyFiveHoursAt44100InRandomBlocksDecodeFrameByFrame)
    {
        constexpr double rate = 44100.0;
        constexpr int maxBlock = 4096;
        constexpr int64_t hours = 25;
        constexpr int64_t framesToCheck = hours * 3600 * TimecodeRate::framesPerSecond;
        constexpr int64_t samplesPerFrame = 1764; // 44,100 / 25
        // libltc reports a frame once the next one has begun: send one more.
        constexpr int64_t numSamples = (framesToCheck + 1) * samplesPerFrame;

        // The default Point IN, 05:00:00:00: midnight comes 19 hours in.
        ProcessorHarness h (rate, maxBlock);
        h.set (ParamIds::run, 1.0f);
        const auto start = h.processor.getTargetTimecode();
        ASSERT_EQ (start, (Timecode{5, 0, 0, 0}));

        LtcDecoding decoding (rate);
        std::mt19937 random (20240607);
        std::uniform_int_distribution<int> blockSizes (1, maxBlock);
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;

        int64_t framesChecked = 0;
        int64_t midnights = 0;
        Timecode previous{};

        for (int64_t done = 0; done < numSamples;)
        {
            const auto n = (int)std::min<int64_t> (blockSizes (random), numSamples - done);
            buffer.setSize (2, n, false, false, true);
            h.processor.processBlock (buffer, midi);

            ASSERT_EQ (std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t)n),
                       0)
                << "the channels differ in the block at sample " << done;

            decoding.write (buffer.getReadPointer (0), (size_t)n);
            done += n;

            const auto frames = decoding.takeFrames();

            if (frames.empty())
                continue;

            // Every frame: the next time of day, parity and flags right, and
            // within two samples of k × 1,764.
            const auto fault = checkContinuousFrames (frames, start, rate, 0, 2.0, (size_t)framesChecked);
            ASSERT_EQ (fault, "");

            for (const auto& f : frames)
            {
                if (f.time == Timecode{} && previous == Timecode{23, 59, 59, 24})
                    ++midnights;

                previous = f.time;
            }

            framesChecked += (int64_t)frames.size();
        }

        EXPECT_GE (framesChecked, framesToCheck);
        EXPECT_EQ (midnights, 1);
        EXPECT_EQ (previous, timecodeFromFrameNumber (frameNumberFromTimecode (start) + framesChecked - 1));
        std::cout << (double)numSamples / rate / 3600.0 << " hours of LTC decoded, " << framesChecked
                  << " frames checked" << std::endl;
    }
} // namespace
