/*
 * Lays the time digits and sync word into a zeroed frame, then evens out its zeros, last because
 * that count covers every other bit.
 */
#include "LtcFrame.h"

namespace
{
    void writeBits (LtcFrameBits& bits, int firstBit, int numBits, int32_t value) noexcept
    {
        for (int i = 0; i < numBits; ++i)
            bits[(size_t) (firstBit + i)] = static_cast<uint8_t> ((value >> i) & 1);
    }

    void writeBcdField (LtcFrameBits& bits, int32_t value, int unitsBit, int tensBit, int tensWidth) noexcept
    {
        // A value of 37 seconds puts 7 in bits 16 to 19 and 3 in bits 24 to 26, lowest bit first.
        writeBits (bits, unitsBit, 4, value % 10);
        writeBits (bits, tensBit, tensWidth, value / 10);
    }

    constexpr int polarityCorrectionBit = 59;
    constexpr int syncWordStart = 64;
    constexpr uint8_t syncWord[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
}

LtcFrameBits buildLtcFrame (const Timecode& t) noexcept
{
    LtcFrameBits bits {};

    writeBcdField (bits, t.frames, 0, 8, 2);
    writeBcdField (bits, t.seconds, 16, 24, 3);
    writeBcdField (bits, t.minutes, 32, 40, 3);
    writeBcdField (bits, t.hours, 48, 56, 2);

    for (int i = 0; i < 16; ++i)
        bits[(size_t) (syncWordStart + i)] = syncWord[i];

    int zeros = 0;
    for (auto b : bits)
        zeros += (b == 0) ? 1 : 0;

    // Setting the bit removes one zero: 00:00:00:00 has 64 + 3 = 67, which becomes 66.
    if ((zeros % 2) != 0)
        bits[polarityCorrectionBit] = 1;

    return bits;
}
