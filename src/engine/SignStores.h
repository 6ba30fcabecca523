#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <juce_core/juce_core.h>

// GCC's and clang's vector types compile for the instruction set of the
// function they end up in, so one template serves every width; the 32-byte
// one goes into a function built for AVX2, chosen at run time where the CPU
// has it. Nothing wider: 512-bit stores on a host's audio thread lower the
// clock of the whole core on many processors, slowing every plug-in there.
#if defined(__GNUC__)
#define TOVI_VECTOR_TYPES 1
#if defined(__x86_64__) || defined(__i386__)
#define TOVI_WIDE_VECTORS 1
#endif
#endif

/** The stores that turn a word of signs into samples, shared by the note-driven
    generator and the timeline stream: bit i of a word says whether sample i
    is negative.
*/
namespace SignStores
{
    constexpr uint32_t signBit = 0x80000000u;

    // The most samples one word of signs covers: one bit of a uint32_t each.
    constexpr int samplesPerMask = 32;

#ifdef TOVI_VECTOR_TYPES
    using Lanes4 = uint32_t __attribute__ ((vector_size (16)));
    using Lanes8 = uint32_t __attribute__ ((vector_size (32)));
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
} // namespace SignStores
