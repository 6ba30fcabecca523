#pragma once

#include <cstdint>

/* A calendar date carried in the user bits of LTC, as SMPTE 309 lays it out:
   two BCD digits each of day (binary groups 1 and 2), month (3 and 4) and
   year (5 and 6), units first, and a time-zone code in groups 7 and 8. Read
   as a 32-bit number with group 1 in the lowest four bits, 2024-03-15 in UTC
   is 0x00240315.
*/

/** A day of the Gregorian calendar. */
struct CalendarDate
{
    int32_t year = 2000;
    int32_t month = 1;
    int32_t day = 1;

    bool operator== (const CalendarDate& other) const noexcept
    {
        return year == other.year && month == other.month && day == other.day;
    }

    bool operator!= (const CalendarDate& other) const noexcept { return !operator== (other); }
};

namespace SmpteDateRange
{
    /** The user bits hold two digits of the year; 50 ... 99 are read as
        1950 ... 1999 and 00 ... 49 as 2000 ... 2049.
    */
    inline constexpr int32_t firstYear = 1950;
    inline constexpr int32_t lastYear = 2049;
} // namespace SmpteDateRange

/** True for a real day of the calendar within the years the user bits can tell apart. */
bool isValidCalendarDate (const CalendarDate& date) noexcept;

/** The day after; 2049-12-31 is followed by 1950-01-01, whose digits come next. */
CalendarDate nextCalendarDate (const CalendarDate& date) noexcept;

/** The day so many days on (or back, for a negative count), counting on as
    nextCalendarDate() does, so that 1950-01-01 follows 2049-12-31: the date
    of a run that has passed that many midnights. A date that is not valid
    comes back unchanged. Allocates nothing; takes the same time for any count.
*/
CalendarDate advanceCalendarDate (const CalendarDate& date, int64_t days) noexcept;

/** The user bits of a date in UTC (time-zone code 00). */
uint32_t userBitsFromDate (const CalendarDate& date) noexcept;

/** The date in user bits laid out as above; false, leaving date alone, when
    the digits make no valid date.
*/
bool dateFromUserBits (uint32_t userBits, CalendarDate& date) noexcept;

/** The same user bits a day later, time-zone code unchanged; bits that hold
    no valid date come back unchanged.
*/
uint32_t userBitsOfNextDay (uint32_t userBits) noexcept;
