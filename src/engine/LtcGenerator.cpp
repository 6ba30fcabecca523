#include "LtcGenerator.h"

#include "FloatBits.h"
#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
    constexpr uint32_t signBit = 0x80000000u;

    // The most samples one transition mask covers: one bit of a uint32_t each.
    constexpr int samplesPerMask = 32;

    /** All the samples from `sample` (0 ... 31) on, as bits of a mask, when
        `turns` is 1; none when it is 0. Integer arithmetic, so that no branch
        depends on it: it comes from the bits sent, which no CPU can predict.
    */
    inline uint32_t fromSampleOn (uint32_t turns, int sample) noexcept { return (0u - turns) << (sample & 31); }

    /** Writes samples [0, numSamples) (at most 32): the value whose bit
        pattern is `before`, with the sign turned where bit i of `turned` is
        set. No branch depends on the bits.
    */
    template <bool stereo>
    inline void storeTurned (float* left, float* right, int numSamples, uint32_t before, uint32_t turned) noexcept
    {
        int at = 0;

#if defined(__SSE2__) || defined(_M_X64)
        const auto all = _mm_set1_epi32 ((int) turned);
        const auto value = _mm_set1_epi32 ((int) before);
        const auto sign = _mm_set1_epi32 ((int) signBit);
        auto lanes = _mm_setr_epi32 (1, 2, 4, 8);

        const auto storeFour = [&]
        {
            const auto set = _mm_cmpeq_epi32 (_mm_and_si128 (all, lanes), lanes);
            const auto four = _mm_xor_si128 (value, _mm_and_si128 (set, sign));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (left + at), four);

            if constexpr (stereo)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (right + at), four);

            lanes = _mm_slli_epi32 (lanes, 4);
            at += 4;
        };

        if (numSamples == samplesPerMask)
        {
            for (int g = 0; g < samplesPerMask / 4; ++g)
                storeFour();

            return;
        }

        while (at + 4 <= numSamples)
            storeFour();
#endif

        for (; at < numSamples; ++at)
        {
            const auto bits = before ^ (((turned >> at) & 1u) << 31);
            std::memcpy (left + at, &bits, sizeof (bits));

            if constexpr (stereo)
                std::memcpy (right + at, &bits, sizeof (bits));
        }
    }
}

LtcGenerator::LtcGenerator() noexcept { bitShapes.build (bitStep); }

void LtcGenerator::prepare (double hostSampleRate) noexcept
{
    // std::max would keep a NaN if it came first; this form turns it into the floor.
    sampleRate = (hostSampleRate > lowestSampleRate) ? hostSampleRate : lowestSampleRate;
    bitStep = ltcBitsPerSecond (frameFormat.timecode.rate) / sampleRate;
    bitShapes.build (bitStep);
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
    bitStartPhase = 0.0;
    samplesIntoBit = 0;
    bitShapeStart = -1.0;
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
    bitStartPhase = 0.0;
    samplesIntoBit = 0;
    bitShapeStart = -1.0;
}

void LtcGenerator::renderSamplesPerSample (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    render (buffer, start, end, false);
}

void LtcGenerator::render (juce::AudioBuffer<float>& buffer, int start, int end, bool useShapes) noexcept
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

    if (numChannels == 0)
    {
        renderSampleBySample (nullptr, numSamples, false);
        return;
    }

    auto* left = buffer.getWritePointer (0, start);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr;
    useShapes = useShapes && rendersByRuns();

    for (int done = 0; done < numSamples;)
    {
        if (useShapes)
        {
            const auto taken = right != nullptr ? renderByShapes<true> (left + done, right + done, numSamples - done)
                                                : renderByShapes<false> (left + done, nullptr, numSamples - done);

            if (taken)
                break;
        }

        // A bit that the table cannot take up goes sample by sample to its
        // end; the next one starts where the table can.
        const auto n = renderSampleBySample (left + done, numSamples - done, useShapes);

        if (right != nullptr)
            juce::FloatVectorOperations::copy (right + done, left + done, n);

        done += n;
    }

    for (int ch = 2; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (ch, start), left, numSamples);
}

int LtcGenerator::renderSampleBySample (float* out, int numSamples, bool untilBitEnds) noexcept
{
    // The state lives in locals for the loop; it is written back once at the end.
    auto l = level;
    auto phase = bitPhase;
    auto index = bitIndex;
    auto midToggled = midBitToggled;
    auto startToggled = bitStartToggled;
    auto startPhase = bitStartPhase;
    auto intoBit = samplesIntoBit;
    int i = 0;

    while (i < numSamples)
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

        ++i;
        ++intoBit;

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
            startPhase = phase;
            intoBit = 0;

            if (untilBitEnds)
                break;
        }
    }

    level = l;
    bitPhase = phase;
    bitIndex = index;
    midBitToggled = midToggled;
    bitStartToggled = startToggled;
    bitStartPhase = startPhase;
    samplesIntoBit = intoBit;
    bitShapeStart = -1.0;
    return i;
}

bool LtcGenerator::rendersByRuns() const noexcept
{
    // Bits of a few samples cost less one sample at a time than as runs.
    return bitShapes.isBuiltFor (bitStep) && bitShapes.shortestRun() >= shortestRunByRuns;
}

