// tovi-ltc check against libltc's own decoder on recordings damaged the ways
// cables, cards, tape and processing damage them. Each case is made here
// from one rendered file, read by libltc and by check: check must read the
// number of frames the case states, and every frame libltc reads must be
// one of them, at the same place in the file. The table of both counts is
// printed for people to read.

#include "TestWav.h"
#include "ToolProcess.h"
#include "engine/Timecode.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    using Samples = std::vector<float>;

    void scaleTo (Samples& x, double peak)
    {
        // The render peaks at 0.5 (-6 dBFS).
        for (auto& s : x)
            s = static_cast<float> (s * peak / 0.5);
    }

    double decibels (double db) { return std::pow (10.0, db / 20.0); }

    /** A second-order Butterworth section (the audio EQ cookbook's low- and high-pass). */
    void butterworth (Samples& x, double cutoff, bool highPass)
    {
        const auto w = 2.0 * pi * cutoff / sampleRate;
        const auto alpha = std::sin (w) / std::sqrt (2.0);
        const auto c = std::cos (w);
        const auto a0 = 1.0 + alpha;
        const auto b1 = (highPass ? -(1.0 + c) : 1.0 - c) / a0;
        const auto b0 = (highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0) / a0;
        const auto a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& s : x)
        {
            const auto y = b0 * s + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = s;
            y2 = y1;
            y1 = y;
            s = static_cast<float> (y);
        }
    }

    /** Played at speed times the recorded speed, by linear interpolation. */
    void varispeed (Samples& x, double speed)
    {
        Samples y;

        for (double t = 0.0; t + 1.0 < (double)x.size(); t += speed)
        {
            const auto i = static_cast<size_t> (t);
            const auto f = t - (double)i;
            y.push_back (static_cast<float> (x[i] * (1.0 - f) + x[i + 1] * f));
        }

        x = std::move (y);
    }

    void addNoise (Samples& x, double rms, unsigned seed)
    {
        std::mt19937 random (seed);
        std::normal_distribution<double> noise (0.0, rms);

        for (auto& s : x)
            s = static_cast<float> (s + noise (random));
    }

    struct Damage
    {
        const char* name;
        std::function<void (Samples&)> damage;
        int frames; // check reads this many, all in one run

        // Where a sample of the render lies after the damage.
        std::function<double (double)> movesTo = [] (double sample) { return sample; };
    };

    class DamagedRecording : public testing::TestWithParam<Damage>
    {
    };

    TEST_P (DamagedRecording, CheckReadsEveryFrameLibltcReads)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto clean = scratch.folder.getChildFile ("clean.wav");
        const auto rendered = runTool ({"render", "--start", "10:00:00:00", "-d", "250", "--bits", "32f", "-o",
                                        clean.getFullPathName().toStdString()});
        ASSERT_EQ (rendered.exitCode, 0) << rendered.errorText;
        auto samples = loadFirstChannel (clean);
        ASSERT_EQ (samples.size(), 480000u);
        c.damage (samples);

        const auto file = scratch.folder.getChildFile ("damaged.wav");
        const auto bytes = makeTestWav ({samples}, {48000, TestWavLayout::Samples::float32});
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto out = scratch.folder.getChildFile ("report.json");
        const auto outcome = runTool ({"check", "--json", file.getFullPathName().toStdString()}, out);
        const auto json = juce::JSON::parse (out.loadFileAsString());
        const auto frameCount = (int)json["frame_count"];

        // libltc checks nothing in a frame: one whose bits a click or noise
        // changed reads as a time the render did not send there. A frame
        // libltc reads is one whose time lies where the render put it: frame
        // k at 1920 k, wherever the damage took that sample.
        std::vector<DecodedFrame> decoded;
        int misread = 0;
        const auto tolerance = 1920.0 / 4; // the same frame, not a neighbour, however roughly libltc places it

        for (const auto& frame : decodeLtc (samples, sampleRate))
        {
            const auto k = frameNumberFromTimecode (frame.time) - frameNumberFromTimecode ({10, 0, 0, 0});
            const auto start = c.movesTo (1920.0 * k), end = c.movesTo (1920.0 * (k + 1));
            const auto libltcStart = (double)std::min (frame.startSample, frame.endSample);

            if (isValidTimecode (frame.time) && k >= 0 && k < 250 &&
                std::abs (libltcStart - std::min (start, end)) < tolerance)
                decoded.push_back (frame);
            else
                ++misread;
        }

        std::printf ("check against libltc | %-26s | libltc %3d (+%d misread) | check %3d\n", c.name,
                     (int)decoded.size(), misread, frameCount);
        std::fflush (stdout);

        EXPECT_EQ (outcome.exitCode, 0) << outcome.errorText << out.loadFileAsString();
        ASSERT_EQ (frameCount, c.frames) << out.loadFileAsString();
        EXPECT_EQ (json["discontinuities"].size(), 0) << out.loadFileAsString();

        // The frames check read, evenly spaced from its first start to its last end as a
        // continuous report says they are, counting down in a recording that runs backwards.
        const auto digits = juce::StringArray::fromTokens (json["first_timecode"].toString(), ":", "");
        ASSERT_EQ (digits.size(), 4);
        const Timecode first{digits[0].getIntValue(), digits[1].getIntValue(), digits[2].getIntValue(),
                             digits[3].getIntValue()};
        const auto backwards = (bool)json["runs_backwards"];
        const auto firstStart = (double)json["first_frame_sample"];
        const auto spacing = ((double)json["last_frame_end_sample"] - firstStart) / frameCount;

        for (const auto& frame : decoded)
        {
            const auto steps = frameNumberFromTimecode (frame.time) - frameNumberFromTimecode (first);
            const auto index = backwards ? -steps : steps;
            const auto libltcStart = (double)std::min (frame.startSample, frame.endSample);

            ASSERT_TRUE (index >= 0 && index < frameCount)
                << "libltc reads " << formatTimecode (frame.time) << ", which check does not";
            EXPECT_NEAR (libltcStart, firstStart + (double)index * spacing, tolerance)
                << "libltc reads " << formatTimecode (frame.time) << " elsewhere";
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, DamagedRecording,
        testing::Values (Damage{"Clean", [] (Samples&) {}, 250},
                         // A one-sample click at 0.95 every half second on LTC at -14 dBFS.
                         Damage{"Clicks",
                                [] (Samples& x)
                                {
                                    scaleTo (x, decibels (-14.0));

                                    for (size_t i = 10007; i < x.size(); i += 24000)
                                        x[i] = 0.95f;
                                },
                                250},
                         Damage{"ClicksBothWaysAndWider",
                                [] (Samples& x)
                                {
                                    scaleTo (x, decibels (-14.0));

                                    for (size_t i = 5003, k = 0; i + 3 < x.size(); i += 9973, ++k)
                                        for (size_t j = 0; j < 1 + k % 3; ++j)
                                            x[i + j] = k % 2 == 0 ? 0.9f : -0.9f;
                                },
                                250},
                         // 0.3 of DC on a signal of +-0.5, as a card or a cheap cable can add.
                         Damage{"DcOffset",
                                [] (Samples& x)
                                {
                                    for (auto& s : x)
                                        s += 0.3f;
                                },
                                250},
                         Damage{"NegativeDcOffset",
                                [] (Samples& x)
                                {
                                    for (auto& s : x)
                                        s -= 0.4f;
                                },
                                250},
                         Damage{"Reversed", [] (Samples& x) { std::reverse (x.begin(), x.end()); }, 250,
                                [] (double sample) { return 480000.0 - sample; }},
                         Damage{"ReversedAndInverted",
                                [] (Samples& x)
                                {
                                    std::reverse (x.begin(), x.end());

                                    for (auto& s : x)
                                        s = -s;
                                },
                                250, [] (double sample) { return 480000.0 - sample; }},
                         Damage{"PolarityInverted",
                                [] (Samples& x)
                                {
                                    for (auto& s : x)
                                        s = -s;
                                },
                                250},
                         Damage{"LowPass4kHz", [] (Samples& x) { butterworth (x, 4000.0, false); }, 250},
                         Damage{"LowPass2kHz", [] (Samples& x) { butterworth (x, 2000.0, false); }, 250},
                         Damage{"HighPass100Hz", [] (Samples& x) { butterworth (x, 100.0, true); }, 250},
                         Damage{"HighPass500Hz", [] (Samples& x) { butterworth (x, 500.0, true); }, 250},
                         Damage{"Hum50HzAtHalfTheLevel",
                                [] (Samples& x)
                                {
                                    for (size_t i = 0; i < x.size(); ++i)
                                        x[i] += static_cast<float> (
                                            0.25 * std::sin (2.0 * pi * 50.0 * (double)i / sampleRate));
                                },
                                250},
                         Damage{"Noise20dBBelow", [] (Samples& x) { addNoise (x, 0.05, 1); }, 250},
                         Damage{"Noise12dBBelow", [] (Samples& x) { addNoise (x, 0.125, 2); }, 250},
                         // -20 dB for two seconds from the middle of a frame, then back.
                         Damage{"LevelDropsAndReturns",
                                [] (Samples& x)
                                {
                                    for (size_t i = 200000; i < 296000; ++i)
                                        x[i] *= 0.1f;
                                },
                                250},
                         Damage{"LevelFadesOut",
                                [] (Samples& x)
                                {
                                    for (size_t i = 0; i < x.size(); ++i)
                                        x[i] *= static_cast<float> (decibels (-40.0 * (double)i / (double)x.size()));
                                },
                                250},
                         Damage{"VarispeedOnePercentFast", [] (Samples& x) { varispeed (x, 1.01); }, 250,
                                [] (double sample) { return sample / 1.01; }},
                         Damage{"VarispeedFivePercentSlow", [] (Samples& x) { varispeed (x, 0.95); }, 250,
                                [] (double sample) { return sample / 0.95; }},
                         Damage{"VeryQuiet60dBFS", [] (Samples& x) { scaleTo (x, decibels (-60.0)); }, 250}),
        CaseName{});
} // namespace
