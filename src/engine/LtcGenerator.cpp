#include "LtcGenerator.h"

#include "SmpteDate.h"
#include "TimecodeCounting.h"

void LtcGenerator::prepare (double hostSampleRate) noexcept
{
    // std::max would keep a NaN if it came first; this form turns it into the floor.
    sampleRate = (hostSampleRate > lowestSampleRate) ? hostSampleRate : lowestSampleRate;
    bitStep = ltcBitsPerSecond (frameFormat.timecode.rate) / sampleRate;
    stopGenerator();
}

void LtcGenerator::startGenerator (const Timecode& t) noexcept
{
    current = t;
    frameBits = buildLtcFrame (t, frameFormat);
    level = -1.0f;
    bitIndex = 0;
    bitPhase = 0.0;
    midBitToggled = false;
    bitStartToggled = false;
    running = true;
}

void LtcGenerator::stopGenerator() noexcept
{
    running = false;
    bitStartToggled = false;
    midBitToggled = false;
    bitIndex = 0;
    bitPhase = 0.0;
    level = -1.0f;
}

void LtcGenerator::renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    start = juce::jmax (0, start);
    end = juce::jmin (end, buffer.getNumSamples());

    if (start >= end)
        return;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = end - start;

    if (! running)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, start), numSamples);
        return;
    }

    // The state lives in locals for the loop; it is written back once at the end.
    auto* out = numChannels > 0 ? buffer.getWritePointer (0, start) : nullptr;
    auto l = level;
    auto phase = bitPhase;
    auto index = bitIndex;
    auto midToggled = midBitToggled;
    auto startToggled = bitStartToggled;

    for (int i = 0; i < numSamples; ++i)
    {
        if (! startToggled)
        {
            l = -l;
            startToggled = true;
        }

        if (frameBits[(size_t) index] != 0 && phase >= 0.5 && ! midToggled)
        {
            l = -l;
            midToggled = true;
        }

        phase += bitStep;

        if (out != nullptr)
            out[i] = l * amplitude;

        if (phase >= 1.0)
        {
            phase -= 1.0;

            if (++index == bitsPerFrame)
            {
                index = 0;
                advanceFrame();
            }

            midToggled = false;
            startToggled = false;
        }
    }

    level = l;
    bitPhase = phase;
    bitIndex = index;
    midBitToggled = midToggled;
    bitStartToggled = startToggled;

    for (int ch = 1; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (ch, start), out, numSamples);
}

void LtcGenerator::advanceFrame() noexcept
{
    const auto& format = frameFormat.timecode;
    current = timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (current, format)} + 1, format);

    if (frameFormat.userBitsHoldDate && current == Timecode{})
        frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);

    frameBits = buildLtcFrame (current, frameFormat);
}
