/*
 * Turns the raw bits of one LTC frame into time, flags, user bits and an optional date by copying
 * them into libltc's frame struct. The frame rate picks the TV standard, which decides where the
 * binary group flags are read; those flags then decide whether the user bits are parsed as a date.
 */
#include "LtcFrameReading.h"

#include <ltc.h>

#include <cstring>

#ifdef LTC_BIG_ENDIAN
#error "LtcFrameOnSignal holds the bits in libltc's little-endian layout"
#endif

namespace
{
    LTC_TV_STANDARD standardOf (FrameRate rate) noexcept
    {
        switch (rate)
        {
            case FrameRate::fps24:
            case FrameRate::fps23_976:
                return LTC_TV_FILM_24;
            case FrameRate::fps25:
                return LTC_TV_625_50;
            case FrameRate::fps29_97:
            case FrameRate::fps30:
                return LTC_TV_525_60;
        }

        // Reached only by a value outside the cases above, which have no default.
        return LTC_TV_625_50;
    }

    // Binary group flag 2 alone, or with flag 1 (a clock): the user bits hold a date and time zone.
    bool flagsAnnounceDate (int flags) noexcept { return (flags & 5) == 4; }
} // namespace

LtcFrameContent readLtcFrame (const LtcFrameOnSignal& frame, FrameRate rate)
{
    LTCFrame ltc;
    // Bytes of the struct beyond the copied bits stay zero.
    std::memset (&ltc, 0, sizeof (ltc));
    static_assert (sizeof (ltc) >= sizeof (frame.bits));
    std::memcpy (&ltc, frame.bits.data(), frame.bits.size());

    LtcFrameContent content;
    content.binaryGroupFlags = ltc_frame_parse_bcg_flags (&ltc, standardOf (rate));
    content.dropFrameFlag = ltc.dfbit != 0;
    content.colourFrameFlag = ltc.col_frame != 0;
    content.userBits = static_cast<uint32_t> (ltc_frame_get_user_bits (&ltc));
    // A units field has four bits and can hold 10 to 15; the tens fields are too narrow to pass 9.
    content.digitsValid = ltc.frame_units <= 9 && ltc.secs_units <= 9 && ltc.mins_units <= 9 && ltc.hours_units <= 9;

    SMPTETimecode stime;
    const auto withDate = flagsAnnounceDate (content.binaryGroupFlags);
    // Flags 4 and 6 ask for the date, 5 and 7 do not.
    ltc_frame_to_time (&stime, &ltc, withDate ? LTC_USE_DATE : 0);
    content.time = {stime.hours, stime.mins, stime.secs, stime.frame};

    if (withDate)
    {
        // Two digits of the year: 50 ... 99 are the 1900s, the rest the 2000s.
        const auto century = stime.years >= SmpteDateRange::firstYear % 100 ? 1900 : 2000;
        // A sent year of 99 gives 1999, 7 gives 2007.
        const CalendarDate date{century + stime.years, stime.months, stime.days};

        // An impossible date leaves hasDate false, while time and userBits are still returned.
        if (isValidCalendarDate (date))
        {
            content.hasDate = true;
            content.date = date;
            // "+HHMM" from libltc's own table, so plain ASCII.
            content.timeZone = juce::String (stime.timezone, strnlen (stime.timezone, sizeof (stime.timezone)));
        }
    }

    return content;
}
