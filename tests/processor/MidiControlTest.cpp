#include "support/CaseName.h"
#include "support/FakePlayHead.h"
#include "support/LtcDecoding.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    using juce::MidiMessage;

    struct Event
    {
        int position;
        MidiMessage message;
    };

    MidiMessage on (int note, int channel = 1, juce::uint8 velocity = 100)
    {
        return MidiMessage::noteOn (channel, note, velocity);
    }

    MidiMessage off (int note, int channel = 1) { return MidiMessage::noteOff (channel, note); }
    MidiMessage cc (int controller, int value = 0, int channel = 1)
    {
        return MidiMessage::controllerEvent (channel, controller, value);
    }

    juce::MidiBuffer toBuffer (const std::vector<Event>& events)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.message, e.position);
        return midi;
    }

    /** The samples a generator started at t sends, for comparison. */
    std::vector<float> referenceLtc (const Timecode& t, double sampleRate, int numSamples)
    {
        LtcGenerator g;
        g.prepare (sampleRate);
        g.startGenerator (t);
        juce::AudioBuffer<float> b (1, numSamples);
        g.renderSamplesPerSample (b, 0, numSamples);
        return { b.getReadPointer (0), b.getReadPointer (0) + numSamples };
    }

    //==============================================================================
    /** One block with MIDI events. The expected output is described by where
        the LTC runs ([ltcFrom, ltcTo), silence elsewhere) and the samples at
        which bit 0 of the target frame begins (a start or a start over).
    */
    struct MidiCase
    {
        const char* name;
        bool runOn;
        std::vector<Event> events;
        int ltcFrom, ltcTo; // ltcFrom == ltcTo: silent block
        std::vector<int> startsAt;
        bool generatingAfter;
    };

    class MidiControl : public testing::TestWithParam<MidiCase> {};

    TEST_P (MidiControl, EventsActAtTheirSample)
    {
        const auto& c = GetParam();
        constexpr int blockSize = 512;
        const Timecode target { 1, 2, 3, 4 };

        ProcessorHarness h;
        h.setPointIn (target);
        h.set (ParamIds::run, c.runOn ? 1.0f : 0.0f);

        // With RUN on, the block before starts the generator, so that this
        // block shows what the events do to a running signal.
        if (c.runOn)
            h.process (100);

        const auto block = h.process (blockSize, toBuffer (c.events));
        const auto* left = block.getReadPointer (0);
        const auto* right = block.getReadPointer (1);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (left[i], right[i]) << "sample " << i;
            const bool inLtc = i >= c.ltcFrom && i < c.ltcTo;
            const auto expectedMagnitude = inLtc ? 0.5f : 0.0f;
            ASSERT_EQ (std::abs (left[i]), expectedMagnitude) << "sample " << i << (inLtc ? " should carry LTC" : " should be silent");
        }

        const auto reference = referenceLtc (target, 48000.0, blockSize);

        for (size_t s = 0; s < c.startsAt.size(); ++s)
        {
            const auto from = c.startsAt[s];
            const auto to = s + 1 < c.startsAt.size() ? c.startsAt[s + 1] : c.ltcTo;
            for (int i = from; i < to; ++i)
                ASSERT_EQ (left[i], reference[(size_t) (i - from)]) << "start at " << from << ", sample " << i;
        }

        EXPECT_EQ (h.processor.isGenerating.load(), c.generatingAfter);

        if (! c.generatingAfter)
        {
            EXPECT_EQ (h.processor.getShownFrameNumber(), frameNumberFromTimecode (target));
        }
    }

    INSTANTIATE_TEST_SUITE_P (Blocks, MidiControl, testing::Values (
        MidiCase { "NoteOnStartsAtItsSample", false, { { 100, on (60) } }, 100, 512, { 100 }, true },
        MidiCase { "NoteOffStopsAtItsSample", false, { { 100, on (60) }, { 300, off (60) } }, 100, 300, { 100 }, false },
        MidiCase { "FurtherNoteStartsOverAndReleasingOneKeepsRunning", false,
                   { { 0, on (60) }, { 100, on (62) }, { 200, off (60) }, { 400, off (62) } }, 0, 400, { 0, 100 }, false },
        MidiCase { "RepeatedNoteOnCountsOnce", false,
                   { { 0, on (60) }, { 100, on (60) }, { 200, off (60) } }, 0, 200, { 0, 100 }, false },
        MidiCase { "VelocityZeroIsNoteOff", false, { { 0, on (60) }, { 150, on (60, 1, 0) } }, 0, 150, { 0 }, false },
        MidiCase { "NoteOffOnAnotherChannelReleases", false, { { 0, on (60, 3) }, { 150, off (60, 9) } }, 0, 150, { 0 }, false },
        MidiCase { "StopNoteStopsAndForgetsHeldNotes", false,
                   { { 0, on (60) }, { 10, on (62) }, { 200, on (37) }, { 300, off (60) }, { 310, off (62) } },
                   0, 200, { 0, 10 }, false },
        MidiCase { "StopNoteAloneWhileStopped", false, { { 50, on (37) } }, 0, 0, {}, false },
        MidiCase { "StopNoteWithRunOnGoesOn", true, { { 100, on (60) }, { 200, on (37) } }, 0, 512, { 100 }, true },
        MidiCase { "NoteOffOfTheStopNoteIsIgnored", false, { { 0, on (60) }, { 100, off (37) } }, 0, 512, { 0 }, true },
        MidiCase { "NoteOffOfAnUnheldNoteIsIgnored", false, { { 0, on (60) }, { 100, off (61) } }, 0, 512, { 0 }, true },
        MidiCase { "AllNotesOffStops", false, { { 0, on (60, 2) }, { 250, cc (123, 0, 16) } }, 0, 250, { 0 }, false },
        MidiCase { "AllSoundOffStops", false, { { 0, on (60) }, { 260, cc (120) } }, 0, 260, { 0 }, false },
        MidiCase { "ReleaseAllWithRunOnKeepsRunning", true, { { 100, cc (123) } }, 0, 512, {}, true },
        MidiCase { "OtherMessagesChangeNothing", false,
                   { { 10, cc (64, 127) }, { 20, MidiMessage::programChange (1, 5) }, { 30, MidiMessage::pitchWheel (1, 9000) },
                     { 40, MidiMessage::aftertouchChange (1, 60, 50) }, { 50, MidiMessage::channelPressureChange (1, 50) },
                     { 60, MidiMessage::midiClock() }, { 70, MidiMessage::midiStart() }, { 80, MidiMessage::quarterFrame (1, 2) } },
                   0, 0, {}, false },
        MidiCase { "OtherMessagesDoNotRestartARunningSignal", true,
                   { { 10, cc (64, 127) }, { 20, MidiMessage::programChange (1, 5) }, { 30, MidiMessage::pitchWheel (1, 0) } },
                   0, 512, {}, true },
        MidiCase { "NoteOnWithRunOnStartsOver", true, { { 300, on (72) } }, 0, 512, { 300 }, true },
        MidiCase { "NoteOffWithRunOnKeepsRunning", true, { { 100, on (72) }, { 300, off (72) } }, 0, 512, { 100 }, true },
        MidiCase { "EventAtTheBlockEndActsAfterIt", false, { { 512, on (60) } }, 0, 0, {}, true },
        MidiCase { "EventPastTheBlockEndActsAfterIt", false, { { 100000, on (60) } }, 0, 0, {}, true },
        MidiCase { "EventBeforeTheBlockActsAtItsStart", false, { { -20, on (60) } }, 0, 512, { 0 }, true },
        MidiCase { "NoteOnAndOffOnOneSample", false, { { 100, on (60) }, { 100, off (60) } }, 0, 0, {}, false }),
        CaseName{});

    //==============================================================================
    TEST (MidiControl, MalformedNoteNumbersAndShortMessagesAreIgnored)
    {
        ProcessorHarness h;
        juce::MidiBuffer midi;
        const juce::uint8 badNote[] = { 0x90, 200, 100 };  // a data byte with its top bit set
        const juce::uint8 truncated[] = { 0x90, 60 };       // no velocity
        midi.addEvent (badNote, 3, 10);
        midi.addEvent (truncated, 2, 20);
        const auto block = h.process (256, midi);
        EXPECT_EQ (block.getMagnitude (0, 0, 256), 0.0f);
        EXPECT_FALSE (h.processor.isGenerating.load());
    }

    TEST (MidiControl, NoteOnAtTheBlockEndStartsTheNextBlockAtBitZero)
    {
        ProcessorHarness h;
        h.setPointIn ({ 2, 0, 0, 0 });
        h.process (512, toBuffer ({ { 512, on (60) } }));
        const auto next = h.process (512);
        const auto reference = referenceLtc ({ 2, 0, 0, 0 }, 48000.0, 512);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (next.getSample (0, i), reference[(size_t) i]) << i;
    }

    TEST (MidiControl, HeldNotesSurviveBlocksAndPrepareReleasesThem)
    {
        ProcessorHarness h;
        h.process (512, toBuffer ({ { 10, on (60) } }));
        for (int b = 0; b < 5; ++b)
            h.process (512);
        EXPECT_TRUE (h.processor.isGenerating.load());

        h.processor.prepareToPlay (48000.0, 512);
        h.process (512);
        EXPECT_FALSE (h.processor.isGenerating.load());
    }

    //==============================================================================
    struct TransportCase
    {
        const char* name;
        bool hasPlayHead;
        FakePlayHead::Mode mode;
        bool releasesNotes;
    };

    class HostTransport : public testing::TestWithParam<TransportCase> {};

    TEST_P (HostTransport, StoppedTransportReleasesNotesAtTheNextBlock)
    {
        const auto& c = GetParam();
        ProcessorHarness h;
        FakePlayHead head (c.mode);
        if (c.hasPlayHead)
            h.processor.setPlayHead (&head);

        const auto first = h.process (512, toBuffer ({ { 100, on (60) } }));
        EXPECT_EQ (first.getSample (0, 99), 0.0f);
        EXPECT_EQ (first.getSample (0, 100), 0.5f);
        EXPECT_EQ (std::abs (first.getSample (0, 511)), 0.5f) << "LTC runs to the end of the note's block";
        EXPECT_TRUE (h.processor.isGenerating.load());

        const auto second = h.process (512);
        EXPECT_EQ (h.processor.isGenerating.load(), ! c.releasesNotes);
        EXPECT_EQ (second.getMagnitude (0, 0, 512), c.releasesNotes ? 0.0f : 0.5f);

        // With RUN on, a stopped transport releases the notes but the signal goes on.
        h.set (ParamIds::run, 1.0f);
        h.process (512, toBuffer ({ { 0, on (61) } }));
        h.set (ParamIds::run, 0.0f);
        h.process (512);
        EXPECT_EQ (h.processor.isGenerating.load(), ! c.releasesNotes);

        h.processor.setPlayHead (nullptr);
    }

    INSTANTIATE_TEST_SUITE_P (PlayHeads, HostTransport, testing::Values (
        TransportCase { "NotPlaying", true, FakePlayHead::Mode::stopped, true },
        TransportCase { "Playing", true, FakePlayHead::Mode::playing, false },
        TransportCase { "NoPosition", true, FakePlayHead::Mode::noPosition, false },
        TransportCase { "NoPlayHead", false, FakePlayHead::Mode::stopped, false }),
        CaseName{});

    //==============================================================================
    TEST (MidiControl, DecodesFromTheNoteAndStartsOverAtTheTargetSecondsLater)
    {
        constexpr double rate = 44100.0;
        const Timecode target { 9, 59, 58, 0 };
        ProcessorHarness h (rate, 1024);
        h.setPointIn (target);

        LtcDecoding decoding (rate);
        std::vector<DecodedFrame> frames;
        int64_t written = 0;

        auto runBlock = [&] (int n, const std::vector<Event>& events)
        {
            const auto block = h.process (n, toBuffer (events));
            decoding.write (block.getReadPointer (0), (size_t) n);
            written += n;
            for (auto& f : decoding.takeFrames())
                frames.push_back (f);
        };

        runBlock (1024, {});
        const int64_t firstNote = written + 333;
        runBlock (1024, { { 333, on (60) } });
        while (written < 4 * 44100)
            runBlock (1024, {});

        const int64_t secondNote = written + 700;
        runBlock (1024, { { 700, on (64) } });
        while (written < 7 * 44100)
            runBlock (1024, {});

        // Frames from the first note up to the second, then from the target again.
        const auto restart = std::find_if (frames.begin() + 1, frames.end(),
                                           [&] (const DecodedFrame& f) { return f.time == target; });
        ASSERT_NE (restart, frames.end());

        const std::vector<DecodedFrame> beforeRestart (frames.begin(), restart);
        const std::vector<DecodedFrame> afterRestart (restart, frames.end());
        ASSERT_GE (beforeRestart.size(), 90u);
        ASSERT_GE (afterRestart.size(), 70u);

        // libltc adapts its bit period to the signal, so after the silence
        // before the first note it locks on within the first frame, and at the
        // break of the restart its position estimate of that one frame wobbles.
        // The samples themselves are compared exactly in the table above.
        const auto firstIndex = (size_t) (frameNumberFromTimecode (beforeRestart.front().time) - frameNumberFromTimecode (target));
        EXPECT_LE (firstIndex, 1u);
        EXPECT_EQ (checkContinuousFrames (beforeRestart, target, rate, firstNote, 2.0, firstIndex), "");

        EXPECT_EQ (afterRestart.front().time, target);
        EXPECT_NEAR ((double) afterRestart.front().startSample, (double) secondNote, 8.0);
        const std::vector<DecodedFrame> settled (afterRestart.begin() + 1, afterRestart.end());
        EXPECT_EQ (checkContinuousFrames (settled, target, rate, secondNote, 2.0, 1), "");
    }
}
