#include "support/CaseName.h"
#include "support/LtcDecoding.h"
#include "support/RateCounting.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlob.h"

#include "processor/PresetSlotCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// The frame rates, the output level and the user bits, as the plug-in sends
// them: rendered through processBlock and read back with libltc.
namespace
{
    /** Renders numSamples with RUN on through processBlock in blocks of random
        size and decodes channel 0; both channels must agree.
    */
    std::vector<DecodedFrame> renderAndDecode (ProcessorHarness& h, double sampleRate, const TestRate& rate,
                                               int64_t numSamples, SignTurns* turns = nullptr, int maxBlock = 1024)
    {
        LtcDecoding decoder (sampleRate, rate.framesPerSecond());
        std::vector<DecodedFrame> frames;
        std::mt19937 random (99);
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;

        for (int64_t done = 0; done < numSamples;)
        {
            const auto n = (int) std::min<int64_t> (1 + (int64_t) (random() % (unsigned) maxBlock), numSamples - done);
            buffer.setSize (2, n, false, false, true);
            h.processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                if (buffer.getSample (0, i) != buffer.getSample (1, i))
                    return {};

            decoder.write (buffer.getReadPointer (0), (size_t) n);
            done += n;

            if (turns != nullptr)
                turns->add (buffer.getReadPointer (0), (size_t) n);

            for (auto& f : decoder.takeFrames())
                frames.push_back (f);
        }

        return frames;
    }

    int64_t samplesForFrames (int64_t frames, const TestRate& rate, double sampleRate)
    {
        return (int64_t) std::ceil ((double) frames * sampleRate * (double) rate.denominator / (double) rate.numerator) + 8;
    }

    //==============================================================================
    struct ClockCase
    {
        const char* name;
        TestRate rate;
        double sampleRate;
        Timecode start;
        int seconds;
    };

    class EveryRate : public testing::TestWithParam<ClockCase> {};

    // Labels in the rate's counting, the drop-frame flag only where it counts
    // drop-frame, and frame starts on the ideal clock of the real rate (the
    // 1000/1001 rates fall 0.6 s behind their label rate in ten minutes).
    TEST_P (EveryRate, FramesFollowAtTheRealRateFromTheTarget)
    {
        const auto& c = GetParam();
        ProcessorHarness h (c.sampleRate, 1024);
        h.set (ParamIds::frameRate, (float) c.rate.choice);
        h.setPointIn (c.start);
        h.set (ParamIds::run, 1.0f);

        const int64_t frames = (int64_t) c.seconds * c.rate.numerator / c.rate.denominator;
        SignTurns turns;
        auto decoded = renderAndDecode (h, c.sampleRate, c.rate, samplesForFrames (frames + 1, c.rate, c.sampleRate), &turns);

        ASSERT_GE ((int64_t) decoded.size(), frames);
        decoded.resize ((size_t) frames);
        EXPECT_EQ (checkFramesAtRate (decoded, c.start, c.rate, c.sampleRate, 0, &turns), "");
    }

    std::vector<ClockCase> clockCases()
    {
        std::vector<ClockCase> cases;

        for (const auto& rate : testRates)
        {
            cases.push_back ({ rate.name, rate, 48000.0, { 10, 0, 0, 0 }, 600 });
            cases.push_back ({ rate.name, rate, 44100.0, { 23, 59, 30, 0 }, 60 });
        }

        return cases;
    }

    INSTANTIATE_TEST_SUITE_P (Rates, EveryRate, testing::ValuesIn (clockCases()),
                              [] (const auto& caseInfo)
                              {
                                  return std::string (caseInfo.param.name) + "At"
                                         + std::to_string ((int) caseInfo.param.sampleRate);
                              });

