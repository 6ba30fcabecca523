// MIDI control as the standalone application meets it: the processor inside
// JUCE's AudioProcessorPlayer, which lends it a play head of its own for every
// callback, and notes arriving through the player's MidiMessageCollector the
// way a MIDI input delivers them: stamped with the moment they arrive, while
// the audio callbacks, of changing sizes, follow one another as a sound card
// calls them. The collector places a message in its block by the monotonic
// clock; here that clock is the test's own, moved on by each block's length,
// so every message lands where its moment falls, however busy the machine.
// libltc decodes what comes out.
//
// The same table runs once more as a plug-in in a host whose transport is
// stopped, where every held note counts as released at the next block.

#include "ScopedFakeClock.h"

#include "support/FakeAudioDevice.h"
#include "support/FakePlayHead.h"
#include "support/LtcDecoding.h"
#include "support/RateCounting.h"
#include "support/ScratchFolder.h"
#include "support/CaseName.h"
#include "support/WrapperTypeScope.h"

#include "processor/GeneratorProcessor.h"
#include "support/ParameterValues.h"

#include "engine/TimecodeCounting.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    using juce::MidiMessage;

    constexpr double sampleRate = 48000.0;
    constexpr int largestBlock = 1024;
    constexpr double samplesPerFrame = sampleRate / 25.0;

    // Crosses a minute while it runs.
    const Timecode target{13, 29, 59, 20};

    // The sizes of consecutive audio callbacks, in turn.
    const std::vector<int> blockSizes{64, 1024, 256, 480, 128, 1000, 512, 96, 768, 333};

    MidiMessage on (int note, int channel = 1) { return MidiMessage::noteOn (channel, note, (juce::uint8)100); }
    MidiMessage off (int note, int channel = 1) { return MidiMessage::noteOff (channel, note); }
    MidiMessage cc (int controller, int channel = 1) { return MidiMessage::controllerEvent (channel, controller, 0); }

    /** A message that arrives from the MIDI input at a moment of the recording. */
    struct Step
    {
        double atSeconds;
        MidiMessage message;
    };

    /** Where a stretch of LTC begins or ends: at the recording's first or last
        sample, at the sample of a step's moment in the audio block that took
        its message, or exactly at the end of that block.
    */
    struct Edge
    {
        enum class Kind
        {
            firstSample,
            inBlockOfStep,
            endOfBlockOfStep,
            lastSample
        };
        Kind kind;
        int step = -1;
    };

    Edge firstSample() { return {Edge::Kind::firstSample}; }
    Edge lastSample() { return {Edge::Kind::lastSample}; }
    Edge inBlockOf (int step) { return {Edge::Kind::inBlockOfStep, step}; }
    Edge endOfBlockOf (int step) { return {Edge::Kind::endOfBlockOfStep, step}; }

    /** Unbroken LTC from the target; each restart is a step whose note-on starts
        it over at the target inside the stretch.
    */
    struct Stretch
    {
        Edge from, to;
        std::vector<int> restarts{};
    };

    struct PlayerCase
    {
        std::string name;
        bool runOn;
        std::vector<Step> steps;
        double seconds; // length of the recording
        std::vector<Stretch> standalone;
        std::vector<Stretch> pluginWithStoppedTransport;
    };

    enum class Wrapper
    {
        standalone,
        pluginWithStoppedTransport
    };

    void PrintTo (const PlayerCase& c, std::ostream* os) { *os << c.name; }

    void PrintTo (Wrapper w, std::ostream* os)
    {
        *os << (w == Wrapper::standalone ? "standalone" : "plug-in, transport stopped");
    }

    const std::vector<PlayerCase> playerCases{
        {"NoteHeldForASecond",
         false,
         {{0.25, on (60)}, {1.25, off (60)}},
         1.75,
         {{inBlockOf (0), inBlockOf (1)}},
         {{inBlockOf (0), endOfBlockOf (0)}}},

        {"TwoOverlappingNotes",
         false,
         {{0.2, on (60)}, {0.6, on (62, 10)}, {1.0, off (60)}, {1.4, off (62, 10)}},
         1.8,
         {{inBlockOf (0), inBlockOf (3), {1}}},
         {{inBlockOf (0), endOfBlockOf (0)}, {inBlockOf (1), endOfBlockOf (1)}}},

        {"StopKeyReleasesEveryNote",
         false,
         {{0.2, on (60)}, {0.5, on (62)}, {0.9, on (37)}, {1.1, off (60)}, {1.2, off (62)}},
         1.5,
         {{inBlockOf (0), inBlockOf (2), {1}}},
         {{inBlockOf (0), endOfBlockOf (0)}, {inBlockOf (1), endOfBlockOf (1)}}},

        {"AllNotesOffAndAllSoundOff",
         false,
         {{0.2, on (60)},
          {0.7, cc (123)},
          {0.9, on (61, 3)},
          {1.1, on (62, 4)},
          {1.5, cc (120, 16)},
          {1.6, off (61, 3)},
          {1.7, off (62, 4)}},
         2.0,
         {{inBlockOf (0), inBlockOf (1)}, {inBlockOf (2), inBlockOf (4), {3}}},
         {{inBlockOf (0), endOfBlockOf (0)}, {inBlockOf (2), endOfBlockOf (2)}, {inBlockOf (3), endOfBlockOf (3)}}},

        // A note-on starts the code over at the target, as it always does; the
        // note and its release never interrupt it.
        {"NoteWhileRunIsOn",
         true,
         {{0.5, on (60)}, {1.0, off (60)}, {1.2, cc (123)}},
         1.5,
         {{firstSample(), lastSample(), {0}}},
         {{firstSample(), lastSample(), {0}}}},
    };

    //==============================================================================
    struct Recording
    {
        std::vector<float> samples; // both channels, once they agree
        std::vector<juce::Range<int64_t>> blockOfStep;
        std::vector<int64_t> sampleOfStep; // where its moment falls
        std::string fault;
    };

    // The moment the device starts, on the clock the collector reads.
    constexpr int64_t startNanoseconds = 1'000'000'000'000;

    int64_t nanosecondsAt (int64_t sample) { return startNanoseconds + sample * 1'000'000'000 / (int64_t)sampleRate; }

    Recording record (const PlayerCase& c, Wrapper wrapper, const Timecode& pointIn = target,
                      int frameRateChoice = FrameRateChoice::fps25)
    {
        const WrapperTypeScope scope (wrapper == Wrapper::standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                     : juce::AudioProcessor::wrapperType_VST3);
        GeneratorProcessor processor;
        FakePlayHead stoppedTransport (FakePlayHead::Mode::stopped);

        if (wrapper == Wrapper::pluginWithStoppedTransport)
            processor.setPlayHead (&stoppedTransport);

        setPointInValue (processor, pointIn);
        setParameterValue (processor, ParamIds::frameRate, (float) frameRateChoice);
        setParameterValue (processor, ParamIds::run, c.runOn ? 1.0f : 0.0f);

        // The collector reads the clock when the device starts and at every
        // callback.
        ScopedFakeClock clock (startNanoseconds);
        juce::AudioProcessorPlayer player;
        player.setProcessor (&processor);
        FakeAudioDevice device (sampleRate, largestBlock);
        device.start (&player);

        Recording r;
        const auto total = (int64_t)std::llround (c.seconds * sampleRate);
        size_t nextStep = 0, nextSize = 0;

        while ((int64_t)r.samples.size() < total)
        {
            const auto start = (int64_t)r.samples.size();
            const auto n = (int)std::min<int64_t> (blockSizes[nextSize++ % blockSizes.size()], total - start);

            // A message due within this block arrives while the block is pending,
            // stamped with its moment; the callback comes when the block's time
            // is up, as a sound card's would.
            while (nextStep < c.steps.size() && c.steps[nextStep].atSeconds * sampleRate < (double)(start + n))
            {
                const auto& step = c.steps[nextStep];
                player.handleIncomingMidiMessage (
                    nullptr, MidiMessage (step.message, (double)startNanoseconds * 1.0e-9 + step.atSeconds));
                r.blockOfStep.push_back ({start, start + n});
                r.sampleOfStep.push_back (std::llround (step.atSeconds * sampleRate));
                ++nextStep;
            }

            clock.setNanoseconds (nanosecondsAt (start + n));
            const auto [left, right] = device.renderBlock (n);

            for (int i = 0; i < n && r.fault.empty(); ++i)
                if (left[i] != right[i])
                    r.fault = "the channels differ at sample " + std::to_string (start + i);

            r.samples.insert (r.samples.end(), left, left + n);
        }

        device.stop();
        player.setProcessor (nullptr);
        processor.setPlayHead (nullptr);
        return r;
    }

    //==============================================================================
    /** LTC from the target, as a freshly started renderer sends it, one sample at a time. */
    std::vector<float> referenceLtc (double seconds)
    {
        LtcGenerator generator;
        generator.prepare (sampleRate);
        generator.startGenerator (target);
        juce::AudioBuffer<float> buffer (1, (int)(seconds * sampleRate));
        generator.renderSamplesPerSample (buffer, 0, buffer.getNumSamples());
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
    }

    std::string describe (const std::vector<juce::Range<int64_t>>& runs)
    {
        std::ostringstream text;

        for (auto& run : runs)
            text << " [" << run.getStart() << ", " << run.getEnd() << ")";

        return text.str();
    }

    /** Checks one stretch of LTC, [from, to) of the recording, against the
        expectation: its edges, the restarts, the samples themselves against
        the reference, and libltc's reading of it. Returns the first fault.
    */
    std::string checkStretch (const Recording& r, juce::Range<int64_t> run, const Stretch& expected,
                              const std::vector<float>& reference)
    {
        const auto& blockOf = r.blockOfStep;
        const auto total = (int64_t)r.samples.size();
        std::ostringstream fault;

        // A message acts at the sample of its moment, inside its block, never
        // after it; give or take one sample, as the clock counts microseconds.
        const auto atMomentOf = [&] (size_t step, int64_t at)
        { return blockOf[step].contains (at) && std::abs (at - r.sampleOfStep[step]) <= 1; };

        const auto edgeHolds = [&] (const Edge& edge, int64_t at, bool isStart)
        {
            switch (edge.kind)
            {
                case Edge::Kind::firstSample:
                    return at == 0;
                case Edge::Kind::lastSample:
                    return at == total;
                case Edge::Kind::endOfBlockOfStep:
                    return at == blockOf[(size_t)edge.step].getEnd();
                case Edge::Kind::inBlockOfStep:
                    return atMomentOf ((size_t)edge.step, at) && (isStart || at > run.getStart());
            }

            return false;
        };

        if (!edgeHolds (expected.from, run.getStart(), true) || !edgeHolds (expected.to, run.getEnd(), false))
        {
            fault << "LTC runs over [" << run.getStart() << ", " << run.getEnd() << "), which does not fit the blocks";

            for (size_t s = 0; s < blockOf.size(); ++s)
                fault << "; step " << s << " arrived for sample " << r.sampleOfStep[s] << " in ["
                      << blockOf[s].getStart() << ", " << blockOf[s].getEnd() << ")";

            return fault.str();
        }

        const auto matchesReference = [&] (int64_t from, int64_t to)
        {
            if (to - from > (int64_t)reference.size())
                return false;

            return std::equal (r.samples.begin() + from, r.samples.begin() + to, reference.begin());
        };

        // Each start over begins bit 0 of the target at its step's moment; from
        // there on the samples are those of a fresh start.
        std::vector<int64_t> segmentStarts{run.getStart()};

        for (size_t k = 0; k < expected.restarts.size(); ++k)
        {
            const auto step = (size_t)expected.restarts[k];
            const auto segmentEnd =
                k + 1 < expected.restarts.size() ? blockOf[(size_t)expected.restarts[k + 1]].getStart() : run.getEnd();
            int64_t restart = -1;

            for (auto candidate = r.sampleOfStep[step] - 1; candidate <= r.sampleOfStep[step] + 1 && restart < 0;
                 ++candidate)
                if (atMomentOf (step, candidate) && candidate > segmentStarts.back() &&
                    matchesReference (candidate, segmentEnd))
                    restart = candidate;

            if (restart < 0)
            {
                fault << "no start over at the target at sample " << r.sampleOfStep[step] << ", the moment of step "
                      << step;
                return fault.str();
            }

            segmentStarts.push_back (restart);
        }

        for (size_t k = 0; k < segmentStarts.size(); ++k)
        {
            const auto from = segmentStarts[k];
            const auto to = k + 1 < segmentStarts.size() ? segmentStarts[k + 1] : run.getEnd();

            if (!matchesReference (from, to))
            {
                fault << "the samples over [" << from << ", " << to << ") are not LTC from " << formatTimecode (target)
                      << " begun at " << from;
                return fault.str();
            }
        }

        // libltc reads the stretch alone, from its first sample on.
        const auto frames = decodeLtc (
            std::vector<float> (r.samples.begin() + run.getStart(), r.samples.begin() + run.getEnd()), sampleRate);

        for (size_t k = 0; k < segmentStarts.size(); ++k)
        {
            const auto from = segmentStarts[k] - run.getStart();
            const auto to = (k + 1 < segmentStarts.size() ? segmentStarts[k + 1] : run.getEnd()) - run.getStart();
            const auto wholeFrames = (int64_t)((double)(to - from) / samplesPerFrame);

            // Less than two frames is too short a stretch for libltc, which
            // reports a frame only at the edge that follows it.
            if (wholeFrames < 2)
                continue;

            // A frame belongs to the segment its last sample lies in.
            std::vector<DecodedFrame> segment;

            for (auto& f : frames)
                if (f.endSample >= from && f.endSample < to)
                    segment.push_back (f);

            if ((int64_t)segment.size() < wholeFrames - 1)
            {
                fault << "libltc reads " << segment.size() << " frames of LTC begun at " << segmentStarts[k]
                      << ", where " << wholeFrames << " whole frames were sent";
                return fault.str();
            }

            // After silence or a start over, libltc's estimate of where the
            // first frame begins is rough (the samples were compared exactly
            // above), but its time must be the target; every frame after it
            // must follow on time.
            if (segment.front().time != target)
            {
                fault << "libltc reads LTC begun at " << segmentStarts[k] << " from "
                      << formatTimecode (segment.front().time);
                return fault.str();
            }

            const auto settled =
                checkContinuousFrames ({segment.begin() + 1, segment.end()}, target, sampleRate, from, 2.0, 1);

            if (!settled.empty())
                return "LTC begun at " + std::to_string (segmentStarts[k]) + ": " + settled;
        }

        return {};
    }

    std::string checkRecording (const Recording& r, const std::vector<Stretch>& expected,
                                const std::vector<float>& reference)
    {
        std::vector<juce::Range<int64_t>> runs;

        for (int64_t i = 0; i < (int64_t)r.samples.size(); ++i)
        {
            const auto s = r.samples[(size_t)i];

            if (s != 0.0f && s != 0.5f && s != -0.5f)
                return "sample " + std::to_string (i) + " is " + std::to_string (s) + ", neither silence nor LTC";

            if (s == 0.0f)
                continue;

            if (!runs.empty() && runs.back().getEnd() == i)
                runs.back().setEnd (i + 1);
            else
                runs.push_back ({i, i + 1});
        }

        if (runs.size() != expected.size())
            return "LTC runs over" + describe (runs) + ", " + std::to_string (expected.size()) +
                   " stretches were expected";

        for (size_t k = 0; k < runs.size(); ++k)
            if (auto fault = checkStretch (r, runs[k], expected[k], reference); !fault.empty())
                return fault;

        return {};
    }

    //==============================================================================
    class StandalonePlayerMidi : public testing::TestWithParam<std::tuple<PlayerCase, Wrapper>>
    {
    };

    TEST_P (StandalonePlayerMidi, SendsLtcExactlyAsTheNotesSay)
    {
        const auto& [c, wrapper] = GetParam();

        // The reference itself is what libltc reads as LTC from the target.
        const auto reference = referenceLtc (2.5);
        const auto referenceFrames = decodeLtc (reference, sampleRate);
        ASSERT_FALSE (referenceFrames.empty());
        ASSERT_EQ (referenceFrames.front().time, target);
        ASSERT_EQ (checkContinuousFrames (referenceFrames, target, sampleRate, 0), "");

        const auto recording = record (c, wrapper);
        ASSERT_EQ (recording.fault, "");
        ASSERT_EQ (recording.blockOfStep.size(), c.steps.size());

        EXPECT_EQ (checkRecording (recording,
                                   wrapper == Wrapper::standalone ? c.standalone : c.pluginWithStoppedTransport,
                                   reference),
                   "");
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, StandalonePlayerMidi,
        testing::Combine (testing::ValuesIn (playerCases),
                          testing::Values (Wrapper::standalone, Wrapper::pluginWithStoppedTransport)),
        [] (const testing::TestParamInfo<std::tuple<PlayerCase, Wrapper>>& testInfo)
        {
            return std::get<0> (testInfo.param).name +
                   (std::get<1> (testInfo.param) == Wrapper::standalone ? "_Standalone" : "_PluginStoppedTransport");
        });

    //==============================================================================
    // Every frame rate through the application's own audio path: a note held
    // for ten minutes, read back by libltc and by tovi-ltc check.
    struct RateRun
    {
        const char* name;
        TestRate rate;
        Timecode start; // the Point IN
        Timecode sent;  // the first frame's label at that rate
        double seconds; // the note's length
    };

    class StandalonePlayerAtEveryRate : public testing::TestWithParam<RateRun>
    {
    };

    /** What `tovi-ltc check --json` says of a WAV file. */
    juce::var checkReport (const juce::File& wav)
    {
        juce::ChildProcess tool;

        if (! tool.start (juce::StringArray { TOVI_LTC_PATH, "check", "--json", wav.getFullPathName() }))
            return {};

        return juce::JSON::parse (tool.readAllProcessOutput());
    }

    TEST_P (StandalonePlayerAtEveryRate, NoteStartsAtItsSampleAndFramesRunAtTheRealRate)
    {
        const auto& c = GetParam();
        const PlayerCase held { c.name, false, { { 0.25, on (60) }, { 0.25 + c.seconds, off (60) } }, c.seconds + 0.5, {}, {} };
        const auto recording = record (held, Wrapper::standalone, c.start, c.rate.choice);
        ASSERT_EQ (recording.fault, "");

        // Silence, then LTC from the note's own sample (the collector places
        // it to the microsecond) to its release, then silence.
        const auto& samples = recording.samples;
        const auto firstSent = (int64_t) (std::find_if (samples.begin(), samples.end(), [] (float s) { return s != 0.0f; })
                                          - samples.begin());
        EXPECT_LE (std::abs (firstSent - recording.sampleOfStep[0]), 1);
        const auto lastSent = (int64_t) (samples.rend() - std::find_if (samples.rbegin(), samples.rend(), [] (float s) { return s != 0.0f; }));
        EXPECT_LE (std::abs (lastSent - recording.sampleOfStep[1]), 1);

        for (auto i = firstSent; i < lastSent; ++i)
            ASSERT_TRUE (samples[(size_t) i] == 0.5f || samples[(size_t) i] == -0.5f) << "sample " << i;

        const std::vector<float> sent (samples.begin() + firstSent, samples.begin() + lastSent);
        SignTurns turns;
        turns.add (sent.data(), sent.size());
        auto frames = decodeLtc (sent, sampleRate, c.rate.framesPerSecond());
        const auto wholeFrames = (int64_t) ((double) sent.size() / c.rate.samplesPerFrame (sampleRate));
        ASSERT_GE ((int64_t) frames.size(), wholeFrames - 1);
        frames.resize ((size_t) (wholeFrames - 1));
        EXPECT_EQ (checkFramesAtRate (frames, c.sent, c.rate, sampleRate, 0, &turns), "");

        // The checker reads the same from the recording as a file.
        ScratchFolder scratch;
        const auto wav = scratch.folder.getChildFile ("recording.wav");
        {
            juce::AudioBuffer<float> buffer (1, (int) samples.size());
            std::copy (samples.begin(), samples.end(), buffer.getWritePointer (0));
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::FileOutputStream (wav), sampleRate, 1, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
        }

        const auto report = checkReport (wav);
        const auto labelText = [&] (const Timecode& t)
        {
            return juce::String::formatted (c.rate.dropFrame ? "%02d:%02d:%02d;%02d" : "%02d:%02d:%02d:%02d",
                                            t.hours, t.minutes, t.seconds, t.frames);
        };
        const char* rateNames[] = { "23.976", "24", "25", "29.97", "29.97", "30" };
        EXPECT_EQ (report["ltc_found"], juce::var (true));
        EXPECT_EQ (report["continuous"], juce::var (true)) << juce::JSON::toString (report);
        EXPECT_EQ (report["frame_rate"].toString(), rateNames[c.rate.choice]);
        EXPECT_EQ ((bool) report["drop_frame"], c.rate.dropFrame);
        EXPECT_EQ (report["first_timecode"].toString(), labelText (c.sent));
        EXPECT_EQ ((juce::int64) report["drop_frame_flagged_frames"], c.rate.dropFrame ? (juce::int64) report["frame_count"] : 0);
        EXPECT_GE ((juce::int64) report["frame_count"], wholeFrames - 1);
        EXPECT_LE (std::abs ((juce::int64) report["first_frame_sample"] - firstSent), 2);
    }

    INSTANTIATE_TEST_SUITE_P (
        Rates, StandalonePlayerAtEveryRate,
        testing::Values (RateRun { "fps23_976", testRates[0], { 13, 29, 59, 20 }, { 13, 29, 59, 20 }, 600.0 },
                         RateRun { "fps24", testRates[1], { 13, 29, 59, 20 }, { 13, 29, 59, 20 }, 600.0 },
                         RateRun { "fps25", testRates[2], { 13, 29, 59, 20 }, { 13, 29, 59, 20 }, 600.0 },
                         RateRun { "fps29_97df", testRates[3], { 0, 0, 59, 0 }, { 0, 0, 59, 0 }, 600.0 },
                         RateRun { "fps29_97dfBeforeTheTenthMinute", testRates[3], { 0, 9, 59, 0 }, { 0, 9, 59, 0 }, 5.0 },
                         RateRun { "fps29_97dfFromALabelItSkips", testRates[3], { 0, 3, 0, 0 }, { 0, 3, 0, 2 }, 3.0 },
                         RateRun { "fps29_97", testRates[4], { 13, 29, 59, 20 }, { 13, 29, 59, 20 }, 600.0 },
                         RateRun { "fps30", testRates[5], { 13, 29, 59, 27 }, { 13, 29, 59, 27 }, 600.0 },
                         RateRun { "fps24FromFrame27", testRates[1], { 13, 29, 59, 27 }, { 13, 29, 59, 23 }, 3.0 }),
        CaseName {});
} // namespace
