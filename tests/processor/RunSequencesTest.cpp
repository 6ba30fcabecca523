// Sequences of blocks written by hand, with the stretches of LTC they must
// give written out: where each run begins and ends, counted in samples from
// the first block's first sample, and the time whose frame begins there. The
// samples follow from those stretches alone (tests/support/RunIntervals.h
// renders them), so each case checks the processor sample by sample, and
// checks that the model which the random and threaded tests trust reads the
// rules as the case does.
//
// At 48 kHz, with the Point IN 01:MM:00:00 (MM 0 unless a block says), slots
// 3 and 4 holding 02:00:00:00, slot 9 23:59:59:24 and slot 50 empty. A frame
// started at bit 0 lasts 1,921 samples (the first bit 25, the 79 others 24),
// each later one 1,920.

#include "support/CaseName.h"
#include "support/FakePlayHead.h"
#include "support/ProcessorHarness.h"
#include "support/RunIntervals.h"
#include "support/UnsortedMidi.h"

#include "engine/TimecodeCounting.h"

#include <gtest/gtest.h>

namespace
{
    using juce::MidiMessage;

    // A velocity of 0 turns the message into a release, as MIDI defines it; one case ends a run
    // with on (60, 7, 0).
    MidiMessage on (int note, int channel = 1, juce::uint8 velocity = 100)
    {
        return MidiMessage::noteOn (channel, note, velocity);
    }

    MidiMessage off (int note, int channel = 1) { return MidiMessage::noteOff (channel, note); }

    // The controller comes first and the channel second, the reverse of JUCE's order. The default
    // value 0 suits the release-all controllers 120 and 123.
    MidiMessage cc (int controller, int channel = 1, int value = 0)
    {
        return MidiMessage::controllerEvent (channel, controller, value);
    }

    struct Event
    {
        // Counted from the block's own first sample. It may equal or exceed numSamples: position
        // 600 in a block of 512 takes effect at the first sample of the next block, 512 from the
        // start.
        int position;
        MidiMessage message;
        // MidiBuffer::addEvent sorts by position, so an event marked here takes another way into
        // the buffer; see toBuffer.
        bool appended = false; // put at the buffer's end, out of position order, as a host may
    };

    // What the host hands over for one block. The settings are not carried on from the block
    // before: one that leaves out run switches RUN off, and one that leaves out minutes moves the
    // Point IN back to minute 0.
    struct Block
    {
        // May be 0: such a block adds no samples to the timeline, but its events still count.
        int numSamples;
        std::vector<Event> events;
        bool run = false;
        // 0 selects the Point IN; other numbers count slots from 1.
        int preset = 0;
        int minutes = 0; // of the Point IN
        Transport transport = Transport::playing;
    };

    struct SequenceCase
    {
        const char* name;
        std::vector<Block> blocks;
        // Start, end and time of each run, with the end exclusive. A note on at 100 in the first
        // block of 512 and its release at 200 in the third give 100 to 1024 + 200 = 1224. A
        // restart ends one run and begins the next at the same sample.
        std::vector<RunInterval> runs;
        bool generatingAfter;
        // Counted from midnight at 25 frames a second: 01:00:00:00 is 3600 * 25 = 90000 and
        // 01:05:00:00 is 3900 * 25 = 97500. A last run of 4512 samples is past two frames (1921 +
        // 1920 = 3841), so it shows 90002.
        int32_t shownAfter; // displayFrameNumber after the last block
    };

    constexpr double rate = 48000.0;
    // pointIn and pointIn5 must match the time playBlocks builds from a block's minutes, 0 and 5,
    // and slot3 and slot9 the frame numbers in slots().
    const Timecode pointIn{1, 0, 0, 0}, pointIn5{1, 5, 0, 0}, slot3{2, 0, 0, 0}, slot9{23, 59, 59, 24};

    // The presets as the model sees them: preset n sits at index n - 1, as a frame number at 25
    // fps, with -1 for an empty slot. They must hold the same times that playBlocks saves in the
    // processor, or model and processor would run from different targets.
    std::array<int32_t, 127> slots()
    {
        // A std::array of integers starts out uninitialised, so the fill has to come before the
        // single slots are set.
        std::array<int32_t, 127> s;
        s.fill (-1);
        s[2] = s[3] = 180000; // 02:00:00:00
        s[8] = 2159999;       // 23:59:59:24
        return s;
    }

