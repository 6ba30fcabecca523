#pragma once

#include "LtcFrame.h"
#include "TimecodeFormat.h"

#include <cstdint>

/** Everything an LTC frame carries besides its time: how the time counts, and
    the user bits. The default is the plug-in's frame: 25 fps, user bits 0.
*/
struct LtcFrameFormat
{
    TimecodeFormat timecode;

    /** Binary group 1 in the lowest four bits, group 8 in the highest: each
        group's bits go out least significant first.
    */
    uint32_t userBits = 0;

    /** The user bits hold an SMPTE 309 date and time zone (see SmpteDate.h);
        the binary group flags say so, and the date moves on at midnight.
    */
    bool userBitsHoldDate = false;

    bool operator== (const LtcFrameFormat& other) const noexcept
    {
        return timecode == other.timecode && userBits == other.userBits && userBitsHoldDate == other.userBitsHoldDate;
    }

    bool operator!= (const LtcFrameFormat& other) const noexcept { return !operator== (other); }
};

/** Where the flag bits sit in a frame. 25 fps frames keep the polarity
    correction in bit 59 and a binary group flag in bit 27; the 24 and 30
    frame family swaps them, so bit 27 corrects the polarity and bit 59 is a
    flag. Bit 58 is a flag at every rate.
*/
struct LtcFlagBits
{
    int polarityCorrection;
    int binaryGroupFlag0; // with flag 2 clear and set: an 8-bit character set; a page/line multiplex
    int binaryGroupFlag1; // the time is locked to a clock
    int binaryGroupFlag2; // alone: the user bits hold a date and time zone
};

LtcFlagBits ltcFlagBits (FrameRate rate) noexcept;

namespace LtcFrameBitNumbers
{
    inline constexpr int dropFrameFlag = 10;
    inline constexpr int colourFrameFlag = 11;
    inline constexpr int userBitGroupStarts[8] = {4, 12, 20, 28, 36, 44, 52, 60};
} // namespace LtcFrameBitNumbers

/** Lays out a Timecode valid in format.timecode as an SMPTE 12M frame: BCD
    time, the drop-frame flag in drop-frame, the user bits, the binary group
    flags for a date, colour-frame flag 0, and the polarity correction bit of
    the rate set so that the frame holds an even number of zeros. With the
    default format this is exactly buildLtcFrame (t).
*/
LtcFrameBits buildLtcFrame (const Timecode& t, const LtcFrameFormat& format) noexcept;

/** The sync word, bits 64 ... 79 of every frame, bit 64 lowest. */
inline constexpr uint64_t ltcSyncWord = 0xbffc;

/** Bits 0 ... 63 of buildLtcFrame (t, format) as one word, bit 0 lowest (the
    rest is ltcSyncWord): what the renderer keeps of the frame it sends.
*/
uint64_t buildLtcFrameWord (const Timecode& t, const LtcFrameFormat& format) noexcept;

/** The whole frame of such a word, one entry per bit, the sync word included. */
LtcFrameBits ltcFrameBitsOfWord (uint64_t frameWord) noexcept;
