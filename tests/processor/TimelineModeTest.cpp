// Timeline mode sample for sample against a reference stream worked out
// here from the definition, with its own frame layout and label counting:
// bit j of the stream begins at the first sample n with
// n x 80 x fps >= j x sampleRate, a 1 bit's middle at the first n with
// n x 80 x fps >= (j + 1/2) x sampleRate, every frame beginning at +level,
// frame 0 at sample 0 carrying the target time. The processor runs under a
// scripted play head that plays, jumps, loops, stops and falls silent.

#include "support/CaseName.h"
#include "support/ProcessorHarness.h"
#include "support/WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace
{
    __extension__ typedef __int128 Wide;

    Wide floorDiv (Wide a, Wide b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }

    /** A frame rate written out by hand. */
    struct Rate
    {
        const char* name;
        int choice; // FRAME_RATE
        int64_t num, den; // frames a second, as a fraction
        int perSecond;    // frame numbers in a second
        bool dropFrame;
    };

    const Rate rates[] = {
        { "23976", FrameRateChoice::fps23_976, 24000, 1001, 24, false },
        { "24", FrameRateChoice::fps24, 24, 1, 24, false },
        { "25", FrameRateChoice::fps25, 25, 1, 25, false },
        { "2997DF", FrameRateChoice::fps29_97DropFrame, 30000, 1001, 30, true },
        { "2997", FrameRateChoice::fps29_97, 30000, 1001, 30, false },
        { "30", FrameRateChoice::fps30, 30, 1, 30, false },
    };

    const Rate& rateNamed (const std::string& name)
    {
        for (const auto& r : rates)
            if (name == r.name)
                return r;
        return rates[2];
    }

    // Drop-frame: each ten minutes hold 17,982 numbers, the first minute
    // 1,800 and the nine others 1,798 (frames 00 and 01 left out).
    int64_t numberOfLabel (const Timecode& t, const Rate& r)
    {
        const int64_t minutes = t.hours * 60 + t.minutes;

        if (! r.dropFrame)
            return (minutes * 60 + t.seconds) * r.perSecond + t.frames;

        const auto inTen = minutes % 10;
        return minutes / 10 * 17982 + (inTen == 0 ? 0 : 1800 + (inTen - 1) * 1798 - 2) + t.seconds * 30 + t.frames;
    }

    Timecode labelOfNumber (int64_t n, const Rate& r)
    {
        const int64_t day = r.dropFrame ? 2589408 : 86400LL * r.perSecond;
        n = ((n % day) + day) % day;
        int64_t minutes = 0, inMinute = 0;

        if (! r.dropFrame)
        {
            minutes = n / (60 * r.perSecond);
            inMinute = n % (60 * r.perSecond);
        }
        else
        {
            auto rest = n % 17982;
            minutes = n / 17982 * 10;

            if (rest >= 1800)
            {
                rest -= 1800;
                minutes += 1 + rest / 1798;
                rest = rest % 1798 + 2;
            }

            inMinute = rest;
        }

        return { (int) (minutes / 60), (int) (minutes % 60), (int) (inMinute / r.perSecond),
                 (int) (inMinute % r.perSecond) };
    }

    /** An LTC frame laid out from the SMPTE 12M table: BCD fields least
        significant bit first, the sync word, and the polarity bit (59 at
        25 fps, 27 at the others) making the number of zeros even.
    */
    std::array<int, 80> layOut (const Timecode& t, const Rate& r)
    {
        std::array<int, 80> bits {};
        const auto put = [&bits] (int value, int first, int width)
        {
            for (int i = 0; i < width; ++i)
                bits[(size_t) (first + i)] = (value >> i) & 1;
        };

        put (t.frames % 10, 0, 4);
        put (t.frames / 10, 8, 2);
        put (t.seconds % 10, 16, 4);
        put (t.seconds / 10, 24, 3);
        put (t.minutes % 10, 32, 4);
        put (t.minutes / 10, 40, 3);
        put (t.hours % 10, 48, 4);
        put (t.hours / 10, 56, 2);
        bits[10] = r.dropFrame ? 1 : 0;
        const int sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };

        for (int i = 0; i < 16; ++i)
            bits[(size_t) (64 + i)] = sync[i];

        int zeros = 0;
        for (auto b : bits)
            zeros += b == 0 ? 1 : 0;

        if (zeros % 2 != 0)
            bits[r.perSecond == 25 ? 59u : 27u] = 1;

        return bits;
    }

    /** The stream, one sample at a time. */
    struct ReferenceStream
    {
        int64_t sampleRate;
        Rate rate;
        int64_t originNumber;
        float level = 0.5f;

        int64_t cachedFrame = INT64_MIN;
        std::array<int, 80> cachedBits {};

        int64_t frameOf (int64_t n) const { return (int64_t) floorDiv ((Wide) n * rate.num, (Wide) sampleRate * rate.den); }
        Timecode labelOf (int64_t k) const { return labelOfNumber (originNumber + k, rate); }

        /** The sample at n, its bits those of frame `carried` (the frame's own, normally). */
        float at (int64_t n, int64_t carried)
        {
            const Wide bitsPerSecond = (Wide) 80 * rate.num;
            const Wide scaledRate = (Wide) sampleRate * rate.den;
            const auto j = (int64_t) floorDiv ((Wide) n * bitsPerSecond, scaledRate);
            const auto k = (int64_t) floorDiv (j, 80);
            const auto b = (int) (j - 80 * k);

            if (carried != cachedFrame)
            {
                cachedFrame = carried;
                cachedBits = layOut (labelOf (carried), rate);
            }

            int transitions = b;
            for (int i = 0; i < b; ++i)
                transitions += cachedBits[(size_t) i];

            if (cachedBits[(size_t) b] != 0 && (Wide) 2 * n * bitsPerSecond >= (Wide) (2 * j + 1) * scaledRate)
                ++transitions;

            return transitions % 2 == 0 ? level : -level;
        }

        float at (int64_t n) { return at (n, frameOf (n)); }
    };

    /** A host's play head as a script sets it. */
    struct ScriptedPlayHead : public juce::AudioPlayHead
    {
        enum class Report { samples, seconds, none };
        Report report = Report::samples;
        int64_t position = 0;
        bool playing = false;
        double sampleRate = 48000.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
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
        double atSeconds;
        bool playing;
        double seconds;
    };

    struct Case
    {
        std::string name;
        double sampleRate;
        std::string rate;
        Timecode origin;
        bool stillFrame;
        ScriptedPlayHead::Report report;
        bool onlyOnChange; // as JUCE's LV2 wrapper: a position only in a stretch's first block
        std::vector<Stretch> script;
    };

    void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

    std::vector<Stretch> loop (double from, double length, int times)
    {
        return std::vector<Stretch> ((size_t) times, Stretch { from, true, length });
    }

    std::vector<Stretch> operator+ (std::vector<Stretch> a, const std::vector<Stretch>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    using R = ScriptedPlayHead::Report;

    std::vector<Case> cases()
    {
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
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> blockSizes (1, 1024);
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        int blockNumber = 0;

        // The still frame, as the definition has it: its bit clock runs on
        // from what went out last, each frame that begins carrying the parked frame.
        bool sentPlaying = false, still = false;
        int64_t sentEnd = 0, clock = 0, carried = 0;

        for (size_t s = 0; s < c.script.size(); ++s)
        {
            const auto& stretch = c.script[s];
            auto position = (int64_t) std::llround (stretch.atSeconds * c.sampleRate);
            auto left = (int64_t) std::llround (stretch.seconds * c.sampleRate);
            bool first = true;

            while (left > 0)
            {
                const auto n = (int) std::min<int64_t> (left, blockSizes (random));
                head.position = position;
                head.playing = stretch.playing;
                head.report = (c.onlyOnChange && ! first) ? R::none : c.report;
                first = false;

                midi.clear();
                if (++blockNumber % 5 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, blockNumber % 3 == 0 ? 37 : 60, (juce::uint8) 100), n / 2);
                if (blockNumber % 7 == 0)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                buffer.setSize (2, n, false, false, true);
                h.processor.processBlock (buffer, midi);
                ASSERT_TRUE (midi.isEmpty());

                const auto parked = ref.frameOf (position);

                for (int i = 0; i < n; ++i)
                {
                    float expected = 0.0f;

                    if (stretch.playing)
                        expected = ref.at (position + i);
                    else if (c.stillFrame)
                    {
                        if (! still)
                        {
                            clock = sentPlaying ? sentEnd : position;
                            carried = sentPlaying ? ref.frameOf (clock) : parked;
                            still = true;
                        }

                        if (ref.frameOf (clock) != ref.frameOf (clock - 1))
                            carried = parked;

                        expected = ref.at (clock++, carried);
                    }

                    ASSERT_EQ (buffer.getSample (0, i), expected)
                        << "stretch " << s << ", timeline sample " << position + i << " (block offset " << i << ")";
                    ASSERT_EQ (buffer.getSample (1, i), expected);
                }

                sentPlaying = stretch.playing;
                still = still && ! stretch.playing;
                if (stretch.playing)
                    sentEnd = position + n;

                ASSERT_EQ (h.processor.isGenerating.load(), stretch.playing) << "stretch " << s;
                ASSERT_EQ (h.processor.timelineState.load(), stretch.playing
                                                                  ? GeneratorProcessor::TimelineState::playing
                                                                  : GeneratorProcessor::TimelineState::stopped);
                const auto shown = ref.labelOf (stretch.playing ? ref.frameOf (position + n - 1) : parked);
                ASSERT_EQ (h.processor.getShownTime().time, shown) << "stretch " << s;

                left -= n;
                if (stretch.playing)
                    position += n;
            }
        }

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

        struct Step { const char* what; bool attachHead; R report; bool prepareFirst; bool silent; };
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

    // A change of MODE while the code goes out takes effect at the block
    // boundary: into Timeline the block is the stream at its position, back
    // in Notes RUN starts the code afresh at the target, as a first start does.
    TEST (TimelineModeSwitching, ChangesCleanlyAtTheBlockBoundary)
    {
        ProcessorHarness h (48000.0, 512);
        ProcessorHarness fresh (48000.0, 512);
        ScriptedPlayHead head;
        head.playing = true;
        head.position = 480'000; // 10 s
        h.processor.setPlayHead (&head);
        h.set (ParamIds::run, 1.0f);
        ReferenceStream ref { 48000, rates[2], numberOfLabel ({ 5, 0, 0, 0 }, rates[2]) };

        for (int i = 0; i < 7; ++i)
        {
            h.process (300);
            head.position += 300;
        }

        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        const auto timelineBlock = h.process (300);

        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (timelineBlock.getSample (0, i), ref.at (head.position + i)) << i;

        head.position += 300;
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
        WrapperTypeScope scope (juce::AudioProcessor::wrapperType_Standalone);
        ProcessorHarness timeline (48000.0, 512);
        ProcessorHarness notes (48000.0, 512);
        ScriptedPlayHead head; // as JUCE's player lends one: a time, never playing
        head.position = 12345;
        timeline.processor.setPlayHead (&head);
        timeline.set (ParamIds::mode, (float) ModeChoice::timeline);

        for (auto* h : { &timeline, &notes })
            h->set (ParamIds::run, 1.0f);

        const std::vector<int> blocks { 480, 77, 1024 };
        EXPECT_EQ (timeline.render (48000, blocks), notes.render (48000, blocks));
        EXPECT_TRUE (timeline.processor.isGenerating.load());

        const auto state = saveState (timeline.processor);
        ProcessorHarness restored (48000.0, 512);
        restore (restored.processor, state);
        EXPECT_EQ (restored.get (ParamIds::mode), (float) ModeChoice::timeline);
        timeline.processor.setPlayHead (nullptr);
    }
}
