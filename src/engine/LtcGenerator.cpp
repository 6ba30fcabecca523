#include "LtcGenerator.h"

#include "FloatBits.h"
#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <algorithm>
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

    // The most samples one word of signs covers: one bit of a uint32_t each.
    constexpr int samplesPerMask = 32;

#ifdef TOVI_VECTOR_TYPES
    using Lanes4 = uint32_t __attribute__ ((vector_size (16)));
    using Lanes8 = uint32_t __attribute__ ((vector_size (32)));
    using Lanes16 = uint32_t __attribute__ ((vector_size (64)));
#else
    using Lanes4 = uint32_t; // one sample at a time
#endif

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
            Lanes all {};
            all += turned >> at;
            Lanes values;

            if constexpr (width >= 8)
            {
                // Each lane's bit shifted up to the sign, one shift for all
                // lanes: CPUs with vectors this wide shift lanes apart.
                Lanes up {};

                for (int i = 0; i < width; ++i)
                    up[i] = (uint32_t) (31 - i);

                values = before ^ ((all << up) & signBit);
            }
            else
            {
                Lanes bit {};

                for (int i = 0; i < width; ++i)
                    bit[i] = 1u << i;

                const auto set = (Lanes) ((all & bit) == bit);
                values = before ^ (set & signBit);
            }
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
    ahead.valid = false;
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
    ahead.valid = false;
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
                                   ? renderFrameAhead<true, Lanes4> (left + done, right + done, numSamples - done)
                                   : renderFrameAhead<false, Lanes4> (left + done, nullptr, numSamples - done);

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
    ahead.valid = false;
    return i;
}

bool LtcGenerator::takeUpFrameAhead() noexcept
{
    // The frame ahead starts at the bit under way, which the table takes up
    // at its start, or part way through when bitStartPhase and
    // samplesIntoBit still lead to bitPhase and the middle transition agrees
    // with them; else nothing is written.
    const auto startPhase = bitStartToggled ? bitStartPhase : bitPhase;
    const auto n = bitStartToggled ? samplesIntoBit : 0;

    if (! bitShapes.coversStartPhase (startPhase))
        return false;

    const auto shapeIndex = bitShapes.find (startPhase);
    const auto& shape = bitShapes[shapeIndex];

    if (bitStartToggled ? (n <= 0 || n >= shape.length || bitShapes.phaseAt (shapeIndex, startPhase, n) != bitPhase
                           || midBitToggled != (n > shape.middle && frameBits[(size_t) bitIndex] != 0))
                        : midBitToggled)
        return false;

    // The level before the bit began: each transition of the bit so far turned it.
    workOutFrameAhead (bitIndex, startPhase, shapeIndex, ((level < 0.0f) != bitStartToggled) != midBitToggled);
    ahead.position = n;
    return true;
}

void LtcGenerator::workOutFrameAhead (int firstBit, double startPhase, int shapeIndex, bool negativeBefore) noexcept
{
    auto& a = ahead;
    a.firstBit = firstBit;
    a.numBits = bitsPerFrame - firstBit;
    a.position = 0;
    a.bit = 0;
    int32_t samples = 0;

    // Every bit start turns the sign, and so does the middle of every 1 bit
    // (without a branch on the bit: no CPU can predict the bits sent). The
    // turns of each 64 samples gather in a register; a running parity of
    // them gives each sample's sign, and each word is stored once.
    uint64_t turns = 0;
    uint64_t carry = negativeBefore ? ~uint64_t {} : 0u;
    int word = 0;

    const auto storeWord = [&]
    {
        auto x = turns;
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        x ^= carry;
        a.negative[(size_t) (2 * word)] = (uint32_t) x;
        a.negative[(size_t) (2 * word + 1)] = (uint32_t) (x >> 32);
        carry = 0u - (x >> 63);
        turns = 0;
        ++word;
    };

    const auto turn = [&] (int sample, uint64_t turned)
    {
        while ((sample >> 6) > word)
            storeWord();

        turns ^= turned << (sample & 63);
    };

    for (int i = 0; i < a.numBits; ++i)
    {
        const auto& shape = bitShapes[shapeIndex];
        turn (samples, 1u);
        turn (samples + shape.middle, frameBits[(size_t) (firstBit + i)] != 0 ? 1u : 0u);
        a.bitStart[(size_t) i] = samples;
        a.bitStartPhase[(size_t) i] = startPhase;
        a.bitShape[(size_t) i] = shapeIndex;
        samples += shape.length;
        startPhase = bitShapes.nextStartPhase (shapeIndex, startPhase);
        shapeIndex = bitShapes.nextShape (shapeIndex, startPhase);
    }

    while (word * 64 < samples)
        storeWord();

    a.bitStart[(size_t) a.numBits] = samples;
    a.nextStartPhase = startPhase;
    a.nextShape = shapeIndex;

    a.step = bitStep;
    a.valid = true;
}

