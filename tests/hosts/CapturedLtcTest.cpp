// The check of a host's recording must hold for any recording of a correct
// plug-in, wherever the recording starts or ends inside the MIDI loop, and
// must still fail for a wrong one.

#include "CapturedLtc.h"

#include "engine/LtcGenerator.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;
    // At 48000 Hz the note lasts 1.5 s of a 2 s loop. A frame is 1920 samples, so the note ends
    // halfway through its 38th frame.
    const NoteLoop loop{{5, 0, 0, 0}, 72000, 96000};

    /** What a correct plug-in sends: the Point IN's signal for each note. */
    std::vector<float> recording (int64_t firstNote, int64_t length, const Timecode& start = loop.pointIn)
    {
        std::vector<float> samples ((size_t)length, 0.0f);

        // firstNote may be negative: the recording then begins inside that note.
        for (auto note = firstNote; note < length; note += loop.loopLength)
        {
            // With note at -1919, from is 0 and the first sample kept is number 1919 of the note's
            // signal.
            const auto from = std::max<int64_t> (note, 0);
            const auto to = std::min (note + loop.noteLength, length);

            LtcGenerator generator;
            generator.prepare (rate);
            generator.startGenerator (start);
            juce::AudioBuffer<float> sent (1, (int)loop.noteLength);
            // The whole note is rendered even when part of it is cut off, so i - note can index it
            // directly. The check renders its reference with renderSamplesPerSample, so both ways
            // of rendering must give equal samples.
            generator.renderSamples (sent, 0, (int)loop.noteLength);

            for (auto i = from; i < to; ++i)
                samples[(size_t)i] = sent.getSample (0, (int)(i - note));
        }

        return samples;
    }

    TEST (CapturedLtcCheck, HoldsWhereverTheRecordingEnds)
    {
        // Three whole notes, then the recording ends this far into the fourth.
        const int64_t fourthNote = 1000 + 3 * loop.loopLength;

        // The values lie around the first two frame boundaries and the note's end; -1 and 0 leave
        // no fourth stretch at all.
        for (int64_t tail : {-1, 0, 1, 2, 1919, 1920, 1921, 3839, 3840, 3841, 40000, 71999, 72000, 72001})
        {
            CapturedLtcSummary summary;
            const auto result = checkCapturedLtc (recording (1000, fourthNote + tail), rate, loop, 3, summary);
            EXPECT_TRUE (result.wasOk()) << tail << " samples into the note: " << result.getErrorMessage();
            // At 72000 the fourth note touches the end and counts as cut; at 72001 one silent
            // sample follows it and it is complete.
            EXPECT_EQ (summary.completeNotes, tail > loop.noteLength ? 4 : 3) << tail;
        }
    }

    TEST (CapturedLtcCheck, HoldsWhereverTheRecordingStarts)
    {
        // The first stretch starts at sample 0 and is skipped, and the last is cut by the end. For
        // 1, whole notes begin at 95999, 191999 and 287999, and one more sample sounds at 383999.
        for (int64_t intoTheNote : {1, 1919, 1920, 50000, 71999})
        {
            CapturedLtcSummary summary;
            const auto result =
                checkCapturedLtc (recording (-intoTheNote, 4 * loop.loopLength), rate, loop, 3, summary);
            EXPECT_TRUE (result.wasOk()) << intoTheNote << ": " << result.getErrorMessage();
            EXPECT_EQ (summary.completeNotes, 3) << intoTheNote;
        }
    }

    TEST (CapturedLtcCheck, FailsForAWrongRecording)
    {
        CapturedLtcSummary summary;

        // Length and spacing are right, so only the comparison with the reference can find the
        // label that is one frame late.
        auto wrongStart = recording (1000, 4 * loop.loopLength, {5, 0, 0, 1});
        EXPECT_TRUE (checkCapturedLtc (wrongStart, rate, loop, 3, summary).getErrorMessage().contains ("differs"));

        auto shortNote = recording (1000, 4 * loop.loopLength);
        // Silences the last sample of the second note, which then lasts 71999 samples.
        shortNote[(size_t)(1000 + loop.loopLength + loop.noteLength - 1)] = 0.0f;
        EXPECT_TRUE (checkCapturedLtc (shortNote, rate, loop, 3, summary).getErrorMessage().contains ("lasts"));

        auto late = recording (1000, 4 * loop.loopLength);
        // Five more silent samples before the second note leave its length alone but put it 96005
        // samples after the first.
        late.insert (late.begin() + 1000 + loop.loopLength - 10, 5, 0.0f);
        EXPECT_TRUE (checkCapturedLtc (late, rate, loop, 3, summary).getErrorMessage().contains ("one loop"));

        // This recording is correct and holds three whole notes; only the demand for four fails.
        EXPECT_TRUE (checkCapturedLtc (recording (1000, 3 * loop.loopLength), rate, loop, 4, summary)
                         .getErrorMessage()
                         .contains ("3 complete notes, expected at least 4"));
    }
} // namespace
