// renderSamples() against renderSamplesPerSample(), the renderer's definition
// one sample at a time: two generators given the same random life (starts at
// random times, midnight among them, stops, blocks of 1 ... 4096 samples at
// any place in buffers of one, two or three channels, and handovers between
// the two ways of rendering) must write the same samples, bit for bit, leave
// the rest of the buffer alone, and end every call in the same state. At
// every frame rate, drop-frame and dates in the user bits among them, and
// with changes of format and level while running, which land mid-block.

#include "engine/LtcGenerator.h"
#include "engine/SmpteDate.h"
#include "engine/TimecodeCounting.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace
{
    constexpr int bufferLength = 4096;
    constexpr float untouched = 7.0f; // no renderer writes this

    std::string stateDifference (const LtcGenerator& a, const LtcGenerator& b)
    {
        std::ostringstream s;
        const auto x = a.getBitClock(), y = b.getBitClock();

        if (a.running != b.running)
            s << " running";
        if (x.bitPhase != y.bitPhase)
            s << " bitPhase " << x.bitPhase << " vs " << y.bitPhase;
        if (x.bitIndex != y.bitIndex)
            s << " bitIndex " << x.bitIndex << " vs " << y.bitIndex;
        if (x.level != y.level)
            s << " level";
        if (x.midBitToggled != y.midBitToggled)
            s << " midBitToggled";
        if (x.bitStartToggled != y.bitStartToggled)
            s << " bitStartToggled";
        if (x.bitStartPhase != y.bitStartPhase || x.samplesIntoBit != y.samplesIntoBit)
            s << " bit start " << x.bitStartPhase << " + " << x.samplesIntoBit << " vs " << y.bitStartPhase << " + "
              << y.samplesIntoBit;
        if (a.current != b.current || a.frameBits() != b.frameBits())
            s << " frame " << formatTimecode (a.current) << " vs " << formatTimecode (b.current);

        return s.str();
    }

    /** A time that exists in the format, a third of them in the last ten seconds before midnight. */
    Timecode randomTime (std::mt19937& random, const TimecodeFormat& format)
    {
        auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
        const auto day = framesPerDay (format);
        const auto secondsOfFrames = framesPerSecondCount (format.rate);
        const auto frame = pick (0, 2) == 0 ? day - pick (1, 10 * secondsOfFrames) : pick (0, day - 1);
        return timecodeFromFrameNumber (frame, format);
    }

    struct RateCase
    {
        const char* name;
        double sampleRate;
        FrameRate frameRate = FrameRate::fps25;
        bool dropFrame = false;
        bool date = false; // 2024-12-31 in the user bits, moving on at midnight
        bool changes = false; // the format and the level change now and then while running
    };

    /** A format to change to: any rate, with user bits or a date or neither. */
    LtcFrameFormat randomFormat (std::mt19937& random)
    {
        auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
        static const TimecodeFormat formats[] = {{FrameRate::fps23_976, false}, {FrameRate::fps24, false}, {},
                                                 {FrameRate::fps29_97, false},  {FrameRate::fps29_97, true},
                                                 {FrameRate::fps30, false}};
        LtcFrameFormat f;
        f.timecode = formats[pick (0, 5)];

        switch (pick (0, 2))
        {
            case 0:
                f.userBits = (uint32_t) pick (0, 0x7fffffff);
                break;
            case 1:
                f.userBits = userBitsFromDate ({2024, 12, 31});
                f.userBitsHoldDate = true;
                break;
            default:
                break;
        }

        return f;
    }

    float randomLevel (std::mt19937& random)
    {
        static const float levels[] = {0.5f, 0.01f, 1.0f, 0.3f, 0.123f, 0.0f};
        return levels[std::uniform_int_distribution<int> (0, 5) (random)];
    }

    /** Both generators set up alike for the case: frame format, then prepare(). */
    void prepareAlike (const RateCase& c, std::initializer_list<LtcGenerator*> generators)
    {
        LtcFrameFormat format;
        format.timecode = {c.frameRate, c.dropFrame};

        if (c.date)
        {
            format.userBits = userBitsFromDate ({2024, 12, 31});
            format.userBitsHoldDate = true;
        }

        for (auto* g : generators)
        {
            g->changeFrameFormatAtNextFrame (format);
            g->prepare (c.sampleRate);
        }
    }

    /** Whether the kernel lists AVX2 among this CPU's features: a source of
        its own, not the renderer's test of the CPU.
    */
    bool cpuListsAvx2()
    {
        std::ifstream cpuInfo ("/proc/cpuinfo");
        std::string line;

        while (std::getline (cpuInfo, line))
            if (line.rfind ("flags", 0) == 0)
                return (line + " ").find (" avx2 ") != std::string::npos;

        return false;
    }

    /** The vector widths, in bytes, that the renderer must write with on this
        machine: one sample at a time and SSE2 everywhere here, AVX2 where the
        CPU has it. Each is compared with the reference below, and a width
        the renderer refuses fails the comparison instead of being left out.
    */
    std::vector<int> vectorWidths()
    {
        std::vector<int> widths { 4 };
#if defined(__GNUC__)
        widths.push_back (16);
#endif
#if defined(__x86_64__) && defined(__GNUC__)
        if (cpuListsAvx2())
            widths.push_back (32);
#endif
        return widths;
    }

    /** A random life for both generators, the fast one writing with vectors
        of the given width; the first difference, or an empty string.
    */
    std::string runScenario (const RateCase& c, unsigned seed, int64_t numSamples, int vectorBytes)
    {
        std::mt19937 random (seed);
        auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

        auto fast = std::make_unique<LtcGenerator>();
        auto reference = std::make_unique<LtcGenerator>();
        prepareAlike (c, {fast.get(), reference.get()});

        if (! fast->useVectorBytes (vectorBytes))
            return "no vectors of " + std::to_string (vectorBytes) + " bytes";

        // The format the next start takes up: a change still waiting, or the one in use.
        auto nextFormat = fast->getFrameFormat();

        const auto numChannels = pick (1, 3);
        juce::AudioBuffer<float> a (numChannels, bufferLength), b (numChannels, bufferLength);
        const auto start = randomTime (random, nextFormat.timecode);
        fast->startGenerator (start);
        reference->startGenerator (start);

        for (int64_t done = 0; done < numSamples;)
        {
            const auto action = pick (0, 99);

            if (c.changes && action >= 94)
            {
                if (action < 98)
                {
                    nextFormat = randomFormat (random);
                    fast->changeFrameFormatAtNextFrame (nextFormat);
                    reference->changeFrameFormatAtNextFrame (nextFormat);
                }
                else
                {
                    const auto level = randomLevel (random);
                    fast->setLevel (level);
                    reference->setLevel (level);
                }

                continue;
            }

            if (action < 2)
            {
                if (fast->running && ! fast->isFrameFormatChangePending())
                    nextFormat = fast->getFrameFormat();

                const auto t = randomTime (random, nextFormat.timecode);
                fast->startGenerator (t);
                reference->startGenerator (t);
                continue;
            }

            if (action < 3)
            {
                fast->stopGenerator();
                reference->stopGenerator();
                continue;
            }

            // Mostly short blocks, where bits cross block edges, some long ones.
            const auto length = pick (0, 3) == 0 ? pick (1, bufferLength) : pick (1, 96);
            const auto from = pick (0, 3) == 0 ? pick (0, bufferLength - length) : 0;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                juce::FloatVectorOperations::fill (a.getWritePointer (ch), untouched, bufferLength);
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), untouched, bufferLength);
            }

            // Now and then the fast generator renders a stretch one sample at
            // a time too, so that it must take up a bit begun that way.
            if (action < 8)
                fast->renderSamplesPerSample (a, from, from + length);
            else
                fast->renderSamples (a, from, from + length);

            reference->renderSamplesPerSample (b, from, from + length);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * bufferLength) != 0)
                {
                    int i = 0;
                    while (a.getSample (ch, i) == b.getSample (ch, i))
                        ++i;

                    std::ostringstream s;
                    s << "channel " << ch << " of " << numChannels << " differs at sample " << i << " of a block ["
                      << from << ", " << from + length << ") after " << done << " samples: " << a.getSample (ch, i)
                      << " instead of " << b.getSample (ch, i);
                    return s.str();
                }
            }

            if (const auto difference = stateDifference (*fast, *reference); !difference.empty())
                return "after " + std::to_string (done) + " samples the state differs:" + difference;

            done += length;
        }

        return {};
    }

    class RendererMatchesPerSample : public testing::TestWithParam<RateCase>
    {
    };

    TEST_P (RendererMatchesPerSample, OverRandomStartsStopsAndBlocks)
    {
        const auto& c = GetParam();

        for (int bytes : vectorWidths())
        {
            for (unsigned seed = 1; seed <= 12; ++seed)
            {
                const auto failure = runScenario (c, seed, 150'000, bytes);
                ASSERT_TRUE (failure.empty()) << "seed " << seed << ", vectors of " << bytes << " bytes: " << failure;
            }
        }
    }

    TEST_P (RendererMatchesPerSample, OverAMinuteAcrossMidnight)
    {
        // A long run without restarts: every frame of a minute from
        // 23:59:30:00, whatever the phase has drifted to by then.
        const auto& c = GetParam();

        for (int bytes : vectorWidths())
        {
            SCOPED_TRACE ("vectors of " + std::to_string (bytes) + " bytes");
            LtcGenerator fast, reference;

            prepareAlike (c, {&fast, &reference});
            ASSERT_TRUE (fast.useVectorBytes (bytes));

            for (auto* g : {&fast, &reference})
                g->startGenerator ({23, 59, 30, 0});

            std::mt19937 random (7);
            juce::AudioBuffer<float> a (2, bufferLength), b (2, bufferLength);
            const auto numSamples = (int64_t)(60.0 * fast.sampleRate);

            for (int64_t done = 0; done < numSamples;)
            {
                const auto n = (int)std::min<int64_t> (std::uniform_int_distribution<int> (1, bufferLength) (random),
                                                       numSamples - done);
                fast.renderSamples (a, 0, n);
                reference.renderSamplesPerSample (b, 0, n);

                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t)n),
                               0)
                        << "channel " << ch << " in the block after " << done << " samples";

                ASSERT_EQ (stateDifference (fast, reference), "") << "after " << done + n << " samples";
                done += n;
            }

            EXPECT_EQ (fast.current.minutes, 0) << "the run crossed midnight";

            if (c.date)
            {
                EXPECT_EQ (fast.getFrameFormat().userBits, 0x00250101u) << "the date moved on to 2025-01-01 at midnight";
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Rates, RendererMatchesPerSample,
        testing::Values (
            RateCase{"8000", 8000.0}, RateCase{"11025", 11025.0}, RateCase{"22050", 22050.0},
            RateCase{"16000", 16000.0}, RateCase{"32000", 32000.0}, RateCase{"44100", 44100.0},
            RateCase{"48000", 48000.0}, RateCase{"88200", 88200.0}, RateCase{"96000", 96000.0},
            RateCase{"176400", 176400.0}, RateCase{"192000", 192000.0}, RateCase{"44055_5", 44055.5},
            RateCase{"47999", 47999.0}, RateCase{"8000_5", 8000.5}, RateCase{"384000", 384000.0},
            RateCase{"below8000", 5000.0},
            // Beyond what the table holds: sample by sample both ways.
            RateCase{"2000000", 2.0e6},
            // The other frame rates tovi-ltc writes.
            RateCase{"48000_24fps", 48000.0, FrameRate::fps24}, RateCase{"44100_24fps", 44100.0, FrameRate::fps24},
            RateCase{"8000_24fps", 8000.0, FrameRate::fps24}, RateCase{"48000_29_97fps", 48000.0, FrameRate::fps29_97},
            RateCase{"44100_29_97fpsDrop", 44100.0, FrameRate::fps29_97, true},
            RateCase{"48000_29_97fpsDropDate", 48000.0, FrameRate::fps29_97, true, true},
            RateCase{"192000_29_97fpsDrop", 192000.0, FrameRate::fps29_97, true},
            RateCase{"8000_29_97fpsDrop", 8000.0, FrameRate::fps29_97, true},
            RateCase{"48000_30fps", 48000.0, FrameRate::fps30}, RateCase{"96000_30fps", 96000.0, FrameRate::fps30},
            RateCase{"47999_30fpsDate", 47999.0, FrameRate::fps30, false, true},
            RateCase{"48000_25fpsDate", 48000.0, FrameRate::fps25, false, true},
            RateCase{"48000_23_976fps", 48000.0, FrameRate::fps23_976},
            RateCase{"44100_23_976fpsDate", 44100.0, FrameRate::fps23_976, false, true},
            // Changes of rate, user bits and level while running, mid-block.
            RateCase{"48000_changes", 48000.0, FrameRate::fps25, false, false, true},
            RateCase{"44100_changes", 44100.0, FrameRate::fps29_97, true, false, true},
            RateCase{"8000_changes", 8000.0, FrameRate::fps24, false, false, true},
            RateCase{"47999_changes", 47999.0, FrameRate::fps30, false, true, true},
            RateCase{"192000_changes", 192000.0, FrameRate::fps23_976, false, false, true},
            // 23.976 fps frames are too long here for the table, 25 fps ones are not.
            RateCase{"400000_changes", 400000.0, FrameRate::fps25, false, false, true}),
        CaseName{});

    TEST (RendererMatchesPerSample, WhenTheBitRateChangesMidBit)
    {
        // The renderer keeps the shape of the bit under way from one call to
        // the next; a new step, with the table built again, must not reuse it.
        LtcGenerator fast, reference;
        std::mt19937 random (11);
        juce::AudioBuffer<float> a (2, bufferLength), b (2, bufferLength);
        const double bitRates[] = { 2000.0, 2400.0, 1920.0, 2400.0 * 1000.0 / 1001.0 };

        for (auto* g : { &fast, &reference })
        {
            g->prepare (48000.0);
            g->startGenerator ({ 10, 0, 0, 0 });
        }

        for (int block = 0; block < 4000; ++block)
        {
            if (block % 3 == 0)
            {
                const auto bitRate = bitRates[std::uniform_int_distribution<int> (0, 3) (random)];

                for (auto* g : { &fast, &reference })
                {
                    g->setBitStep (bitRate / g->sampleRate);
                }
            }

            const auto n = std::uniform_int_distribution<int> (1, 40) (random);
            fast.renderSamples (a, 0, n);
            reference.renderSamplesPerSample (b, 0, n);

            ASSERT_EQ (std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * (size_t) n), 0)
                << "block " << block;
            ASSERT_EQ (stateDifference (fast, reference), "") << "after block " << block;
        }
    }

    TEST (RendererWidths, WidestOfThisMachineFirstAndNothingWiderThanAvx2)
    {
        // A new generator writes with the widest width the machine runs; a
        // 64-byte (AVX-512) path is refused on every machine, as are widths
        // that were never there, and a refusal keeps the width in use.
        const auto widths = vectorWidths();
        LtcGenerator g;
        EXPECT_EQ (g.vectorBytes(), widths.back());

        for (int bytes : {64, 8, 0, -16})
        {
            EXPECT_FALSE (g.useVectorBytes (bytes)) << bytes;
            EXPECT_EQ (g.vectorBytes(), widths.back()) << bytes;
        }

        for (int bytes : widths)
        {
            EXPECT_TRUE (g.useVectorBytes (bytes)) << bytes;
            EXPECT_EQ (g.vectorBytes(), bytes);
        }
    }

    TEST (RendererMatchesPerSample, RendersByRunsAtCommonRates)
    {
        // Guards the comparisons above against two per-sample renderers.
        for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                            192000.0, 384000.0, 44055.5, 47999.0, 8000.5})
        {
            LtcGenerator g;
            g.prepare (rate);
            EXPECT_TRUE (g.rendersByRuns()) << rate;
        }

        for (auto frameRate : {FrameRate::fps24, FrameRate::fps29_97, FrameRate::fps30, FrameRate::fps23_976})
        {
            for (double rate : {44100.0, 48000.0, 192000.0})
            {
                LtcGenerator g;
                LtcFrameFormat format;
                format.timecode.rate = frameRate;
                g.changeFrameFormatAtNextFrame (format);
                g.prepare (rate);
                EXPECT_TRUE (g.rendersByRuns()) << frameRateName (frameRate) << " fps at " << rate;
            }
        }

        // Bits the table cannot hold, and frames too long to work out at once.
        for (double rate : {2.0e6, 768000.0})
        {
            LtcGenerator g;
            g.prepare (rate);
            EXPECT_FALSE (g.rendersByRuns()) << rate;
        }

        // The case above that changes into frames too long and back.
        LtcGenerator g;
        g.prepare (400000.0);
        EXPECT_TRUE (g.rendersByRuns());
        LtcFrameFormat slower;
        slower.timecode.rate = FrameRate::fps23_976;
        g.changeFrameFormatAtNextFrame (slower);
        EXPECT_FALSE (g.rendersByRuns());
    }
} // namespace