    // Builds the buffer in two passes, so the appended events end up behind the sorted ones
    // wherever they stand in the list. With events at 100, 300 and 400 and an appended one at 200,
    // a reader meets 200 last, after it has already reached sample 400.
    juce::MidiBuffer toBuffer (const std::vector<Event>& events)
    {
        juce::MidiBuffer midi;

        for (const auto& e : events)
            if (!e.appended)
                midi.addEvent (e.message, e.position);

        for (const auto& e : events)
            if (e.appended)
                appendUnsorted (midi, e.message, e.position);

        return midi;
    }

    /** Fills slots 3, 4 and 9, then plays the blocks through the processor as
        a host would, with each block's settings and transport, and hands each
        rendered block with its events to eachBlock.
    */
    template <typename EachBlock>
    void playBlocks (ProcessorHarness& h, const std::vector<Block>& blocks, EachBlock&& eachBlock)
    {
        // A slot is filled by saving the current Point IN, so the Point IN is moved to each time
        // first. That leaves it at slot 9's time, which the first block's settings replace before
        // anything is rendered.
        for (const auto& [number, time] : {std::pair{3, slot3}, std::pair{4, slot3}, std::pair{9, slot9}})
        {
            h.setPointIn (time);
            h.processor.savePointInToPreset (number);
        }

        // The processor keeps a plain pointer to its play head, so these have to outlive the loop
        // below.
        FakePlayHead playing (FakePlayHead::Mode::playing), stopped (FakePlayHead::Mode::stopped),
            noPosition (FakePlayHead::Mode::noPosition);

        for (const auto& b : blocks)
        {
            // The settings go in before the block is processed, so a change of target or RUN
            // belongs to the block's first sample, where the written-out runs expect it.
            h.setPointIn ({1, b.minutes, 0, 0});
            h.set (ParamIds::run, b.run ? 1.0f : 0.0f);
            h.set (ParamIds::preset, (float)b.preset);
            h.processor.setPlayHead (b.transport == Transport::none      ? nullptr
                                     : b.transport == Transport::playing ? &playing
                                     : b.transport == Transport::stopped ? &stopped
                                                                         : &noPosition);

            // Built once and kept const, so eachBlock gets the very events the processor was given
            // and can feed them to the model.
            const auto events = toBuffer (b.events);
            eachBlock (b, events, h.process (b.numSamples, events));
        }

        // The play heads above end with this function while the harness lives on in the caller, so
        // the processor must let go of them here.
        h.processor.setPlayHead (nullptr);
    }

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
    // instead of the bytes of the struct.
    void PrintTo (const SequenceCase& c, std::ostream* out) { *out << c.name; }

    class RunSequences : public testing::TestWithParam<SequenceCase>
    {
    };

