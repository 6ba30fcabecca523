// Timeline mode sample for sample against the reference stream of
// TimelineReference.h, frame 0 at sample 0 carrying the target time. The
// processor runs under a scripted play head that plays, jumps, loops, stops
// and falls silent.

#include "support/CaseName.h"
#include "support/ProcessorHarness.h"
#include "support/TimelineReference.h"
#include "support/WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace
{
    using namespace TimelineReference;

    /** A host's play head as a script sets it. */
    struct ScriptedPlayHead : public juce::AudioPlayHead
    {
        // Decides which one time field getPosition() fills in, so a processor that reads only the
        // sample count gets nothing to go by under `seconds`.
        enum class Report { samples, seconds, none };
        Report report = Report::samples;
        // Counted in samples even when the report is in seconds; getPosition() does the
        // conversion.
        int64_t position = 0;
        bool playing = false;
        // Used only as the divisor for `seconds` reports, which lets a test shape the reported
        // seconds through it.
        double sampleRate = 48000.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            // With no position at all the playing flag is lost too, so the caller cannot tell a
            // stopped host from a running one.
            if (report == Report::none)
                return {};

            PositionInfo info;
            info.setIsPlaying (playing);

            if (report == Report::samples)
                info.setTimeInSamples (position);
            else
                info.setTimeInSeconds ((double) position / sampleRate);

            return info;
        }
    };

    /** One stretch of the host's transport: playing from `at`, or stopped there. */
    struct Stretch
    {
        // Start on the timeline, which may be negative. A start that differs from where the
        // previous stretch ended is a jump.
        double atSeconds;
        bool playing;
        // Length in audio time. It passes while stopped as well, though the position then stands
        // still.
        double seconds;
    };

    struct Case
    {
        std::string name;
        double sampleRate;
        std::string rate;
        // The label of the frame at sample 0, so the label at any position follows from this and
        // the position alone.
        Timecode origin;
        bool stillFrame;
        ScriptedPlayHead::Report report;
        bool onlyOnChange; // as JUCE's LV2 wrapper: a position only in a stretch's first block
        std::vector<Stretch> script;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the bytes
    // of the struct.
    void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

    // Each copy starts at `from` again, so every seam between copies is a jump back by `length`:
    // loop (1.2345, 2.5, 4) plays 1.2345 s to 3.7345 s four times.
    std::vector<Stretch> loop (double from, double length, int times)
    {
        return std::vector<Stretch> ((size_t) times, Stretch { from, true, length });
    }

    // The left operand has to be spelled out as a vector at the call, since a bare braced list
    // cannot stand beside a +.
    std::vector<Stretch> operator+ (std::vector<Stretch> a, const std::vector<Stretch>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    using R = ScriptedPlayHead::Report;

    // The generated cases start at 23:59:59:00, so 601.37 s lies well past midnight, and the jump
    // back to 0.4 s plays to 1.2 s and crosses midnight about a second into the timeline.
    std::vector<Case> cases()
    {
        // A stretch that starts where the last one ended runs on without a jump: 0.2 s plus 1.0345
        // s is 1.2345 s, where the loop begins. With the origin at 00:00:02:00, a start at -3 s
        // lies one second before midnight and plays across it. The still frame case stops at 1.013
        // s, or 48624 samples, which at 1920 samples a frame is 25.325 frames, so the stop cuts a
        // frame in two.
        std::vector<Case> c {
            { "PlaysFromZeroInRandomBlocks", 48000, "25", { 1, 0, 0, 0 }, false, R::samples, false, { { 0, true, 6 } } },
            { "JumpsForwardAndBack", 44100, "2997DF", { 10, 0, 0, 0 }, false, R::samples, false,
              { { 0, true, 1.5 }, { 3601.5, true, 1 }, { 0.7, true, 1 }, { 599.9, true, 1 }, { 0.01, true, 0.5 } } },
            { "LoopWrapsEveryTwoAndAHalfSeconds", 48000, "23976", { 0, 59, 58, 0 }, false, R::samples, false,
              std::vector<Stretch> { { 0.2, true, 1.0345 } } + loop (1.2345, 2.5, 4) },
            { "StopsAndRestarts", 96000, "30", { 5, 0, 0, 0 }, false, R::samples, false,
              { { 0, true, 1 }, { 1, false, 0.5 }, { 1, true, 1 }, { 2, false, 0.3 }, { 5, true, 1 } } },
            { "NegativePositionsGoBackAcrossMidnight", 48000, "24", { 0, 0, 2, 0 }, false, R::samples, false,
              { { -3, true, 5 }, { -3600.25, true, 1 } } },
            { "SecondsWhereNoSamplesAreGiven", 44100, "2997", { 12, 34, 56, 12 }, false, R::seconds, false,
              { { 12.345, true, 2 }, { 0, false, 0.2 }, { 1.5, true, 1 } } },
            { "StillFrameWhileStoppedLocatesAtTheNextFrame", 48000, "25", { 1, 0, 0, 0 }, true, R::samples, false,
              { { 0, true, 1.013 }, { 1.013, false, 0.5 }, { 7.3, false, 0.6 }, { 0.2, false, 0.31 },
                { 2, true, 1 }, { 3, false, 0.4 }, { 4, true, 0.4805 }, { 0.5, false, 0.3 } } },
            { "StillFrameFromSilenceAtDropFrame", 44100, "2997DF", { 0, 9, 59, 20 }, true, R::samples, false,
              { { 10.0, false, 0.5 }, { 0, true, 0.7 }, { 0.7, false, 0.6 } } },
            { "Lv2BlocksWithoutPositionBetweenReports", 48000, "25", { 2, 0, 0, 0 }, false, R::samples, true,
              { { 0, true, 3 }, { 40.1, true, 2 }, { 42.1, false, 0.5 }, { 10, true, 1 } } },
            { "Lv2StillFrame", 44100, "24", { 2, 0, 0, 0 }, true, R::samples, true,
              { { 0.5, true, 1 }, { 1.5, false, 0.5 }, { 30, false, 0.5 }, { 1, true, 0.5 } } },
        };

        // Every frame rate at each sample rate: a start far into the
        // timeline and a jump back.
        for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
            for (const auto& r : rates)
                c.push_back ({ std::string ("EveryRate") + r.name + "At" + std::to_string ((int) sampleRate), sampleRate,
                               r.name, { 23, 59, 59, 0 }, false, R::samples, false,
                               { { 601.37, true, 1.2 }, { 0.4, true, 0.8 } } });

        return c;
    }

    class TimelineMode : public testing::TestWithParam<Case>
    {
    };

    // Walks the script block by block and computes each expected sample from the position alone,
    // or from the still frame's own clock. One processor lives through the whole script, so
    // whatever it carries over from one stretch shows up in the next.
    TEST_P (TimelineMode, SendsTheReferenceStreamAtThePlayHeadsPosition)
    {
        const auto& c = GetParam();
        const auto& rate = rateNamed (c.rate);
        ProcessorHarness h (c.sampleRate, 1024);
        ScriptedPlayHead head;
        head.sampleRate = c.sampleRate;
        head.report = c.report;
        h.processor.setPlayHead (&head);
        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        h.set (ParamIds::whileStopped, (float) (c.stillFrame ? WhileStoppedChoice::stillFrame : WhileStoppedChoice::silent));
        h.set (ParamIds::frameRate, (float) rate.choice);
        h.setPointIn (c.origin);
        h.set (ParamIds::run, 1.0f); // no say in Timeline mode

        ReferenceStream ref { (int64_t) c.sampleRate, rate, numberOfLabel (c.origin, rate) };
        // The fixed seed repeats the same block sizes on every run with the same standard library,
        // so a failure can be reproduced.
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> blockSizes (1, 1024);
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        int blockNumber = 0;

        // The still frame, as the definition has it: its bit clock runs on
        // from what went out last, each frame that begins carrying the parked frame.
        bool sentPlaying = false, still = false;
        // `sentEnd` is the timeline sample after the last one played, `clock` the sample whose bit
        // timing the still frame has reached, and `carried` the frame number whose label it sends.
        // They outlive blocks and stretches, because a still frame runs on through both.
        int64_t sentEnd = 0, clock = 0, carried = 0;

        for (size_t s = 0; s < c.script.size(); ++s)
        {
            const auto& stretch = c.script[s];
            // Rounded, since a product that falls a hair below a whole number would lose a sample
            // if truncated, and adjoining stretches would no longer meet.
            auto position = (int64_t) std::llround (stretch.atSeconds * c.sampleRate);
            auto left = (int64_t) std::llround (stretch.seconds * c.sampleRate);
            bool first = true;

            while (left > 0)
            {
                // The cut to `left` makes each stretch end on a block boundary, as one report per
                // block can announce only one transport state.
                const auto n = (int) std::min<int64_t> (left, blockSizes (random));
                head.position = position;
                head.playing = stretch.playing;
                // After the first block the processor has to work out the position itself, while
                // the expectation below still uses the true one.
                head.report = (c.onlyOnChange && ! first) ? R::none : c.report;
                first = false;

                midi.clear();
                // The notes are there to be ignored: the reference knows nothing of them, so any
                // effect on the signal fails the comparison. The count runs across stretches;
                // block 15 sends note 37, block 5 note 60.
                if (++blockNumber % 5 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, blockNumber % 3 == 0 ? 37 : 60, (juce::uint8) 100), n / 2);
                if (blockNumber % 7 == 0)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                // Neither reallocates nor clears, so samples of earlier blocks can still be in the
                // buffer and the processor has to write its zeros when silent.
                buffer.setSize (2, n, false, false, true);
                h.processor.processBlock (buffer, midi);
                ASSERT_TRUE (midi.isEmpty());

                // While stopped the position does not move, so this stays the same for the whole
                // stretch.
                const auto parked = ref.frameOf (position);

                for (int i = 0; i < n; ++i)
                {
                    float expected = 0.0f;

                    if (stretch.playing)
                        expected = ref.at (position + i);
                    else if (c.stillFrame)
                    {
                        // Entered once per stop. After playing, the clock goes on at `sentEnd` and
                        // first finishes the frame that the stop cut off; out of silence there is
                        // nothing to finish, so it starts at the parked position.
                        if (! still)
                        {
                            clock = sentPlaying ? sentEnd : position;
                            carried = sentPlaying ? ref.frameOf (clock) : parked;
                            still = true;
                        }

                        // True on the first sample of a frame, the only place where the label may
                        // change, so no frame mixes two labels. In the 25 fps case the move to 7.3
                        // s comes with the clock at 72624; the old label goes on for 336 samples,
                        // until frame 38 begins at 72960, and only then does the parked frame 182
                        // go out.
                        if (ref.frameOf (clock) != ref.frameOf (clock - 1))
                            carried = parked;

                        // The clock gives the place within the frame and `carried` gives the
                        // content, so a parked label repeats without a break in the bit timing.
                        expected = ref.at (clock++, carried);
                    }

                    // Exact equality without a tolerance: a sample that is off by the last bit
                    // fails.
                    ASSERT_EQ (buffer.getSample (0, i), expected)
                        << "stretch " << s << ", timeline sample " << position + i << " (block offset " << i << ")";
                    ASSERT_EQ (buffer.getSample (1, i), expected);
                }

                // Updated only after the block, since the sample loop needs to know what the block
                // before it sent. Playing clears `still`, so the next stop picks up the clock
                // afresh from `sentEnd`.
                sentPlaying = stretch.playing;
                still = still && ! stretch.playing;
                if (stretch.playing)
                    sentEnd = position + n;

                // False for a stopped transport even while a still frame goes out.
                ASSERT_EQ (h.processor.isGenerating.load(), stretch.playing) << "stretch " << s;
                ASSERT_EQ (h.processor.timelineState.load(), stretch.playing
                                                                  ? GeneratorProcessor::TimelineState::playing
                                                                  : GeneratorProcessor::TimelineState::stopped);
                // While playing, the time shown is that of the block's last sample. When stopped
                // it is the parked frame at once, even if the signal is still finishing the frame
                // before.
                const auto shown = ref.labelOf (stretch.playing ? ref.frameOf (position + n - 1) : parked);
                ASSERT_EQ (h.processor.getShownTime().time, shown) << "stretch " << s;

                left -= n;
                if (stretch.playing)
                    position += n;
            }
        }

        // `head` is declared after `h` and so destroyed first; the processor has to let go of the
        // pointer before that.
        h.processor.setPlayHead (nullptr);
    }

    INSTANTIATE_TEST_SUITE_P (Script, TimelineMode, testing::ValuesIn (cases()), CaseName());

    // With no position since prepareToPlay(), nothing goes out whatever RUN
    // and the notes say, and the state says so; a position once given counts
    // only until the next prepare.
    TEST (TimelineModeWithoutPosition, IsSilent)
    {
        ProcessorHarness h (48000.0, 512);
        ScriptedPlayHead head;
        head.report = R::none;
        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        // Still frame rather than silence, so that a silent result can only come from the missing
        // position.
        h.set (ParamIds::whileStopped, (float) WhileStoppedChoice::stillFrame);
        h.set (ParamIds::run, 1.0f);

        const auto isSilent = [] (const juce::AudioBuffer<float>& b)
        {
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    if (b.getSample (ch, i) != 0.0f)
                        return false;
            return true;
        };

        // `silent` stands for three expectations at once: zero output, isGenerating false and the
        // state noPosition.
        struct Step { const char* what; bool attachHead; R report; bool prepareFirst; bool silent; };
        // The steps share one processor and depend on their order: the third gives a position so
        // that the fourth can show prepareToPlay() dropping it. Without that prepare, a block
        // lacking a position would carry on from the last report, as in the Lv2 cases.
        const Step steps[] = {
            { "no play head at all", false, R::none, false, true },
            { "a play head without a position", true, R::none, false, true },
            { "a position playing", true, R::samples, false, false },
            { "a new prepare forgets it", true, R::none, true, true },
        };

        for (const auto& step : steps)
        {
            if (step.prepareFirst)
                h.processor.prepareToPlay (48000.0, 512);

            head.report = step.report;
            head.playing = true;
            head.position = 1000;
            h.processor.setPlayHead (step.attachHead ? &head : nullptr);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            // Without a non-zero sample, a processor that left the buffer untouched would pass for
            // silent.
            buffer.setSample (0, 3, 0.25f); // whatever the host left there
            h.processor.processBlock (buffer, midi);

            EXPECT_EQ (isSilent (buffer), step.silent) << step.what;
            EXPECT_EQ (h.processor.isGenerating.load(), ! step.silent) << step.what;
            EXPECT_EQ (h.processor.timelineState.load() == GeneratorProcessor::TimelineState::noPosition, step.silent)
                << step.what;
            EXPECT_TRUE (midi.isEmpty()) << step.what;
        }

        h.processor.setPlayHead (nullptr);
    }

    // Positions no host should give: the signal stays LTC-shaped (every
    // sample 0 or +-level) and nothing hangs, also when a still frame stands
    // at the end of the timeline for a long time.
    TEST (TimelineModeBadPositions, NeitherCrashNorHang)
    {
        ProcessorHarness h (48000.0, 1024);
        ScriptedPlayHead head;
        h.processor.setPlayHead (&head);
        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        h.set (ParamIds::whileStopped, (float) WhileStoppedChoice::stillFrame);

        struct BadPosition { int64_t position; double seconds; R report; };
        // INT64_MAX - 100 is still a valid start, but adding the offsets of a 1024-sample block to
        // it would overflow partway through.
        const BadPosition cases[] = {
            { INT64_MAX, 0, R::samples }, { INT64_MIN, 0, R::samples }, { INT64_MAX - 100, 0, R::samples },
            { 0, 1e300, R::seconds },     { 0, -1e300, R::seconds },    { 0, std::nan (""), R::seconds },
            { 0, std::numeric_limits<double>::infinity(), R::seconds },
        };

        // One processor goes through all the cases, playing before stopped, so each still frame
        // follows blocks played at the same bad position.
        for (const auto& c : cases)
            for (const bool playing : { true, false })
            {
                head.position = c.position;
                head.report = c.report;
                head.sampleRate = c.report == R::seconds ? 1.0 : 48000.0; // so that position / rate is c.seconds
                head.playing = playing;

                // A position of 1 makes the reported seconds the plain reciprocal of the head's
                // sample rate.
                if (c.report == R::seconds)
                    head.position = 1;

                // The head does not advance, so a playing one reports the same place 200 times.
                // When stopped, the still frame runs for 204800 samples, a little over four
                // seconds.
                for (int block = 0; block < 200; ++block)
                {
                    // Overrides the rate set above. 1e300 gives a rate of 1e-300, and 1 divided by
                    // that is about 1e300 again; infinity gives a rate of 0, and 1 / 0 is
                    // infinity; NaN stays NaN.
                    if (c.report == R::seconds)
                        head.sampleRate = 1.0 / c.seconds;

                    const auto out = h.process (1024);

                    for (int i = 0; i < out.getNumSamples(); ++i)
                    {
                        const auto x = out.getSample (0, i);
                        // NaN compares unequal to all three values, so it fails here as well.
                        ASSERT_TRUE (x == 0.0f || x == 0.5f || x == -0.5f) << c.position << " " << c.seconds;
                    }
                }
            }

        h.processor.setPlayHead (nullptr);
    }

    // A change of MODE while the code goes out takes effect at the block
    // boundary: into Timeline the block is the stream at its position, back
    // in Notes RUN starts the code afresh at the target, as a first start does.
    TEST (TimelineModeSwitching, ChangesCleanlyAtTheBlockBoundary)
    {
        ProcessorHarness h (48000.0, 512);
        // Left unstarted until the end, so that its first block shows what a first start looks
        // like.
        ProcessorHarness fresh (48000.0, 512);
        ScriptedPlayHead head;
        head.playing = true;
        head.position = 480'000; // 10 s
        h.processor.setPlayHead (&head);
        h.set (ParamIds::run, 1.0f);
        // The test sets neither frame rate nor target time, so these have to match what the
        // harness starts with.
        ReferenceStream ref { 48000, rates[2], numberOfLabel ({ 5, 0, 0, 0 }, rates[2]) };

        // The head moves on while Notes mode is sending, so the switch comes at sample 482100 and
        // not at the place where the head began.
        for (int i = 0; i < 7; ++i)
        {
            h.process (300);
            head.position += 300;
        }

        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        const auto timelineBlock = h.process (300);

        // Compared before the head is advanced, since the block began at the position still held
        // there.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (timelineBlock.getSample (0, i), ref.at (head.position + i)) << i;

        head.position += 300;
        // RUN has stayed on throughout, so the change of mode alone has to start the code again.
        h.set (ParamIds::mode, (float) ModeChoice::notes);
        fresh.set (ParamIds::run, 1.0f);
        const auto notesBlock = h.process (300);
        const auto firstStart = fresh.process (300);

        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (notesBlock.getSample (0, i), firstStart.getSample (0, i)) << i;

        EXPECT_TRUE (h.processor.isGenerating.load());
        h.processor.setPlayHead (nullptr);
    }

    // The standalone application has no timeline: MODE "Timeline" sends what
    // Notes mode sends, and the value stays in the state.
    TEST (TimelineModeStandalone, BehavesAsNotesAndKeepsTheChoice)
    {
        // JUCE fixes the wrapper type when a processor is constructed, so this has to stand before
        // the harnesses.
        WrapperTypeScope scope (juce::AudioProcessor::wrapperType_Standalone);
        ProcessorHarness timeline (48000.0, 512);
        ProcessorHarness notes (48000.0, 512);
        ScriptedPlayHead head; // as JUCE's player lends one: a time, never playing
        // With `playing` false, a processor that followed this head would count as stopped, and
        // its output could not match that of Notes mode.
        head.position = 12345;
        timeline.processor.setPlayHead (&head);
        timeline.set (ParamIds::mode, (float) ModeChoice::timeline);

        for (auto* h : { &timeline, &notes })
            h->set (ParamIds::run, 1.0f);

        // Both sides get the same block sizes, which leaves the mode and the play head as the only
        // differences between them.
        const std::vector<int> blocks { 480, 77, 1024 };
        EXPECT_EQ (timeline.render (48000, blocks), notes.render (48000, blocks));
        EXPECT_TRUE (timeline.processor.isGenerating.load());

        const auto state = saveState (timeline.processor);
        // Its mode is never set by hand, so the value read back can only have come from the saved
        // state.
        ProcessorHarness restored (48000.0, 512);
        restore (restored.processor, state);
        EXPECT_EQ (restored.get (ParamIds::mode), (float) ModeChoice::timeline);
        timeline.processor.setPlayHead (nullptr);
    }
}
