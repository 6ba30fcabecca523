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

    // Bits 64 ... 79: 0011 1111 1111 1101, bit 64 first.
    static_assert (ltcSyncWord == 0xbffc);

    /** Group g of the user bits (bits 4g ... 4g + 3) at bits 8g + 4 ... 8g + 7,
        where the frame carries it.
    */
    constexpr uint64_t userBitGroups (uint32_t userBits) noexcept
    {
        uint64_t x = userBits;
        x = (x | (x << 16)) & 0x0000ffff0000ffffu;
        x = (x | (x << 8)) & 0x00ff00ff00ff00ffu;
        x = (x | (x << 4)) & 0x0f0f0f0f0f0f0f0fu;
        return x << 4;
    }

    static_assert (LtcFrameBitNumbers::userBitGroupStarts[0] == 4 && LtcFrameBitNumbers::userBitGroupStarts[7] == 60);
    static_assert (userBitGroups (0x87654321u) == 0x8070605040302010u);
} // namespace

uint64_t buildLtcFrameWord (const Timecode& t, const LtcFrameFormat& format) noexcept
{
    const auto flags = ltcFlagBits (format.timecode.rate);
    auto low = bcdField (t.frames, 0, 8, 2) | bcdField (t.seconds, 16, 24, 3) | bcdField (t.minutes, 32, 40, 3) |
               bcdField (t.hours, 48, 56, 2) | userBitGroups (format.userBits);

    if (format.timecode.usesDropFrame())
        low |= uint64_t{1} << LtcFrameBitNumbers::dropFrameFlag;

    if (format.userBitsHoldDate)
        low |= uint64_t{1} << flags.binaryGroupFlag2;

    // The polarity correction bit makes the number of zeros even: of 80
    // bits, the number of ones. Their parity, folded into four bits
    // (0x6996 holds the parity of each four-bit value).
    auto fold = low ^ ltcSyncWord;
    fold ^= fold >> 32;
    fold ^= fold >> 16;
    fold ^= fold >> 8;
    fold ^= fold >> 4;

    if (((0x6996u >> (fold & 0xfu)) & 1u) != 0)
        low |= uint64_t{1} << flags.polarityCorrection;

    return low;
}

LtcFrameBits buildLtcFrame (const Timecode& t, const LtcFrameFormat& format) noexcept
{
    // Put together as two words and spread into bytes at the end.
    return ltcFrameBitsOfWord (buildLtcFrameWord (t, format));
}

LtcFrameBits ltcFrameBitsOfWord (uint64_t low) noexcept
{
    LtcFrameBits bits;

    for (size_t byte = 0; byte < 10; ++byte)
    {
        const auto spread = spreadByte (byte < 8 ? low >> (8 * byte) : ltcSyncWord >> (8 * (byte - 8)));
        std::memcpy (bits.data() + 8 * byte, &spread, 8);
    }

    return bits;
}
