#pragma once

#include <cstddef>
#include <cstdint>

/* The two passes the LTC reader makes over every sample, kept apart so that
   they run on whole vectors: the range of a stretch of samples, and where
   its samples lie beyond two levels. */

/** The lowest and the highest of n samples, each 0 for none; NaN never wins. */
void findSampleRange (const float* x, size_t n, float& lowest, float& highest) noexcept;

/** For n samples, n a multiple of 64: bit k of above[w] is set when sample
    64 w + k is greater than upper, bit k of below[w] when it is less than
    lower.
*/
void findLevelCrossings (const float* x, size_t n, float upper, float lower, uint64_t* above, uint64_t* below) noexcept;
