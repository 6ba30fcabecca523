#pragma once

#include "Timecode.h"

#include <array>
#include <cstdint>

/** One 80-bit LTC frame, one entry (0 or 1) per bit; entry 0 is sent first. */
using LtcFrameBits = std::array<uint8_t, 80>;

/** Lays out a valid Timecode as an SMPTE 12M frame at 25 fps: BCD time fields,
    user bits and flags zero, bit 59 set so that the frame holds an even
    number of zeros, and the sync word in bits 64 ... 79.
*/
LtcFrameBits buildLtcFrame (const Timecode& t) noexcept;
