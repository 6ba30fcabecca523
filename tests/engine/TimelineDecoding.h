#pragma once

// libltc reading the timeline's stream from its origin, for the engine tests.

#include "engine/TimelineLtcStream.h"

#include "support/LtcDecoding.h"
#include "support/TimelineReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace TimelineReference
{
    inline LtcFrameFormat formatOf (const Rate& r, uint32_t userBits = 0, bool date = false)
    {
        // The reference's rates in FRAME_RATE's order.
        const TimecodeFormat formats[] = { { FrameRate::fps23_976, false }, { FrameRate::fps24, false },
                                           { FrameRate::fps25, false },     { FrameRate::fps29_97, true },
                                           { FrameRate::fps29_97, false },  { FrameRate::fps30, false } };
        LtcFrameFormat f;
        f.timecode = formats[r.choice];
        f.userBits = userBits;
        f.userBitsHoldDate = date;
        return f;
    }

    inline std::string text (const Timecode& t)
    {
        std::ostringstream s;
        s << t.hours << ":" << t.minutes << ":" << t.seconds << ":" << t.frames;
        return s.str();
    }

    /** libltc reads `hours` of the stream from its origin, rendered in big
        blocks: every frame, with no gap, each label the next, each beginning
        within libltc's accuracy of its exact sample, and each frame's first
        transition exactly there.
    */
    inline void decodeTimeline (const Rate& rate, int64_t sampleRate, double hours)
    {
        const Timecode origin { 10, 0, 0, 0 };
        TimelineLtcStream stream;
        stream.setSampleRate (sampleRate);
        stream.setFrameFormat (formatOf (rate));
        stream.setOrigin (origin);
        const ReferenceStream ref { sampleRate, rate, numberOfLabel (origin, rate) };

        const auto total = (int64_t) std::llround (hours * 3600.0 * (double) sampleRate);
        constexpr int block = 1 << 16;
        juce::AudioBuffer<float> buffer (1, block);
        LtcDecoding decoding ((double) sampleRate, (double) rate.num / (double) rate.den);
        int64_t nextFrame = 0, decodedFrames = 0;
        float before = -0.5f; // the sample before the origin, as the frame before ends

        const auto frameStartOf = [&] (int64_t k) { return (int64_t) -floorDiv (-(Wide) k * sampleRate * rate.den, rate.num); };

        for (int64_t at = 0; at < total; at += block)
        {
            const auto n = (int) std::min<int64_t> (block, total - at);
            stream.render (buffer, 0, n, at);
            const auto* samples = buffer.getReadPointer (0);

            for (auto start = frameStartOf (nextFrame); start < at + n; start = frameStartOf (++nextFrame))
            {
                const auto i = (int) (start - at);
                const auto previous = i > 0 ? samples[i - 1] : before;
                ASSERT_TRUE (samples[i] == 0.5f && previous == -0.5f) << "frame " << nextFrame << " at " << start;
            }

            before = samples[n - 1];
            decoding.write (samples, (size_t) n);

            for (const auto& f : decoding.takeFrames())
            {
                const auto expected = ref.labelOf (decodedFrames);
                ASSERT_EQ (f.time, expected) << "frame " << decodedFrames << ": " << text (f.time) << ", expected "
                                             << text (expected);
                // libltc measures a frame's start by the speed of the frames before it.
                if (decodedFrames > 0)
                {
                    ASSERT_NEAR ((double) f.startSample, (double) frameStartOf (decodedFrames), 2.0) << decodedFrames;
                }
                ++decodedFrames;
            }
        }

        // libltc reports a frame once it has read its end.
        EXPECT_GE (decodedFrames, ref.frameOf (total - 1));
        EXPECT_LE (decodedFrames, ref.frameOf (total - 1) + 1);
    }

} // namespace TimelineReference
