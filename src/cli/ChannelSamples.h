#pragma once

#include "WavReader.h"

#include <cstddef>
#include <cstdint>

/** Takes one channel out of interleaved little-endian sample frames as floats
    of full scale 1.0: integers over 2^(N-1), floats as they are, except that
    NaN reads as 0 and anything beyond +-1000 (+60 dBFS) as +-1000.
*/
void extractChannel (const uint8_t* frames, size_t numFrames, const WavStreamFormat& format, int channelIndex,
                     float* out) noexcept;
