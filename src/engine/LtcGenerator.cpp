#include "LtcGenerator.h"

#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
    constexpr uint32_t signBit = 0x80000000u;
    constexpr int samplesPerStore = 8;

    inline uint32_t bitsOf (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** Writes a bit eight samples at a time: the value whose bit pattern is
        `first` before sample middle, `first ^ flip` from there on. Integer
        lane operations pick the values, so that no branch depends on the
        bits.
    */
    struct EightSamples
    {
#if defined(__SSE2__) || defined(_M_X64)
        __m128i first, flip, middle;

        EightSamples (uint32_t firstValue, uint32_t flipValue, int middleSample) noexcept
            : first (_mm_set1_epi32 ((int) firstValue)),
              flip (_mm_set1_epi32 ((int) flipValue)),
              middle (_mm_set1_epi32 (middleSample))
        {
        }

        template <bool stereo>
        void store (float* left, float* right, int at) const noexcept
        {
            const auto low = _mm_add_epi32 (_mm_set1_epi32 (at), _mm_setr_epi32 (0, 1, 2, 3));
            const auto high = _mm_add_epi32 (low, _mm_set1_epi32 (4));
            storeValues<stereo> (left, right, at, valuesAt (low), valuesAt (high));
        }

        /** The same, but samples before bitStart get the bit before's last
            value, `first` with its sign turned.
        */
        template <bool stereo>
        void storeReachingBack (float* left, float* right, int at, int bitStart) const noexcept
        {
            const auto low = _mm_add_epi32 (_mm_set1_epi32 (at), _mm_setr_epi32 (0, 1, 2, 3));
            const auto high = _mm_add_epi32 (low, _mm_set1_epi32 (4));
            const auto start = _mm_set1_epi32 (bitStart);
            const auto sign = _mm_set1_epi32 ((int) signBit);
            const auto before = [&] (__m128i lanes) { return _mm_and_si128 (_mm_cmpgt_epi32 (start, lanes), sign); };
            storeValues<stereo> (left, right, at, _mm_xor_si128 (valuesAt (low), before (low)),
                                 _mm_xor_si128 (valuesAt (high), before (high)));
        }

    private:
        __m128i valuesAt (__m128i lanes) const noexcept
        {
            return _mm_xor_si128 (first, _mm_andnot_si128 (_mm_cmpgt_epi32 (middle, lanes), flip));
        }

        template <bool stereo>
        static void storeValues (float* left, float* right, int at, __m128i low, __m128i high) noexcept
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (left + at), low);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (left + at + 4), high);

            if constexpr (stereo)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (right + at), low);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (right + at + 4), high);
            }
        }
#else
        uint32_t first, flip;
        int middle;

        EightSamples (uint32_t firstValue, uint32_t flipValue, int middleSample) noexcept
            : first (firstValue), flip (flipValue), middle (middleSample)
        {
        }

        template <bool stereo>
        void store (float* left, float* right, int at) const noexcept
        {
            storeReachingBack<stereo> (left, right, at, at);
        }

        template <bool stereo>
        void storeReachingBack (float* left, float* right, int at, int bitStart) const noexcept
        {
            uint32_t values[samplesPerStore];

            for (int q = 0; q < samplesPerStore; ++q)
                values[q] = (at + q < middle ? first : first ^ flip) ^ (at + q < bitStart ? signBit : 0u);

            std::memcpy (left + at, values, sizeof (values));

            if constexpr (stereo)
                std::memcpy (right + at, values, sizeof (values));
        }
