#pragma once

#include "RenderSettings.h"

#include <cstddef>
#include <cstdint>

int bytesPerSample (SampleFormat format) noexcept;

/** The integer an N-bit file (N up to 24) stores for a sample: sample x 2^(N-1), rounded
    to the nearest integer with halves away from zero, limited to
    -2^(N-1) ... 2^(N-1) - 1. NaN stores 0. The arithmetic is exact and does
    not depend on the floating-point rounding mode, so +0.5 is always
    2^(N-2) and -0.5 always -2^(N-2).
*/
int32_t integerSampleValue (float sample, int bits) noexcept;

/** Writes numFrames frames of little-endian interleaved samples to dest, each
    frame holding numChannels copies of one mono sample.
*/
void encodeSamples (const float* mono, size_t numFrames, int numChannels, SampleFormat format, uint8_t* dest) noexcept;
