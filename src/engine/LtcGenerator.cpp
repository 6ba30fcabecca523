#include "LtcGenerator.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
    constexpr uint32_t signBit = 0x80000000u;
    constexpr int samplesPerStore = 8;
    constexpr int32_t noTransition = std::numeric_limits<int32_t>::max();

    inline uint32_t bitsOf (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** The sign changes of the signal in part of a block, in order, as sample
        positions; each turns the sign of that sample and all after it.
    */
    struct Transitions
    {
        static constexpr int capacity = 96;
        int32_t at[capacity + samplesPerStore];
        int count = 0;

        void add (int32_t position, bool really) noexcept
        {
            at[count] = position;
            count += really ? 1 : 0;
        }

        void close (int perEight) noexcept
        {
            for (int i = 0; i < perEight; ++i)
                at[count + i] = noTransition;
        }
    };

    /** Writes samples [from, to) of a stretch whose value has the bit
        pattern `value` before its first transition, `next` (then
        noTransition at least perEight times), and returns the value after
        them. Eight samples hold at most perEight transitions; each flips the
        sign of the lanes at and after it. Integer lane operations do it, so
        that no branch depends on the signal.
    */
    template <bool stereo, bool oneInEight>
    inline uint32_t writeStretch (float* left, float* right, int from, int to, uint32_t value, const int32_t* next,
                                  int perEight) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const auto sign = _mm_set1_epi32 ((int)signBit);
        const auto eight = _mm_set1_epi32 (samplesPerStore);
        auto lowPositions = _mm_add_epi32 (_mm_set1_epi32 (from), _mm_setr_epi32 (0, 1, 2, 3));
        auto highPositions = _mm_add_epi32 (lowPositions, _mm_set1_epi32 (4));
        auto values = _mm_set1_epi32 ((int)value);
        int pos = from;

        const auto store = [&] (float* out, __m128i low, __m128i high)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + pos), low);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + pos + 4), high);
        };

        // Eight samples: the lanes at or after each transition flip their sign.
        const auto eightSamples = [&] (int transitions, __m128i& low, __m128i& high)
        {
            low = values;
            high = values;

            for (int j = 0; j < transitions; ++j)
            {
                const auto before = _mm_set1_epi32 (next[j] - 1);
                low = _mm_xor_si128 (low, _mm_and_si128 (_mm_cmpgt_epi32 (lowPositions, before), sign));
                high = _mm_xor_si128 (high, _mm_and_si128 (_mm_cmpgt_epi32 (highPositions, before), sign));
            }
        };

        for (; pos + samplesPerStore <= to; pos += samplesPerStore)
        {
            __m128i low, high;

            if constexpr (oneInEight)
            {
                eightSamples (1, low, high);
                next += *next < pos + samplesPerStore ? 1 : 0;
            }
            else
            {
                eightSamples (perEight, low, high);

                for (int j = 0; j < perEight; ++j)
                    next += next[0] < pos + samplesPerStore ? 1 : 0;
            }

            store (left, low, high);

            if constexpr (stereo)
                store (right, low, high);

            values = _mm_shuffle_epi32 (high, _MM_SHUFFLE (3, 3, 3, 3));
            lowPositions = _mm_add_epi32 (lowPositions, eight);
            highPositions = _mm_add_epi32 (highPositions, eight);
        }

        if (pos == to)
            return (uint32_t)_mm_cvtsi128_si32 (values);

        __m128i low, high;
        eightSamples (perEight, low, high);
        uint32_t last[samplesPerStore];
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (last), low);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (last + 4), high);
#else
        int pos = from;
        uint32_t last[samplesPerStore];

        for (; pos < to; pos += samplesPerStore)
        {
            for (int q = 0; q < samplesPerStore; ++q)
                last[q] = value;

            for (int j = 0; j < perEight; ++j)
                for (int q = 0; q < samplesPerStore; ++q)
                    last[q] ^= pos + q >= next[j] ? signBit : 0u;

            while (*next < pos + samplesPerStore)
                ++next;

            if (pos + samplesPerStore > to)
                break;

            std::memcpy (left + pos, last, sizeof (last));

            if constexpr (stereo)
                std::memcpy (right + pos, last, sizeof (last));

            value = last[samplesPerStore - 1];
        }

        if (pos == to)
            return value;
#endif
        // The last few samples of the block.
        const auto count = (size_t)(to - pos);
        std::memcpy (left + pos, last, sizeof (float) * count);

        if constexpr (stereo)
            std::memcpy (right + pos, last, sizeof (float) * count);

        return last[count - 1];
    }
} // namespace

LtcGenerator::LtcGenerator() noexcept { bitShapes.build (bitStep); }

void LtcGenerator::prepare (double hostSampleRate) noexcept
{
    // std::max would keep a NaN if it came first; this form turns it into the floor.
    sampleRate = (hostSampleRate > lowestSampleRate) ? hostSampleRate : lowestSampleRate;
    bitStep = bitsPerSecond / sampleRate;
    bitShapes.build (bitStep);
    stopGenerator();
}