#endif
    };

    /** Samples [from, to) of a bit, one at a time: the last few of a block
        whose runs are too short for storeEight() to reach back over.
    */
    template <bool stereo>
    inline void storeEach (float* left, float* right, int from, int to, int middle, uint32_t first,
                           uint32_t flip) noexcept
    {
        for (int k = from; k < to; ++k)
        {
            const auto bits = k < middle ? first : first ^ flip;
            std::memcpy (left + k, &bits, sizeof (bits));

            if constexpr (stereo)
                std::memcpy (right + k, &bits, sizeof (bits));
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

template <bool stereo>
bool LtcGenerator::renderByShapes (float* left, float* right, int numSamples) noexcept
{
    const auto flipOfBit = [this] (int i) { return frameBits[(size_t) i] != 0 ? signBit : 0u; };
    auto index = bitIndex;
    auto flip = flipOfBit (index);

    // The table takes up a bit at its start, or part way through when
    // bitStartPhase and samplesIntoBit still lead to bitPhase and the
    // middle transition agrees with them; else nothing is written.
    // The last call's shape, while nothing else has moved the clock since,
    // needs neither.
    auto startPhase = bitStartToggled ? bitStartPhase : bitPhase;
    auto n = bitStartToggled ? samplesIntoBit : 0;
    auto shapeIndex = bitShape;

    if (startPhase != bitShapeStart || bitStep != bitShapeStep)
    {
        if (! bitShapes.coversStartPhase (startPhase))
            return false;

        shapeIndex = bitShapes.find (startPhase);
        const auto& shape = bitShapes[shapeIndex];

        if (bitStartToggled ? (n <= 0 || n >= shape.length || bitShapes.phaseAt (shapeIndex, startPhase, n) != bitPhase
                               || midBitToggled != (n > shape.middle && flip != 0))
                            : midBitToggled)
            return false;
    }

    const auto middlePassed = n > bitShapes[shapeIndex].middle;

    // Values are written as bit patterns; a transition turns the sign bit.
    // `first` is the current bit's value before its middle, bitStart where
    // it began (before this block, for a bit under way), `last` the value of
    // the last sample written.
    const auto levelBits = bitsOf (level * amplitude);
    auto first = n == 0 ? levelBits ^ signBit : (middlePassed ? levelBits ^ flip : levelBits);
    auto bitStart = -n;
    auto last = levelBits;

    // Eight samples at a time may run on into the next bit, which is written
    // after. Eight that end at the end of the block reach back at most into
    // the run before, if every run is that long; else the last few go one by one.
    const bool endsByEight = numSamples >= samplesPerStore && bitShapes.shortestRun() >= samplesPerStore;

    for (;;)
    {
        const auto& shape = bitShapes[shapeIndex];
        const auto bitEnd = bitStart + shape.length;
        const auto middle = bitStart + shape.middle;
        const auto to = juce::jmin (bitEnd, numSamples);
        auto pos = juce::jmax (bitStart, 0);

        const EightSamples eight (first, flip, middle);

        for (; pos < to && pos + samplesPerStore <= numSamples; pos += samplesPerStore)
            eight.store<stereo> (left, right, pos);

        if (pos < to)
        {
            if (endsByEight)
                eight.storeReachingBack<stereo> (left, right, numSamples - samplesPerStore, bitStart);
            else
                storeEach<stereo> (left, right, pos, to, middle, first, flip);
        }

        last = to > middle ? first ^ flip : first;

        if (bitEnd > numSamples)
        {
            n = numSamples - bitStart;
            break;
        }

        startPhase = bitShapes.nextStartPhase (shapeIndex, startPhase);
        shapeIndex = bitShapes.nextShape (shapeIndex, startPhase);
        n = 0;

        if (++index == bitsPerFrame)
        {
            index = 0;
            advanceFrame();
        }

        if (bitEnd == numSamples)
            break;

        flip = flipOfBit (index);
        first = last ^ signBit;
        bitStart = bitEnd;
    }

    level = last == levelBits ? level : -level;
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

void LtcGenerator::advanceFrame() noexcept
{
    const auto& format = frameFormat.timecode;
    current = timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (current, format)} + 1, format);

    if (frameFormat.userBitsHoldDate && current == Timecode{})
        frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);

    frameBits = buildLtcFrame (current, frameFormat);
}
