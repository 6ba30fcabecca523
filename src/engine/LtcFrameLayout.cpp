#include "LtcFrameLayout.h"

#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "buildLtcFrame spreads the bits of a word into the bytes of memory in little-endian order"
#endif

LtcFlagBits ltcFlagBits (FrameRate rate) noexcept
{
    if (rate == FrameRate::fps25)
        return {59, 27, 58, 43};

    return {27, 43, 58, 59};
}

namespace
{
    /** value's lowest `width` bits at bit `first` of the frame's first 64. */
    uint64_t field (int32_t value, int first, int width) noexcept
    {
        return (uint64_t) ((uint32_t) value & ((1u << width) - 1u)) << first;
    }

    uint64_t bcdField (int32_t value, int unitsBit, int tensBit, int tensWidth) noexcept
    {
        return field (value % 10, unitsBit, 4) | field (value / 10, tensBit, tensWidth);
    }

    /** The eight bits of the lowest byte of `bits`, one to a byte, bit 0 first. */
    uint64_t spreadByte (uint64_t bits) noexcept
    {
        const auto eachByte = (bits & 0xffu) * 0x0101010101010101u & 0x8040201008040201u;
        return ((eachByte + 0x7f7f7f7f7f7f7f7fu) & 0x8080808080808080u) >> 7;
    }

    constexpr uint64_t syncWord = 0xbffc; // bits 64 ... 79: 0011 1111 1111 1101, bit 64 first
} // namespace

LtcFrameBits buildLtcFrame (const Timecode& t, const LtcFrameFormat& format) noexcept
{
    // Put together as two words and spread into bytes at the end: the
    // renderer lays out every frame it sends so.
    const auto flags = ltcFlagBits (format.timecode.rate);
    auto low = bcdField (t.frames, 0, 8, 2) | bcdField (t.seconds, 16, 24, 3) | bcdField (t.minutes, 32, 40, 3) |
               bcdField (t.hours, 48, 56, 2);

    if (format.timecode.usesDropFrame())
        low |= uint64_t{1} << LtcFrameBitNumbers::dropFrameFlag;

    for (size_t group = 0; group < 8; ++group)
        low |= field (static_cast<int32_t> ((format.userBits >> (4 * group)) & 0xf),
                      LtcFrameBitNumbers::userBitGroupStarts[group], 4);

    if (format.userBitsHoldDate)
        low |= uint64_t{1} << flags.binaryGroupFlag2;

    // The polarity correction bit makes the number of zeros even.
    const auto ones = __builtin_popcountll (low) + __builtin_popcountll (syncWord);

    if ((80 - ones) % 2 != 0)
        low |= uint64_t{1} << flags.polarityCorrection;

    LtcFrameBits bits;

    for (size_t byte = 0; byte < 10; ++byte)
    {
        const auto spread = spreadByte (byte < 8 ? low >> (8 * byte) : syncWord >> (8 * (byte - 8)));
        std::memcpy (bits.data() + 8 * byte, &spread, 8);
    }

    return bits;
}