    // Drop-frame leaves out 00 and 01 at the start of every minute but the tenth.
    TEST (DropFrame, SkipsExactlyTheLabelsItMust)
    {
        struct Case
        {
            Timecode start;
            std::vector<Timecode> expected; // from the sixth frame of the run on
        };

        const Case cases[] = {
            { { 0, 0, 59, 25 }, { { 0, 0, 59, 29 }, { 0, 1, 0, 2 }, { 0, 1, 0, 3 } } },
            { { 0, 9, 59, 25 }, { { 0, 9, 59, 29 }, { 0, 10, 0, 0 }, { 0, 10, 0, 1 } } },
            { { 23, 59, 59, 25 }, { { 23, 59, 59, 29 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 } } },
        };

        for (const auto& c : cases)
        {
            ProcessorHarness h;
            h.set (ParamIds::frameRate, (float) FrameRateChoice::fps29_97DropFrame);
            h.setPointIn (c.start);
            h.set (ParamIds::run, 1.0f);

            const auto decoded = renderAndDecode (h, 48000.0, testRates[3], samplesForFrames (10, testRates[3], 48000.0));
            ASSERT_GE (decoded.size(), 7u);

            for (size_t i = 0; i < c.expected.size(); ++i)
                EXPECT_EQ (decoded[4 + i].time, c.expected[i]) << formatTimecode (c.start) << " frame " << 4 + i;
        }
    }

