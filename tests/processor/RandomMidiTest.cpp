// The run rules checked against the processor over many random block
// sequences: random block sizes, MIDI events on any channel and at any
// position, RUN switched between blocks, targets changed between blocks and
// host transports that play, stop or report nothing. The model
// (tests/support/RunIntervals.h) gives the stretches in which LTC runs and
// the time each starts from; its own LTC writer turns them into the samples
// the processor must send.

#include "support/FakePlayHead.h"
#include "support/ProcessorHarness.h"
#include "support/RunIntervals.h"
#include "support/UnsortedMidi.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

namespace
{
    //==============================================================================
    juce::MidiMessage randomMessage (std::mt19937& random)
    {
        auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
        static constexpr int notes[] = {0, 36, 37, 37, 38, 60, 60, 61, 62, 127};
        const auto channel = pick (1, 16);
        const auto note = notes[pick (0, (int)std::size (notes) - 1)];

        switch (pick (0, 9))
        {
            case 0:
            case 1:
            case 2:
                return juce::MidiMessage::noteOn (channel, note, (juce::uint8)pick (1, 127));
            case 3:
                return juce::MidiMessage::noteOn (channel, note, (juce::uint8)0); // a note-off
            case 4:
            case 5:
                return juce::MidiMessage::noteOff (channel, note, (juce::uint8)pick (0, 127));
            case 6:
                return juce::MidiMessage::controllerEvent (channel, pick (0, 1) == 0 ? 123 : 120, pick (0, 127));
            case 7:
                return juce::MidiMessage::controllerEvent (channel, pick (0, 1) == 0 ? 64 : pick (0, 119),
                                                           pick (0, 127));
            case 8:
                return pick (0, 1) == 0 ? juce::MidiMessage::programChange (channel, pick (0, 127))
                                        : juce::MidiMessage::pitchWheel (channel, pick (0, 16383));
            default:
                return pick (0, 1) == 0 ? juce::MidiMessage::aftertouchChange (channel, note, pick (0, 127))
                                        : juce::MidiMessage::midiClock();
        }
    }

    const char* describe (Transport transport)
    {
        switch (transport)
        {
            case Transport::none:
                return "without play head";
            case Transport::playing:
                return "playing";
            case Transport::stopped:
                return "stopped";
            case Transport::noPosition:
                return "without position";
        }

        return "";
    }

    std::string describe (const juce::MidiBuffer& events)
    {
        std::ostringstream text;

        for (const auto event : events)
            text << "  at " << event.samplePosition << ": " << event.getMessage().getDescription() << "\n";

        return text.str();
    }

    /** One random sequence of blocks; returns the first difference between
        model and processor, or an empty string.
    */
    struct Totals
    {
        int64_t samples = 0, ltcSamples = 0, starts = 0, events = 0;
    };

    std::string runSequence (unsigned seed, Totals& totals)
    {
        std::mt19937 random (seed);
        auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

        const double rate = pick (0, 1) == 0 ? 44100.0 : 48000.0;
        ProcessorHarness h (rate, 1024);
        RunRulesFollower model (rate);

        // A few filled slots, one of them the same time as the Point IN.
        const std::pair<int, Timecode> filled[] = {{3, {1, 0, 0, 0}}, {9, {23, 59, 59, 20}}, {127, {5, 0, 0, 0}}};

        for (const auto& [number, time] : filled)
        {
            h.setPointIn (time);
            h.processor.savePointInToPreset (number);
            model.slots[(size_t)(number - 1)] = referenceFrameNumber (time);
        }

        h.setPointIn (model.pointIn);

        FakePlayHead playing (FakePlayHead::Mode::playing), stopped (FakePlayHead::Mode::stopped),
            noPosition (FakePlayHead::Mode::noPosition);

        const auto numBlocks = pick (10, 60);

        for (int b = 0; b < numBlocks; ++b)
        {
            if (pick (0, 5) == 0)
            {
                model.runOn = !model.runOn;
                h.set (ParamIds::run, model.runOn ? 1.0f : 0.0f);
            }

            if (pick (0, 11) == 0)
            {
                static constexpr int presets[] = {0, 3, 9, 127, 50}; // 50 is empty
                model.preset = presets[pick (0, 4)];
                h.set (ParamIds::preset, (float)model.preset);
            }

            if (pick (0, 15) == 0)
            {
                model.pointIn.minutes = pick (0, 2);
                h.set (ParamIds::minutes, (float)model.pointIn.minutes);
            }

            const auto transport = (Transport)pick (0, 3);
            h.processor.setPlayHead (transport == Transport::none      ? nullptr
                                     : transport == Transport::playing ? &playing
                                     : transport == Transport::stopped ? &stopped
                                                                       : &noPosition);

            const auto numSamples = pick (0, 9) == 0 ? pick (0, 3) : pick (1, 1024);
            juce::MidiBuffer events;

            for (int e = pick (0, 6); e > 0; --e)
            {
                const auto position =
                    pick (0, 9) == 0 ? numSamples + pick (-1, 50) : pick (0, std::max (0, numSamples - 1));
                events.addEvent (randomMessage (random), position);
            }

            if (pick (0, 9) == 0) // out of position order
                appendUnsorted (events, randomMessage (random), pick (0, std::max (0, numSamples - 1)));

            const auto expected = model.block (numSamples, events, transport);
            const auto sent = h.process (numSamples, events);

            std::ostringstream fault;
            fault << "seed " << seed << ", block " << b << " of " << numSamples << " samples, RUN "
                  << (model.runOn ? "on" : "off") << ", transport " << describe (transport) << ", events:\n"
                  << describe (events);

            for (int i = 0; i < numSamples; ++i)
            {
                if (sent.getSample (0, i) != expected[(size_t)i] || sent.getSample (1, i) != expected[(size_t)i])
                {
                    fault << "sample " << i << " is " << sent.getSample (0, i) << ", the model says "
                          << expected[(size_t)i];
                    return fault.str();
                }
            }

            totals.samples += numSamples;
            totals.ltcSamples += std::count_if (expected.begin(), expected.end(), [] (float v) { return v != 0.0f; });
            totals.events += events.getNumEvents();

            if (h.processor.isGenerating.load() != model.running())
                return fault.str() + "isGenerating differs";

            if (h.processor.getShownFrameNumber() != model.displayedFrame())
                return fault.str() + "displayFrameNumber differs";
        }

        h.processor.setPlayHead (nullptr);
        totals.starts += model.starts();
        return {};
    }

    TEST (RandomMidi, ProcessorFollowsTheRunRulesOverRandomSequences)
    {
        Totals totals;

        for (unsigned seed = 1; seed <= 2000; ++seed)
        {
            const auto fault = runSequence (seed, totals);
            ASSERT_EQ (fault, "");
        }

        std::cout << totals.samples << " samples compared, " << totals.ltcSamples << " of them LTC, " << totals.events
                  << " MIDI events, " << totals.starts << " starts at the target" << std::endl;
    }
} // namespace
