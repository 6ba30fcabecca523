#pragma once

// The run rules written down a second time, as a model: from the parameters,
// the slots and the MIDI events it says, sample by sample, whether LTC is
// sent and where bit 0 of the target frame begins; a plain LtcGenerator
// started there, rendering one sample at a time, gives the samples the
// processor must send.

#include "engine/LtcGenerator.h"
#include "engine/Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

enum class Transport
{
    none, // the host gives no play head
    playing,
    stopped,
    noPosition, // a play head without a position
};

/** What the processor must do, from the rules alone. */
struct RunRulesModel
{
    static constexpr int stopNote = 37;

    // What the model knows of the parameters and slots.
    bool runOn = false;
    Timecode pointIn{5, 0, 0, 0};
    int preset = 0;
    std::array<int32_t, 127> slots;

    // Its own state.
    std::array<bool, 128> held{};
    Timecode lastTarget{};
    LtcGenerator reference; // sends the samples once the model has said when

    explicit RunRulesModel (double sampleRate)
    {
        slots.fill (-1);
        reference.prepare (sampleRate);
    }

    Timecode target() const
    {
        if (preset >= 1)
        {
            const auto slot = slots[(size_t)(std::min (preset, 127) - 1)];

            if (slot >= 0)
                return timecodeFromFrameNumber (slot);
        }

        return pointIn;
    }

    bool anyHeld() const { return std::find (held.begin(), held.end(), true) != held.end(); }
    void releaseAll() { held.fill (false); }

    int64_t starts = 0;

    void start()
    {
        ++starts;
        lastTarget = target();
        reference.startGenerator (lastTarget);
    }

    void handle (const juce::MidiMessage& m)
    {
        const auto* raw = m.getRawData();

        if (m.getRawDataSize() < 3)
            return;

        const int kind = raw[0] & 0xf0, note = raw[1], value = raw[2];
        const bool noteOn = kind == 0x90 && value > 0;
        const bool noteOff = kind == 0x80 || (kind == 0x90 && value == 0);

        if (noteOn && note == stopNote)
        {
            releaseAll();

            if (!runOn)
                reference.stopGenerator();
        }
        else if (noteOn && note < 128)
        {
            held[(size_t)note] = true;
            start();
        }
        else if (noteOff && note < 128 && held[(size_t)note])
        {
            held[(size_t)note] = false;

            if (runOn || anyHeld())
            {
                if (!reference.running)
                    start();
            }
            else
            {
                reference.stopGenerator();
            }
        }
        else if (kind == 0xb0 && (note == 123 || note == 120))
        {
            releaseAll();

            if (runOn && !reference.running)
                start();
            else if (!runOn)
                reference.stopGenerator();
        }
    }

    /** The block the processor must send, channel 0. */
    std::vector<float> block (int numSamples, const juce::MidiBuffer& events, Transport transport)
    {
        if (transport == Transport::stopped)
            releaseAll();

        const auto blockTarget = target();

        if (runOn || anyHeld())
        {
            if (!reference.running || blockTarget != lastTarget)
                start();
        }
        else
        {
            reference.stopGenerator();
        }

        juce::AudioBuffer<float> out (1, numSamples);
        out.clear();
        int from = 0;

        for (const auto event : events)
        {
            const auto to = std::max (from, std::min (event.samplePosition, numSamples));
            reference.renderSamplesPerSample (out, from, to);
            from = to;
            handle (event.getMessage());
        }

        reference.renderSamplesPerSample (out, from, numSamples);
        return {out.getReadPointer (0), out.getReadPointer (0) + numSamples};
    }

    int32_t displayedFrame() const
    {
        return frameNumberFromTimecode (reference.running ? reference.current : target());
    }
};
