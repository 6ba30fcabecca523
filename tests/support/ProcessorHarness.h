#pragma once

#include "ParameterValues.h"
#include "processor/GeneratorProcessor.h"

#include <vector>

/** The processor's saved state, as a host asks for it. */
inline juce::MemoryBlock saveState (GeneratorProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Hands a saved state to the processor, as a host does. */
inline void restore (GeneratorProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Drives a GeneratorProcessor as a host would, for tests. */
struct ProcessorHarness
{
    GeneratorProcessor processor;

    explicit ProcessorHarness (double sampleRate = 48000.0, int maxBlock = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    /** Sets a parameter to a value in its own units, as a host would. */
    void set (const char* id, float value) { setParameterValue (processor, id, value); }

    /** Sets a parameter to a normalised value, as a host would. */
    void setNormalised (const char* id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    float get (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void setPointIn (const Timecode& t) { setPointInValue (processor, t); }

    /** Runs one block and returns it. */
    juce::AudioBuffer<float> process (int numSamples, juce::MidiBuffer midi = {}, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Runs blocks of the given sizes, in turn, until numSamples are done,
        and returns channel 0 of all of them. Both channels must agree.
    */
    std::vector<float> render (int64_t numSamples, const std::vector<int>& blockSizes)
    {
        std::vector<float> out;
        out.reserve ((size_t)numSamples);
        juce::AudioBuffer<float> buffer (2, *std::max_element (blockSizes.begin(), blockSizes.end()));
        juce::MidiBuffer midi;
        size_t next = 0;

        while ((int64_t)out.size() < numSamples)
        {
            const auto n =
                (int)std::min<int64_t> (blockSizes[next++ % blockSizes.size()], numSamples - (int64_t)out.size());
            buffer.setSize (2, n, false, false, true);
            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                if (buffer.getSample (0, i) != buffer.getSample (1, i))
                    return {};

            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return out;
    }
};
