#include "LtcGenerator.h"

#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <cstring>
#include <type_traits>

// GCC's and clang's vector types compile for the instruction set of the
// function they end up in, so one template serves every width; the wider
// ones go into functions built for CPUs that have them, chosen at run time.
#if defined(__GNUC__)
#define TOVI_VECTOR_TYPES 1
#if defined(__x86_64__) || defined(__i386__)
#define TOVI_WIDE_VECTORS 1
#endif
#endif

namespace
{
    constexpr uint32_t signBit = 0x80000000u;

    // The most samples one transition mask covers: one bit of a uint32_t each.
    constexpr int samplesPerMask = 32;

#ifdef TOVI_VECTOR_TYPES
    using Lanes4 = uint32_t __attribute__ ((vector_size (16)));
    using Lanes8 = uint32_t __attribute__ ((vector_size (32)));
    using Lanes16 = uint32_t __attribute__ ((vector_size (64)));
#else
    using Lanes4 = uint32_t; // one sample at a time
#endif

    inline uint32_t bitsOf (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** All the samples from `sample` (0 ... 31) on, as bits of a mask, when
        `turns` is 1; none when it is 0. Integer arithmetic, so that no branch
        depends on it: it comes from the bits sent, which no CPU can predict.
    */
    inline uint32_t fromSampleOn (uint32_t turns, int sample) noexcept { return (0u - turns) << (sample & 31); }

    /** Writes as many samples as Lanes holds from `at`: the value whose bit
        pattern is `before`, with the sign turned where bit `at + i` of
        `turned` is set.
    */
    template <typename Lanes, bool stereo>
    forcedinline void storeLanes (float* left, float* right, int at, uint32_t before, uint32_t turned) noexcept
    {
        if constexpr (std::is_same_v<Lanes, uint32_t>)
        {
            const auto value = before ^ (((turned >> at) & 1u) << 31);
            std::memcpy (left + at, &value, sizeof (value));

            if constexpr (stereo)
                std::memcpy (right + at, &value, sizeof (value));
        }
        else
        {
            constexpr int width = (int) (sizeof (Lanes) / sizeof (uint32_t));
            Lanes bit{}, shifted{};

            for (int i = 0; i < width; ++i)
                bit[i] = 1u << i;

            shifted += turned >> at;
            const auto set = (Lanes) ((shifted & bit) == bit);
            const Lanes values = before ^ (set & signBit);
            std::memcpy (left + at, &values, sizeof (values));

            if constexpr (stereo)
                std::memcpy (right + at, &values, sizeof (values));
        }
    }

    /** Writes samples [0, numSamples) (at most 32), `before` with the sign
        turned where bit i of `turned` is set, with vectors of Lanes and
        narrower ones for the rest. No branch depends on the bits.
    */
    template <typename Lanes, bool stereo>
    forcedinline void storeTurned (float* left, float* right, int numSamples, uint32_t before, uint32_t turned) noexcept
    {
        constexpr int width = (int) (sizeof (Lanes) / sizeof (uint32_t));
        int at = 0;

        if (numSamples == samplesPerMask)
        {
            for (; at < samplesPerMask; at += width)
                storeLanes<Lanes, stereo> (left, right, at, before, turned);

            return;
        }

        for (; at + width <= numSamples; at += width)
            storeLanes<Lanes, stereo> (left, right, at, before, turned);

#ifdef TOVI_VECTOR_TYPES
        if constexpr (width > 8)
        {
            if (at + 8 <= numSamples)
            {
                storeLanes<Lanes8, stereo> (left, right, at, before, turned);
                at += 8;
            }
        }

        if constexpr (width > 4)
        {
            if (at + 4 <= numSamples)
            {
                storeLanes<Lanes4, stereo> (left, right, at, before, turned);
                at += 4;
            }
        }

        for (; at < numSamples; ++at)
            storeLanes<uint32_t, stereo> (left, right, at, before, turned);
#endif
    }
} // namespace

LtcGenerator::LtcGenerator() noexcept
{
    bitShapes.build (bitStep);

    for (int bytes : { 64, 32, (int) sizeof (Lanes4) })
        if (useVectorBytes (bytes))
            break;
}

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
            const auto taken = right != nullptr
                                   ? renderByShapes<true, false, Lanes4> (left + done, right + done, numSamples - done)
                                   : renderByShapes<false, false, Lanes4> (left + done, nullptr, numSamples - done);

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

template <bool stereo, bool oneStretch, typename Lanes>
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

        storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, length, last, turned);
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
    // Both tests are made, without a branch on the bit sent.
    midBitToggled = ((n > bitShapes[shapeIndex].middle ? 1 : 0) & (frameBits[(size_t) index] != 0 ? 1 : 0)) != 0;
    return true;
}

struct LtcGenerator::StereoRenderers
{
    template <typename Lanes>
    static forcedinline bool render (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        return numSamples <= samplesPerMask ? g.renderByShapes<true, true, Lanes> (left, right, numSamples)
                                            : g.renderByShapes<true, false, Lanes> (left, right, numSamples);
    }

    static bool narrow (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        return render<Lanes4> (g, left, right, numSamples);
    }

#ifdef TOVI_WIDE_VECTORS
    __attribute__ ((target ("avx2"))) static bool avx2 (LtcGenerator& g, float* left, float* right,
                                                        int numSamples) noexcept
    {
        return render<Lanes8> (g, left, right, numSamples);
    }

    __attribute__ ((target ("avx512f"))) static bool avx512 (LtcGenerator& g, float* left, float* right,
                                                             int numSamples) noexcept
    {
        return render<Lanes16> (g, left, right, numSamples);
    }
#endif
};

bool LtcGenerator::useVectorBytes (int bytes) noexcept
{
#ifdef TOVI_WIDE_VECTORS
    __builtin_cpu_init();

    if (bytes == 64 && __builtin_cpu_supports ("avx512f"))
    {
        renderStereo = StereoRenderers::avx512;
        storeBytes = 64;
        return true;
    }

    if (bytes == 32 && __builtin_cpu_supports ("avx2"))
    {
        renderStereo = StereoRenderers::avx2;
        storeBytes = 32;
        return true;
    }
#endif

    if (bytes == (int) sizeof (Lanes4))
    {
        renderStereo = StereoRenderers::narrow;
        storeBytes = (int) sizeof (Lanes4);
        return true;
    }

    return false;
}

void LtcGenerator::renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    // The usual call, a stereo block while running, goes straight to the
    // table; render() takes everything else, and a bit the table cannot take
    // up, of which the table writes nothing.
    if (running && start >= 0 && start < end && end <= buffer.getNumSamples() && buffer.getNumChannels() == 2 &&
        rendersByRuns() &&
        renderStereo (*this, buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), end - start))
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