    // Checks the stretches in three ways: the model's intervals from the whole sequence at once,
    // the processor's samples, and the samples of the model fed block by block. The last two are
    // compared with one rendering of c.runs, not with each other, so a failure tells which of them
    // departs from the case.
    TEST_P (RunSequences, LtcRunsExactlyInTheStretchesWrittenOut)
    {
        const auto& c = GetParam();
        int64_t total = 0;

        for (const auto& b : c.blocks)
            total += b.numSamples;

        const auto expected = renderRuns (c.runs, total, rate);

        // The model reads the rules as the case does.
        std::vector<RunBlock> modelBlocks;

        for (const auto& b : c.blocks)
        {
            RunBlock m;
            m.numSamples = b.numSamples;
            m.runOn = b.run;
            // The target is worked out per block from its preset and Point IN, so a preset change
            // between slots with equal times gives the same target and no new run.
            m.target = runTarget (b.preset, {1, b.minutes, 0, 0}, slots());
            m.transport = b.transport;

            // Goes through toBuffer rather than the list, so the model reads the events in the
            // order the processor does, appended ones last.
            for (const auto event : toBuffer (b.events))
                m.events.push_back (RunEvent::from (event.getMessage(), event.samplePosition));

            modelBlocks.push_back (m);
        }

        // An EXPECT, so a model that disagrees does not keep the processor's own samples from
        // being checked.
        EXPECT_EQ (runIntervals (modelBlocks), c.runs) << "the model";

        // The processor, and the model followed block by block, send those samples.
        ProcessorHarness h (rate, 4096);
        RunRulesFollower follower (rate);
        follower.slots = slots();
        std::vector<float> sent, followed;
        // Gathered here and asserted after playBlocks, because an ASSERT inside the lambda would
        // leave the lambda and not the test.
        bool channelsAgree = true;

        playBlocks (h, c.blocks, [&] (const Block& b, const juce::MidiBuffer& events, const juce::AudioBuffer<float>& block)
        {
            for (int i = 0; i < b.numSamples; ++i)
            {
                channelsAgree = channelsAgree && block.getSample (0, i) == block.getSample (1, i);
                sent.push_back (block.getSample (0, i));
            }

            // The follower needs the same settings as the processor had for this block, set before
            // block() is called.
            follower.runOn = b.run;
            follower.preset = b.preset;
            follower.pointIn = {1, b.minutes, 0, 0};
            const auto part = follower.block (b.numSamples, events, b.transport);
            followed.insert (followed.end(), part.begin(), part.end());
        });

        // Only the left channel was kept in sent, so the comparison below speaks for both channels
        // just when this holds.
        ASSERT_TRUE (channelsAgree);

        // Exact equality without a tolerance: a run that begins or ends one sample off fails. The
        // loop stops at the first difference, and its index counts from the first block's first
        // sample, like the runs.
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ (sent[i], expected[i]) << "the processor, sample " << i;
            ASSERT_EQ (followed[i], expected[i]) << "the model block by block, sample " << i;
        }

