#include "LtcFrameLayout.h"

LtcFlagBits ltcFlagBits (FrameRate rate) noexcept
{
    if (rate == FrameRate::fps25)
        return {59, 27, 58, 43};

    return {27, 43, 58, 59};
}

LtcFrameBits buildLtcFrame (const Timecode& t, const LtcFrameFormat& format) noexcept
{
    // The time and the sync word sit in the same places at every rate, and
    // the 25 fps layout leaves every other bit 0.
    auto bits = buildLtcFrame (t);
    const auto flags = ltcFlagBits (format.timecode.rate);
    bits[(size_t)ltcFlagBits (FrameRate::fps25).polarityCorrection] = 0;

    if (format.timecode.usesDropFrame())
        bits[LtcFrameBitNumbers::dropFrameFlag] = 1;

    for (size_t group = 0; group < 8; ++group)
        for (int i = 0; i < 4; ++i)
            bits[(size_t)LtcFrameBitNumbers::userBitGroupStarts[group] + (size_t)i] =
                static_cast<uint8_t> ((format.userBits >> (4 * group + (size_t)i)) & 1);

    if (format.userBitsHoldDate)
        bits[(size_t)flags.binaryGroupFlag2] = 1;

    int zeros = 0;
    for (auto b : bits)
        zeros += b == 0 ? 1 : 0;

    bits[(size_t)flags.polarityCorrection] = static_cast<uint8_t> (zeros % 2);
    return bits;
}
