#pragma once

#include <cstddef>
#include <cstdint>

/* The two passes the LTC reader makes over every sample, kept apart so that
   they run on whole vectors: a block's peak, and where its samples lie
   beyond a threshold on either side. */

/** The largest magnitude among n samples; 0 for none. NaN never wins. */
float largestMagnitude (const float* x, size_t n) noexcept;

/** For n samples, n a multiple of 64: bit k of above[w] is set when sample
    64 w + k is greater than threshold, bit k of below[w] when it is less
    than -threshold.
*/
void findThresholdCrossings (const float* x, size_t n, float threshold, uint64_t* above, uint64_t* below) noexcept;