        EXPECT_EQ (h.processor.isGenerating.load(), c.generatingAfter);
        EXPECT_EQ (h.processor.getShownFrameNumber(), c.shownAfter);
        EXPECT_EQ (follower.running(), c.generatingAfter);
        EXPECT_EQ (follower.displayedFrame(), c.shownAfter);
    }

    // clang-format off
    const auto sequenceCases = testing::Values (
        SequenceCase { "NoteHeldAcrossBlocksRunsUntilItsRelease",
                       { { 512, { { 100, on (60) } } }, { 512, {} }, { 512, { { 200, off (60) } } } },
                       { { 100, 1224, pointIn } }, false, 90000 },
        SequenceCase { "EachNoteOnStartsOverAndTheLastReleaseStops",
                       { { 512, { { 0, on (60) }, { 300, on (62) } } }, { 512, { { 100, off (60) }, { 400, off (62) } } } },
                       { { 0, 300, pointIn }, { 300, 912, pointIn } }, false, 90000 },
        SequenceCase { "RepeatedNoteOnStartsOverButCountsOnce",
                       { { 512, { { 10, on (60) } } }, { 512, { { 20, on (60) } } }, { 512, { { 30, off (60) } } } },
                       { { 10, 532, pointIn }, { 532, 1054, pointIn } }, false, 90000 },
        SequenceCase { "VelocityZeroNoteOnOnAnotherChannelReleases",
                       { { 512, { { 50, on (60, 3) } } }, { 512, { { 70, on (60, 7, 0) } } } },
                       { { 50, 582, pointIn } }, false, 90000 },
        SequenceCase { "StopNoteWithRunOffStopsAndForgetsTheHeldNotes",
                       { { 512, { { 0, on (60) }, { 100, on (62) } } },
                         { 512, { { 50, on (37) }, { 60, off (60) }, { 70, off (62) } } }, { 512, {} } },
                       { { 0, 100, pointIn }, { 100, 562, pointIn } }, false, 90000 },
        SequenceCase { "StopNoteWithRunOnGoesOnButReleasesTheNotes",
                       { { 512, { { 100, on (60) }, { 200, on (37) } }, true }, { 512, {} } },
                       { { 0, 100, pointIn }, { 100, 512, pointIn } }, false, 90000 },
        SequenceCase { "AllNotesOffAndAllSoundOffOnAnyChannelRelease",
                       { { 512, { { 0, on (60) }, { 10, on (61, 5) } } }, { 512, { { 100, cc (123, 16) } } },
                         { 512, { { 0, on (62) }, { 300, cc (120, 2) } } } },
                       { { 0, 10, pointIn }, { 10, 612, pointIn }, { 1024, 1324, pointIn } }, false, 90000 },
        SequenceCase { "ReleaseAllWithRunOnKeepsRunningButReleasesTheNotes",
                       { { 512, { { 50, on (60) }, { 100, cc (123) } }, true }, { 512, {}, true }, { 512, {} } },
                       { { 0, 50, pointIn }, { 50, 1024, pointIn } }, false, 90000 },
        SequenceCase { "NoteOnPastTheBlockEndBeginsBitZeroAtTheNextBlock",
                       { { 512, { { 600, on (60) } } }, { 512, { { 512, off (60) } } } },
                       { { 512, 1024, pointIn } }, false, 90000 },
        SequenceCase { "NoteOnAtTheBlockEndThenATargetChangeStartsAtTheNewTarget",
                       { { 512, { { 512, on (60) } } }, { 512, {}, false, 0, 5 } },
                       { { 512, 1024, pointIn5 } }, true, 97500 },
        SequenceCase { "EventOutOfPositionOrderActsAtTheEarlierEventsSample",
                       { { 512, { { 100, on (60) }, { 300, on (62) }, { 400, off (60) }, { 200, off (62), true } } } },
                       { { 100, 300, pointIn }, { 300, 400, pointIn } }, false, 90000 },
        SequenceCase { "StoppedTransportReleasesTheNotesAtEachBlockStart",
                       { { 512, { { 100, on (60) } }, false, 0, 0, Transport::stopped }, { 512, {}, false, 0, 0, Transport::stopped },
                         { 512, { { 0, on (61) } } }, { 512, {}, false, 0, 0, Transport::none },
                         { 512, {}, false, 0, 0, Transport::noPosition } },
                       { { 100, 512, pointIn }, { 1024, 2560, pointIn } }, true, 90000 },
        SequenceCase { "RunOnGoesOnThroughAStoppedTransport",
                       { { 512, { { 100, on (60) } }, true, 0, 0, Transport::stopped }, { 512, {}, true, 0, 0, Transport::stopped },
                         { 512, {}, false, 0, 0, Transport::stopped } },
                       { { 0, 100, pointIn }, { 100, 1024, pointIn } }, false, 90000 },
        SequenceCase { "RunToggledBetweenBlocks",
                       { { 512, {}, true }, { 512, {}, true }, { 512, {} }, { 512, {}, true } },
                       { { 0, 1024, pointIn }, { 1536, 2048, pointIn } }, true, 90000 },
        SequenceCase { "HeldNoteKeepsTheRunGoingAfterRunOff",
                       { { 512, { { 200, on (60) } }, true }, { 512, {} }, { 512, { { 100, off (60) } } } },
                       { { 0, 200, pointIn }, { 200, 1124, pointIn } }, false, 90000 },
        SequenceCase { "TargetChangeWhileRunningStartsOverAtTheNextBlock",
                       { { 512, {}, true }, { 512, {}, true, 0, 5 }, { 512, {}, true, 0, 5 }, { 512, {}, true } },
                       { { 0, 512, pointIn }, { 512, 1536, pointIn5 }, { 1536, 2048, pointIn } }, true, 90000 },
        SequenceCase { "TargetChangeWithANoteHeldStartsOverToo",
                       { { 512, { { 100, on (60) } } }, { 512, {}, false, 0, 5 }, { 512, { { 10, off (60) } }, false, 0, 5 } },
                       { { 100, 512, pointIn }, { 512, 1034, pointIn5 } }, false, 97500 },
        // Slot 4 holds the same time as slot 3; slot 50 is empty, so the
        // Point IN, which preset 0 then selects again. The run from slot 9
        // crosses midnight, and the last one is into its third frame.
        SequenceCase { "PresetChangesStartOverUnlessTheTimeStaysTheSame",
                       { { 512, {}, true, 3 }, { 512, {}, true, 4 }, { 4000, {}, true, 9 }, { 512, {}, true, 50 },
                         { 4000, {}, true, 0 } },
                       { { 0, 1024, slot3 }, { 1024, 5024, slot9 }, { 5024, 9536, pointIn } }, true, 90002 },
        SequenceCase { "OtherMessagesAndUnheldNoteOffsChangeNothing",
                       { { 512, { { 0, on (60) } } },
                         { 512, { { 10, cc (64, 1, 127) }, { 20, MidiMessage::programChange (1, 5) },
                                  { 30, MidiMessage::pitchWheel (1, 9000) }, { 40, off (61) }, { 50, off (37) },
                                  { 60, MidiMessage::aftertouchChange (1, 60, 50) }, { 70, MidiMessage::midiClock() } } },
                         { 512, {} } },
                       { { 0, 1536, pointIn } }, true, 90000 },
        SequenceCase { "EmptyBlocksCarryTheirEvents",
                       { { 0, { { 0, on (60) } } }, { 300, {} }, { 0, { { 0, off (60) } } }, { 200, {} } },
                       { { 0, 300, pointIn } }, false, 90000 });
    // clang-format on

    INSTANTIATE_TEST_SUITE_P (Cases, RunSequences, sequenceCases, CaseName{});

    /** What the runs sound like at another frame rate: each run renders from
        its time (moved where the rate lacks it) with the engine, whose signal
        at every rate the decoding tests prove against libltc.
    */
    std::vector<float> renderRunsAtRate (const std::vector<RunInterval>& runs, int64_t numSamples, int rateChoice)
    {
        // Zeros stand for the silence before, between and after the runs, so the comparison also
        // catches signal where there should be none.
        std::vector<float> out ((size_t) numSamples, 0.0f);
        const auto format = FrameRateChoice::timecodeFormat (rateChoice);

        for (const auto& run : runs)
        {
            // A new generator for each run, so nothing of the previous run's signal or position
            // carries over into the next.
            LtcGenerator generator;
            LtcFrameFormat frameFormat;
            frameFormat.timecode = format;
            // The format goes in before the start, so that the run's first frame is already at
            // this rate.
            generator.changeFrameFormatAtNextFrame (frameFormat);
            generator.prepare (rate);
            // A label may not exist at the rate: 23:59:59:24 has no place at 24 fps, whose frames
            // go from 0 to 23.
            generator.startGenerator (timecodeAtRate (run.from, format));
            // Cut at the end of out, which the copy below would otherwise overrun. A run must not
            // start beyond numSamples, or the length would be negative.
            const auto length = (int) (std::min (run.end, numSamples) - run.start);
            // At least one sample, so that a run of no length still has a valid buffer.
            juce::AudioBuffer<float> buffer (1, std::max (length, 1));
            generator.renderSamplesPerSample (buffer, 0, length);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + length, out.begin() + run.start);
        }

        return out;
    }

    class RunSequencesAtEveryRate : public testing::TestWithParam<SequenceCase>
    {
    };

    // The same rules at every other frame rate: LTC runs in the same
    // stretches, each from its time at that rate.
    TEST_P (RunSequencesAtEveryRate, LtcRunsInTheSameStretches)
    {
        const auto& c = GetParam();
        int64_t total = 0;

        for (const auto& b : c.blocks)
            total += b.numSamples;

        for (int rateChoice = 0; rateChoice < FrameRateChoice::numChoices; ++rateChoice)
        {
            // The test above covers 25 fps, and with it the displayed frame.
            if (rateChoice == FrameRateChoice::fps25)
                continue;

            // All rates share one test, so the trace names the one that failed. A failed ASSERT
            // below also ends the test, leaving the later rates untried.
            SCOPED_TRACE ("FRAME_RATE " + std::to_string (rateChoice));
            const auto expected = renderRunsAtRate (c.runs, total, rateChoice);

            // A new processor per rate, with the rate set before playBlocks saves the slots and
            // sends the first block.
            ProcessorHarness h (rate, 4096);
            h.set (ParamIds::frameRate, (float) rateChoice);
            std::vector<float> sent;

            playBlocks (h, c.blocks, [&sent] (const Block& b, const juce::MidiBuffer&, const juce::AudioBuffer<float>& block)
            { sent.insert (sent.end(), block.getReadPointer (0), block.getReadPointer (0) + b.numSamples); });

            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (sent[i], expected[i]) << "sample " << i;

            // shownAfter is not checked here, because it counts frames at 25 fps.
            EXPECT_EQ (h.processor.isGenerating.load(), c.generatingAfter);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Cases, RunSequencesAtEveryRate, sequenceCases, CaseName{});
} // namespace