void LtcGenerator::nextFrameAhead() noexcept
{
    // The frame is out: the next begins where its last bit ended.
    auto& a = ahead;
    const auto last = a.bitStart[(size_t) a.numBits] - 1;
    const auto negative = ((a.negative[(size_t) (last >> 5)] >> (last & 31)) & 1u) != 0;
    advanceFrame();
    workOutFrameAhead (0, a.nextStartPhase, a.nextShape, negative);
}

template <bool stereo, typename Lanes>
forcedinline bool LtcGenerator::renderFrameAhead (float* left, float* right, int numSamples) noexcept
{
    if (! (ahead.valid && ahead.step == bitStep) && ! takeUpFrameAhead())
        return false;

    auto& a = ahead;
    const auto half = bitsOf (amplitude);
    auto position = a.position;
    uint32_t negative = 0; // the last sample's sign

    const auto signsFrom = [&a] (int sample)
    {
        const auto word = (size_t) (sample >> 5);
        const auto two = a.negative[word] | (uint64_t { a.negative[word + 1] } << 32);
        return (uint32_t) (two >> (sample & 31));
    };

    if (numSamples <= samplesPerMask && position + numSamples < a.bitStart[(size_t) a.numBits])
    {
        // A short block within the frame, the usual one: a single stretch.
        const auto signs = signsFrom (position);
        storeTurned<Lanes, stereo> (left, right, numSamples, half, signs);
        negative = (signs >> (numSamples - 1)) & 1u;
        position += numSamples;
    }
    else
    {
        for (int done = 0; done < numSamples;)
        {
            const auto end = a.bitStart[(size_t) a.numBits];
            const auto length = juce::jmin (samplesPerMask, numSamples - done, end - position);
            const auto signs = signsFrom (position);
            storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, length, half, signs);
            negative = (signs >> (length - 1)) & 1u;
            position += length;
            done += length;

            if (position == end)
            {
                nextFrameAhead();
                position = 0;
            }
        }
    }

    auto bit = a.bit;

    while (a.bitStart[(size_t) bit + 1] <= position)
        ++bit;

    a.position = position;
    a.bit = bit;

    const auto n = position - a.bitStart[(size_t) bit];
    const auto shapeIndex = a.bitShape[(size_t) bit];
    const auto startPhase = a.bitStartPhase[(size_t) bit];
    level = negative != 0 ? -1.0f : 1.0f;
    bitIndex = a.firstBit + bit;
    bitStartPhase = startPhase;
    samplesIntoBit = n;
    bitPhase = bitShapes.phaseAt (shapeIndex, startPhase, n);
    bitStartToggled = n > 0;
    midBitToggled = n > bitShapes[shapeIndex].middle && frameBits[(size_t) bitIndex] != 0;
    return true;
}

struct LtcGenerator::StereoRenderers
{
    template <typename Lanes>
    static forcedinline bool render (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        return g.renderFrameAhead<true, Lanes> (left, right, numSamples);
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

void LtcGenerator::advanceFrame() noexcept
{
    const auto& format = frameFormat.timecode;
    current = timecodeFromFrameNumber (int64_t{frameNumberFromTimecode (current, format)} + 1, format);

    if (frameFormat.userBitsHoldDate && current == Timecode{})
        frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);

    frameBits = buildLtcFrame (current, frameFormat);
}