    //==============================================================================
    // A rate change while LTC runs: the frame under way ends at the old rate,
    // and the next one goes out at the new rate with the label it would have
    // carried, moved where the new rate lacks it.
    TEST (FrameRateChange, NextFrameAtTheNewRateFromTheTimeItWouldCarry)
    {
        struct Case
        {
            const char* name;
            int from, to;
            Timecode start;
            Timecode afterChange; // the first frame at the new rate
        };

        const Case cases[] = {
            { "25to30", 2, 5, { 1, 0, 0, 21 }, { 1, 0, 1, 0 } },
            { "30to25", 5, 2, { 1, 0, 0, 24 }, { 1, 0, 0, 24 } },   // 27 moves to 24
            { "30toDropFrame", 5, 3, { 1, 0, 59, 26 }, { 1, 1, 0, 2 } }, // 00 and 01 do not exist
            { "DropFrameTo25", 3, 2, { 1, 0, 0, 21 }, { 1, 0, 0, 24 } },
            { "23976to29_97", 0, 4, { 1, 0, 0, 20 }, { 1, 0, 1, 0 } },
            { "24to30AtFrame20", 1, 5, { 1, 0, 0, 17 }, { 1, 0, 0, 21 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto& from = testRates[c.from];
            const auto& to = testRates[c.to];
            constexpr double sampleRate = 48000.0;

            ProcessorHarness h (sampleRate, 1024);
            h.set (ParamIds::frameRate, (float) from.choice);
            h.setPointIn (c.start);
            h.set (ParamIds::run, 1.0f);

            // Three frames and a half at the old rate, then the change, then ten more frames.
            const auto before = (int64_t) (3.5 * sampleRate * (double) from.denominator / (double) from.numerator);
            LtcDecoding decoder (sampleRate, 30.0);
            std::vector<float> signal;
            const auto firstPart = h.render (before, { 256 });
            h.set (ParamIds::frameRate, (float) to.choice);
            const auto secondPart = h.render (samplesForFrames (11, to, sampleRate), { 256 });
            signal.insert (signal.end(), firstPart.begin(), firstPart.end());
            signal.insert (signal.end(), secondPart.begin(), secondPart.end());

            const auto decoded = decodeLtc (signal, sampleRate, 30.0);
            ASSERT_GE (decoded.size(), 12u);
            SignTurns turns;
            turns.add (signal.data(), signal.size());

            std::vector<DecodedFrame> oldRate (decoded.begin(), decoded.begin() + 4);
            EXPECT_EQ (checkFramesAtRate (oldRate, c.start, from, sampleRate, 0, &turns), "");

            // The first frame at the new rate starts where the old clock ends
            // its fourth frame; the next ones follow at the new rate from there.
            const auto changeAt = turns.snap (decoded[4].startSample);
            EXPECT_NEAR ((double) changeAt, 4.0 * sampleRate * (double) from.denominator / (double) from.numerator, 1.0);
            EXPECT_EQ (decoded[4].time, c.afterChange);
            std::vector<DecodedFrame> newRate (decoded.begin() + 4, decoded.begin() + 12);
            EXPECT_EQ (checkFramesAtRate (newRate, c.afterChange, to, sampleRate, changeAt, &turns), "");
        }
    }

    //==============================================================================
    TEST (OutputLevel, PeakFollowsTheParameterAndTheDefaultIsExactlyHalf)
    {
        struct Case
        {
            float decibels;
            float peak;
        };

        // Peaks written out: 10^(dB / 20).
        const Case cases[] = { { -18.0f, 0.1258925f }, { 0.0f, 1.0f }, { -40.0f, 0.01f }, { -6.0206f, 0.5f },
                               { -6.0116f, 0.5f }, { -6.0296f, 0.5f }, { -12.0f, 0.2511886f } };

        for (const auto& c : cases)
        {
            ProcessorHarness h;
            h.set (ParamIds::level, c.decibels);
            h.set (ParamIds::run, 1.0f);
            const auto samples = h.render (48000, { 512 });

            for (auto s : samples)
                ASSERT_NEAR (std::abs (s), c.peak, 1.0e-6f) << c.decibels << " dB";
        }

        // A host that stores the default as a normalised value may hand back
        // one a hair away from it: the samples stay exactly +-0.5.
        ProcessorHarness h;
        auto* level = h.processor.parameters.getParameter (ParamIds::level);
        h.setNormalised (ParamIds::level, level->getDefaultValue() + 1.0e-5f);
        h.set (ParamIds::run, 1.0f);

        for (auto s : h.render (4800, { 512 }))
            ASSERT_TRUE (s == 0.5f || s == -0.5f) << s;
    }

    TEST (OutputLevel, LibltcDecodesEveryRateAtMinus40Decibels)
    {
        for (const auto& rate : testRates)
        {
            ProcessorHarness h;
            h.set (ParamIds::level, -40.0f);
            h.set (ParamIds::frameRate, (float) rate.choice);
            h.setPointIn ({ 2, 0, 0, 0 });
            h.set (ParamIds::run, 1.0f);

            const int64_t frames = 5 * rate.labels;
            auto decoded = renderAndDecode (h, 48000.0, rate, samplesForFrames (frames + 1, rate, 48000.0));
            ASSERT_GE ((int64_t) decoded.size(), frames) << rate.name;
            decoded.resize ((size_t) frames);
            EXPECT_EQ (checkFramesAtRate (decoded, { 2, 0, 0, 0 }, rate, 48000.0, 0), "") << rate.name;
        }
    }

    //==============================================================================
    TEST (UserBits, FixedDigitsAndTheDateAcrossMidnight)
    {
        {
            ProcessorHarness h;
            h.processor.setFixedUserBits (0x0123ABCD);
            h.set (ParamIds::userBits, (float) UserBitsChoice::fixed);
            h.set (ParamIds::frameRate, (float) FrameRateChoice::fps30);
            h.set (ParamIds::run, 1.0f);
            const auto decoded = renderAndDecode (h, 48000.0, testRates[5], samplesForFrames (20, testRates[5], 48000.0));
            ASSERT_GE (decoded.size(), 19u);

            for (const auto& f : decoded)
                EXPECT_EQ (userBitGroups (f), (std::array<int, 8> { 0xD, 0xC, 0xB, 0xA, 3, 2, 1, 0 }));
        }

        // 2024-03-15 as SMPTE 309 lays it out (day, month, year, units first),
        // and the next day's after midnight; the stored date stays.
        ProcessorHarness h;
        h.processor.setUserBitsDate ({ 2024, 3, 15 });
        h.set (ParamIds::userBits, (float) UserBitsChoice::date);
        h.setPointIn ({ 23, 59, 59, 20 });
        h.set (ParamIds::run, 1.0f);

        const auto decoded = renderAndDecode (h, 48000.0, testRates[2], samplesForFrames (12, testRates[2], 48000.0));
        ASSERT_GE (decoded.size(), 11u);

        for (const auto& f : decoded)
        {
            const bool nextDay = f.time.hours == 0;
            EXPECT_EQ (userBitGroups (f), (std::array<int, 8> { nextDay ? 6 : 5, 1, 3, 0, 4, 2, 0, 0 }))
                << formatTimecode (f.time);
        }

        EXPECT_EQ (h.processor.getUserBitsDate(), (CalendarDate { 2024, 3, 15 }));

        // A change of rate after midnight keeps the day the run has reached.
        h.set (ParamIds::frameRate, (float) FrameRateChoice::fps30);
        const auto afterChange = renderAndDecode (h, 48000.0, testRates[5], samplesForFrames (6, testRates[5], 48000.0));
        ASSERT_GE (afterChange.size(), 5u);

        for (const auto& f : afterChange)
            EXPECT_EQ (userBitGroups (f)[0], 6) << formatTimecode (f.time);

        // A new run starts from the stored date again.
        h.set (ParamIds::run, 0.0f);
        h.render (512, { 512 });
        h.set (ParamIds::run, 1.0f);
        const auto again = renderAndDecode (h, 48000.0, testRates[2], samplesForFrames (3, testRates[2], 48000.0));
        ASSERT_GE (again.size(), 2u);
        EXPECT_EQ (userBitGroups (again[0])[0], 5);
    }

    //==============================================================================
    // FRAMES reaches 29; a label the rate lacks is sent as the label it moves to.
    TEST (LabelsAtRate, PointInAndPresetsMoveWhereTheRateLacksThem)
    {
        struct Case
        {
            int rateChoice;
            Timecode label;
            Timecode sent;
        };

        const Case cases[] = {
            { FrameRateChoice::fps25, { 1, 2, 3, 27 }, { 1, 2, 3, 24 } },
            { FrameRateChoice::fps24, { 1, 2, 3, 29 }, { 1, 2, 3, 23 } },
            { FrameRateChoice::fps23_976, { 1, 2, 3, 24 }, { 1, 2, 3, 23 } },
            { FrameRateChoice::fps29_97DropFrame, { 1, 2, 0, 0 }, { 1, 2, 0, 2 } },
            { FrameRateChoice::fps29_97DropFrame, { 1, 2, 0, 1 }, { 1, 2, 0, 2 } },
            { FrameRateChoice::fps29_97DropFrame, { 1, 20, 0, 0 }, { 1, 20, 0, 0 } },
            { FrameRateChoice::fps29_97, { 1, 2, 0, 0 }, { 1, 2, 0, 0 } },
            { FrameRateChoice::fps30, { 1, 2, 3, 29 }, { 1, 2, 3, 29 } },
        };

        for (const auto& c : cases)
        {
            const auto& rate = testRates[c.rateChoice];

            for (const bool fromPreset : { false, true })
            {
                SCOPED_TRACE (std::string (rate.name) + " " + formatTimecode (c.label).toStdString()
                              + (fromPreset ? " preset" : " Point IN"));
                ProcessorHarness h;
                h.set (ParamIds::frameRate, (float) c.rateChoice);
                h.setPointIn (c.label);

                if (fromPreset)
                {
                    h.processor.savePointInToPreset (9);
                    h.setPointIn ({ 5, 0, 0, 0 });
                    h.set (ParamIds::preset, 9.0f);
                }

                EXPECT_EQ (h.processor.getTargetLabel(), c.label);
                EXPECT_EQ (h.processor.getTargetTimecode(), c.sent);

                h.set (ParamIds::run, 1.0f);
                const auto decoded = renderAndDecode (h, 48000.0, rate, samplesForFrames (3, rate, 48000.0));
                ASSERT_GE (decoded.size(), 2u);
                EXPECT_EQ (decoded[0].time, c.sent);
                EXPECT_EQ (h.processor.getShownTime().format.rate, FrameRateChoice::timecodeFormat (c.rateChoice).rate);
            }
        }
    }

    // A rate change alone does not start LTC over: the label it started from
    // is still the target.
    TEST (LabelsAtRate, ChangingTheRateDoesNotStartOver)
    {
        ProcessorHarness h;
        h.setPointIn ({ 1, 0, 0, 27 });
        h.set (ParamIds::frameRate, (float) FrameRateChoice::fps30);
        h.set (ParamIds::run, 1.0f);
        h.render (48000, { 512 }); // one second: 01:00:01:27
        h.set (ParamIds::frameRate, (float) FrameRateChoice::fps25);
        h.render (48000, { 512 });

        // About 01:00:02:xx, not back at the Point IN.
        EXPECT_EQ (h.processor.getShownTime().time.seconds, 2);
        EXPECT_EQ (h.processor.getShownTime().format.rate, FrameRate::fps25);
    }

    //==============================================================================
    TEST (PresetSlotCodes, LabelsOf25FpsKeepTheirNumbersOthersLiePastTheDay)
    {
        struct Case
        {
            Timecode label;
            int32_t code;
        };

        const Case cases[] = {
            { { 0, 0, 0, 0 }, 0 },
            { { 1, 0, 0, 0 }, 90'000 },
            { { 23, 59, 59, 24 }, 2'159'999 },
            { { 0, 0, 0, 25 }, 2'160'025 },
            { { 0, 0, 1, 27 }, 2'160'057 },
            { { 23, 59, 59, 29 }, 4'751'999 },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (PresetSlotCode::fromLabel (c.label), c.code) << formatTimecode (c.label);
            Timecode back;
            ASSERT_TRUE (PresetSlotCode::toLabel (c.code, back)) << c.code;
            EXPECT_EQ (back, c.label);
        }

        // Codes no label is saved as read as empty.
        for (const int64_t code : { -1LL, 2'160'010LL, 2'160'024LL, 4'752'000LL, 99'999'999'999LL })
        {
            Timecode back;
            EXPECT_FALSE (PresetSlotCode::toLabel (code, back)) << code;
        }

        EXPECT_EQ (PresetSlotCode::fromLabel ({ 0, 0, 0, 30 }), PresetSlotCode::empty);
        EXPECT_EQ (PresetSlotCode::fromLabel ({ 24, 0, 0, 0 }), PresetSlotCode::empty);
    }

    // A state keeps the new parameters, the digits and the date; a slot whose
    // label 25 fps lacks is saved as a number a 25 fps reader takes for empty.
    TEST (FrameFormatState, RoundTripsAndOlderStatesGetTheDefaults)
    {
        ProcessorHarness h;
        h.set (ParamIds::frameRate, (float) FrameRateChoice::fps29_97DropFrame);
        h.set (ParamIds::level, -18.0f);
        h.set (ParamIds::userBits, (float) UserBitsChoice::date);
        h.processor.setFixedUserBits (0xCAFE0042);
        h.processor.setUserBitsDate ({ 1999, 12, 31 });
        h.setPointIn ({ 3, 4, 5, 28 });
        h.processor.savePointInToPreset (1);

        const auto saved = saveState (h.processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("TOVI_USER_BITS"), "CAFE0042");
        EXPECT_EQ (xml->getStringAttribute ("TOVI_DATE"), "1999-12-31");
        EXPECT_GT (xml->getIntAttribute ("TOVI_PRESET_1"), 2'159'999);

        GeneratorProcessor restored;
        restore (restored, saved);
        EXPECT_EQ (saveState (restored), saved);
        EXPECT_EQ (restored.getFixedUserBits(), 0xCAFE0042u);
        EXPECT_EQ (restored.getUserBitsDate(), (CalendarDate { 1999, 12, 31 }));
        Timecode label;
        ASSERT_TRUE (restored.readPresetLabel (1, label));
        EXPECT_EQ (label, (Timecode { 3, 4, 5, 28 }));

        // The state of the first release has none of them: each takes its
        // default, whatever the processor held before.
        juce::MemoryBlock fixture;
        ASSERT_TRUE (juce::File (TOVI_PROCESSOR_FIXTURES "/state-1.0.0.bin").loadFileAsData (fixture));
        restore (restored, fixture);
        auto value = [&restored] (const char* id) { return restored.parameters.getRawParameterValue (id)->load(); };
        EXPECT_EQ (value (ParamIds::frameRate), (float) FrameRateChoice::fps25);
        EXPECT_FLOAT_EQ (value (ParamIds::level), -6.0206f);
        EXPECT_EQ (value (ParamIds::userBits), (float) UserBitsChoice::off);
        EXPECT_EQ (restored.getFixedUserBits(), 0u);
        EXPECT_EQ (restored.getUserBitsDate(), (CalendarDate { 2000, 1, 1 }));

        // Digits and dates that are no such thing are not taken.
        const juce::String bad = "<TOVI_LTC_GEN TOVI_USER_BITS=\"12G45678\" TOVI_DATE=\"2024-02-30\"/>";
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (bad), blob);
        restore (restored, blob);
        EXPECT_EQ (restored.getFixedUserBits(), 0u);
        EXPECT_EQ (restored.getUserBitsDate(), (CalendarDate { 2000, 1, 1 }));
    }
}