void LtcGenerator::startGenerator (const Timecode& t) noexcept
{
    current = t;
    frameBits = buildLtcFrame (t);
    level = -1.0f;
    bitIndex = 0;
    bitPhase = 0.0;
    midBitToggled = false;
    bitStartToggled = false;
    bitStartPhase = 0.0;
    samplesIntoBit = 0;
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
}

void LtcGenerator::startNextFrame() noexcept
{
    current = timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (current)} + 1);
    frameBits = buildLtcFrame (current);
}

void LtcGenerator::renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    render (buffer, start, end, true);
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

    if (!running)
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
        if (const auto shape = useShapes ? shapeToResume() : -1; shape >= 0)
        {
            if (right != nullptr)
                renderByShapes<true> (shape, left + done, right + done, numSamples - done);
            else
                renderByShapes<false> (shape, left + done, nullptr, numSamples - done);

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
        if (!startToggled)
        {
            l = -l;
            startToggled = true;
        }

        if (frameBits[(size_t)index] != 0 && phase >= 0.5 && !midToggled)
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
                startNextFrame();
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
    return i;
}

bool LtcGenerator::rendersByRuns() const noexcept
{
    // Bits of a few samples cost less one sample at a time than as runs.
    return bitShapes.isBuiltFor (bitStep) && bitShapes.shortestRun() >= shortestRunByRuns;
}

int LtcGenerator::shapeToResume() const noexcept
{
    if (!bitStartToggled)
    {
        if (midBitToggled || !bitShapes.coversStartPhase (bitPhase))
            return -1;

        return bitShapes.find (bitPhase);
    }

    // Part of the bit is out: bitStartPhase and samplesIntoBit must still
    // lead to bitPhase, and the middle transition must agree with them.
    if (!bitShapes.coversStartPhase (bitStartPhase))
        return -1;

    const auto k = bitShapes.find (bitStartPhase);
    const auto& shape = bitShapes[k];
    const auto n = samplesIntoBit;
    const bool middlePassed = n > shape.middle && frameBits[(size_t)bitIndex] != 0;

    if (n <= 0 || n >= shape.length || bitShapes.phaseAt (k, bitStartPhase, n) != bitPhase ||
        midBitToggled != middlePassed)
        return -1;

    return k;
}

template <bool stereo>
void LtcGenerator::renderByShapes (int k, float* left, float* right, int numSamples) noexcept
{
    // Values are written as bit patterns; a transition turns the sign bit.
    const auto levelBits = bitsOf (level * amplitude);
    auto value = levelBits; // of the last sample written

    auto startPhase = bitStartToggled ? bitStartPhase : bitPhase;
    auto bitStart = bitStartToggled ? -samplesIntoBit : 0; // where the current bit began
    auto index = bitIndex;

    // Transitions are at least shortestRun() apart, so eight samples hold a
    // few of them at most, and a stretch holds a bounded number of them.
    const auto perEight = bitShapes.transitionsInEight();
    const auto stretch = juce::jlimit (samplesPerStore, 512, (bitShapes.shortestRun() * 64) & ~(samplesPerStore - 1));
    Transitions transitions;

    for (int from = 0; from < numSamples;)
    {
        // The last stretch takes what is left when that is little more.
        const auto to = numSamples - from < stretch + samplesPerStore ? numSamples : from + stretch;

        // The transitions in [from, to): each bit's start, and the middle of a 1 bit.
        transitions.count = 0;

        for (;;)
        {
            const auto& shape = bitShapes[k];
            const auto middle = bitStart + shape.middle;
            const auto bitEnd = bitStart + shape.length;

            transitions.add (bitStart, bitStart >= from);
            transitions.add (middle, frameBits[(size_t)index] != 0 && middle >= from && middle < to);

            if (bitEnd > to)
                break;

            startPhase = bitShapes.nextStartPhase (k, startPhase);
            k = bitShapes.nextShape (k, startPhase);
            bitStart = bitEnd;

            if (++index == bitsPerFrame)
            {
                index = 0;
                startNextFrame();
            }

            if (bitStart == to)
                break;
        }

        transitions.close (perEight);

        if (perEight == 1)
            value = writeStretch<stereo, true> (left, right, from, to, value, transitions.at, perEight);
        else
            value = writeStretch<stereo, false> (left, right, from, to, value, transitions.at, perEight);

        from = to;
    }

    const auto n = numSamples - bitStart;
    level = value == levelBits ? level : -level;
    bitIndex = index;
    bitStartPhase = startPhase;
    samplesIntoBit = n;
    bitPhase = bitShapes.phaseAt (k, startPhase, n);
    bitStartToggled = n > 0;
    midBitToggled = n > bitShapes[k].middle && frameBits[(size_t)index] != 0;
}
