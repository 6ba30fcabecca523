/*
 * Scans runs of float samples for two things: their lowest and highest value, and, as bit masks,
 * which samples lie beyond an upper or a lower level. Both public functions pick the AVX2 routine
 * when the processor has it, and otherwise use SSE2 or plain loops, depending on the build. The
 * paths treat NaN alike: it never becomes an extreme and never sets a bit. The only shared state
 * is the processor check, made once at start-up.
 */
#include "SampleScanning.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOVI_HAS_AVX2_PATH 1
#endif

#if TOVI_HAS_AVX2_PATH
namespace
{
    // Eight samples at a time where the processor can; most x86 machines since 2013.
    const bool useAvx2 = __builtin_cpu_supports ("avx2") != 0;

    // Widens hi and lo, which must arrive holding non-NaN starting values, and returns how many
    // samples it covered. That is a multiple of 16, so the caller has to scan the rest: for n = 40
    // it returns 32. The target attribute allows AVX2 here without requiring it for the whole
    // build.
    __attribute__ ((target ("avx2"))) size_t findSampleRangeAvx2 (const float* x, size_t n, float& hi,
                                                                  float& lo) noexcept
    {
        size_t i = 0;
        auto vhi = _mm256_set1_ps (hi), vlo = _mm256_set1_ps (lo);

        for (; i + 16 <= n; i += 16)
        {
            const auto a = _mm256_loadu_ps (x + i);
            const auto b = _mm256_loadu_ps (x + i + 8);
            // The running value has to be the second operand: a NaN sample then leaves it as it
            // was. Swapped, the NaN would enter the lane.
            vhi = _mm256_max_ps (a, vhi);
            vlo = _mm256_min_ps (a, vlo);
            vhi = _mm256_max_ps (b, vhi);
            vlo = _mm256_min_ps (b, vlo);
        }

        // Halves, quarters, then the last two lanes: no lane is NaN, so the order does not matter.
        auto h = _mm_max_ps (_mm256_castps256_ps128 (vhi), _mm256_extractf128_ps (vhi, 1));
        auto l = _mm_min_ps (_mm256_castps256_ps128 (vlo), _mm256_extractf128_ps (vlo, 1));
        h = _mm_max_ps (h, _mm_movehl_ps (h, h));
        l = _mm_min_ps (l, _mm_movehl_ps (l, l));
        hi = _mm_cvtss_f32 (_mm_max_ss (h, _mm_shuffle_ps (h, h, 1)));
        lo = _mm_cvtss_f32 (_mm_min_ss (l, _mm_shuffle_ps (l, l, 1)));
        return i;
    }

    __attribute__ ((target ("avx2"))) void findLevelCrossingsAvx2 (const float* x, size_t n, float upper, float lower,
                                                                   uint64_t* above, uint64_t* below) noexcept
    {
        const auto up = _mm256_set1_ps (upper);
        const auto down = _mm256_set1_ps (lower);

        for (size_t w = 0; w < n / 64; ++w, x += 64)
        {
            uint64_t a = 0, b = 0;

            for (int k = 0; k < 64; k += 8)
            {
                const auto v = _mm256_loadu_ps (x + k);
                // Eight comparison bits land at position k; widening to 64 bits first keeps shifts
                // of up to 56 valid.
                a |= static_cast<uint64_t> (
                         static_cast<uint32_t> (_mm256_movemask_ps (_mm256_cmp_ps (v, up, _CMP_GT_OQ))))
                     << k;
                b |= static_cast<uint64_t> (
                         static_cast<uint32_t> (_mm256_movemask_ps (_mm256_cmp_ps (v, down, _CMP_LT_OQ))))
                     << k;
            }

            above[w] = a;
            below[w] = b;
        }
    }
} // namespace
#endif

// An empty run gives 0 for both results. If the first sample is NaN the scan starts from 0, so the
// range then includes 0.
void findSampleRange (const float* x, size_t n, float& lowest, float& highest) noexcept
{
    size_t i = 0;

    // Started from the first sample rather than from 0, so that a signal
    // with an offset keeps its own range.
    const auto first = n > 0 && x[0] == x[0] ? x[0] : 0.0f;
    float hi = first, lo = first;

#if TOVI_HAS_AVX2_PATH
    if (useAvx2)
        i = findSampleRangeAvx2 (x, n, hi, lo);
    else
#endif
    {
#if defined(__SSE2__)
        // maxps and minps keep their second operand when either is NaN: the running value.
        auto vhi = _mm_set1_ps (hi), vlo = _mm_set1_ps (lo);

        for (; i + 8 <= n; i += 8)
        {
            const auto a = _mm_loadu_ps (x + i);
            const auto b = _mm_loadu_ps (x + i + 4);
            vhi = _mm_max_ps (a, vhi);
            vlo = _mm_min_ps (a, vlo);
            vhi = _mm_max_ps (b, vhi);
            vlo = _mm_min_ps (b, vlo);
        }

        alignas (16) float h[4], l[4];
        _mm_store_ps (h, vhi);
        _mm_store_ps (l, vlo);

        // With fewer than 8 samples the lanes still hold the starting value, so this changes
        // nothing.
        for (int k = 0; k < 4; ++k)
        {
            hi = std::max (hi, h[k]);
            lo = std::min (lo, l[k]);
        }
#endif
    }

    // Takes what the vector loops left over, or everything without them. Comparisons with NaN are
    // false, which keeps the running value.
    for (; i < n; ++i)
    {
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
    }

    lowest = lo;
    highest = hi;
}

// Bit k of word w stands for sample 64 * w + k, so sample 70 is bit 6 of word 1. Only whole words
// are written: with n = 130, two words are filled and the last two samples are not read. A sample
// equal to a level sets no bit.
void findLevelCrossings (const float* x, size_t n, float upper, float lower, uint64_t* above, uint64_t* below) noexcept
{
#if TOVI_HAS_AVX2_PATH
    if (useAvx2)
    {
        findLevelCrossingsAvx2 (x, n, upper, lower, above, below);
        return;
    }
#endif

    for (size_t w = 0; w < n / 64; ++w, x += 64)
    {
        uint64_t a = 0, b = 0;

#if defined(__SSE2__)
        const auto up = _mm_set1_ps (upper);
        const auto down = _mm_set1_ps (lower);

        for (int k = 0; k < 64; k += 4)
        {
            const auto v = _mm_loadu_ps (x + k);
            a |= static_cast<uint64_t> (_mm_movemask_ps (_mm_cmpgt_ps (v, up))) << k;
            b |= static_cast<uint64_t> (_mm_movemask_ps (_mm_cmplt_ps (v, down))) << k;
        }
#else
        for (int k = 0; k < 64; ++k)
        {
            a |= static_cast<uint64_t> (x[k] > upper) << k;
            b |= static_cast<uint64_t> (x[k] < lower) << k;
        }
#endif

        above[w] = a;
        below[w] = b;
    }
}