template <bool stereo, bool oneStretch>
forcedinline bool LtcGenerator::renderByShapes (float* left, float* right, int numSamples) noexcept
{
    auto index = bitIndex;

    // The table takes up a bit at its start, or part way through when
    // bitStartPhase and samplesIntoBit still lead to bitPhase and the
    // middle transition agrees with them; else nothing is written.
    // The last call's shape, while nothing else has moved the clock since
    // (all else sets bitShapeStart to -1), needs neither; that call left the
    // bit's start phase in bitStartPhase and its samples so far in
    // samplesIntoBit, 0 for a bit yet to begin.
    auto startPhase = bitStartPhase;
    auto n = samplesIntoBit;
    auto shapeIndex = bitShape;

    if (startPhase != bitShapeStart || bitStep != bitShapeStep)
    {
        startPhase = bitStartToggled ? bitStartPhase : bitPhase;
        n = bitStartToggled ? samplesIntoBit : 0;

        if (! bitShapes.coversStartPhase (startPhase))
            return false;

        shapeIndex = bitShapes.find (startPhase);
        const auto& shape = bitShapes[shapeIndex];

        if (bitStartToggled ? (n <= 0 || n >= shape.length || bitShapes.phaseAt (shapeIndex, startPhase, n) != bitPhase
                               || midBitToggled != (n > shape.middle && frameBits[(size_t) index] != 0))
                            : midBitToggled)
            return false;
    }

    // Values are written as bit patterns; a transition turns the sign bit.
    // Each stretch of up to 32 samples gets a mask of the samples whose sign
    // is turned against the last sample written before it: every bit start
    // and every middle of a 1 bit turns all the samples from there on.
    // bitStart is where the bit under way began, counted from the
    // stretch's first sample.
    const auto levelBits = bitsOf (level * amplitude);
    auto last = levelBits;
    auto bitStart = -n;

    for (int done = 0; done < numSamples;)
    {
        const auto length = oneStretch ? numSamples : juce::jmin (samplesPerMask, numSamples - done);
        uint32_t turned = 0;

        for (;;)
        {
            const auto& shape = bitShapes[shapeIndex];
            const auto middle = bitStart + shape.middle;
            const auto bitEnd = bitStart + shape.length;

            // bitStart < length always. A middle before the stretch has been
            // written; one past its end, in a stretch shorter than 32, turns
            // no sample that is written.
            const auto one = (uint32_t) (frameBits[(size_t) index] != 0);
            turned ^= fromSampleOn ((uint32_t) (bitStart >= 0), bitStart);
            turned ^= fromSampleOn (one & (uint32_t) ((uint32_t) middle < (uint32_t) samplesPerMask), middle);

            if (bitEnd > length)
                break;

            startPhase = bitShapes.nextStartPhase (shapeIndex, startPhase);
            shapeIndex = bitShapes.nextShape (shapeIndex, startPhase);

            if (++index == bitsPerFrame)
            {
                index = 0;
                advanceFrame();
            }

            bitStart = bitEnd;

            if (bitEnd == length)
                break;
        }

        storeTurned<stereo> (left + done, stereo ? right + done : nullptr, length, last, turned);
        last ^= ((turned >> (length - 1)) & 1u) << 31;
        bitStart -= length;
        done += length;

        if constexpr (oneStretch)
            break;
    }

    n = -bitStart;

    // Turning the sign bit negates; unlike a test of it, it costs no branch
    // whose outcome depends on the bits sent.
    const auto levelNow = bitsOf (level) ^ ((last ^ levelBits) & signBit);
    std::memcpy (&level, &levelNow, sizeof (level));
    bitIndex = index;
    bitStartPhase = startPhase;
    samplesIntoBit = n;
    bitShape = shapeIndex;
    bitShapeStart = startPhase;
    bitShapeStep = bitStep;
    bitPhase = bitShapes.phaseAt (shapeIndex, startPhase, n);
    bitStartToggled = n > 0;
    midBitToggled = n > bitShapes[shapeIndex].middle && frameBits[(size_t) index] != 0;
    return true;
}

void LtcGenerator::renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    // The usual call, a stereo block while running, goes straight to the
    // table; render() takes everything else, and a bit the table cannot take
    // up, of which renderByShapes() writes nothing.
    if (running && start >= 0 && start < end && end <= buffer.getNumSamples() && buffer.getNumChannels() == 2 &&
        rendersByRuns() &&
        (end - start <= samplesPerMask ? renderByShapes<true, true> (buffer.getWritePointer (0, start),
                                                                     buffer.getWritePointer (1, start), end - start)
                                       : renderByShapes<true> (buffer.getWritePointer (0, start),
                                                               buffer.getWritePointer (1, start), end - start)))
        return;

    render (buffer, start, end, true);
}

void LtcGenerator::advanceFrame() noexcept
{
    const auto& format = frameFormat.timecode;
    current = timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (current, format)} + 1, format);

    if (frameFormat.userBitsHoldDate && current == Timecode{})
        frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);

    frameBits = buildLtcFrame (current, frameFormat);
}
