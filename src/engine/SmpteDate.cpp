#include "SmpteDate.h"

namespace
{
    bool isLeapYear (int32_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

    int32_t daysInMonth (int32_t year, int32_t month) noexcept
    {
        static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
    }

    uint32_t bcd (int32_t value) noexcept { return static_cast<uint32_t> ((value / 10) << 4 | (value % 10)); }

    /** The two-digit number in the byte at shift, or -1 when a digit is above 9. */
    int32_t fromBcd (uint32_t bits, int shift) noexcept
    {
        const auto units = static_cast<int32_t> ((bits >> shift) & 0xf);
        const auto tens = static_cast<int32_t> ((bits >> (shift + 4)) & 0xf);
        return units > 9 || tens > 9 ? -1 : tens * 10 + units;
    }

    constexpr uint32_t timeZoneMask = 0xff000000u;

    // Days of the Gregorian calendar counted from 1970-01-01, and back
    // (after Howard Hinnant's days_from_civil and civil_from_days).
    int64_t dayNumber (const CalendarDate& date) noexcept
    {
        const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
        const auto era = (y >= 0 ? y : y - 399) / 400;
        const auto yearOfEra = y - era * 400;
        const int64_t m = date.month;
        const auto dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
        const auto dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }

    CalendarDate dateOfDayNumber (int64_t n) noexcept
    {
        n += 719468;
        const auto era = (n >= 0 ? n : n - 146096) / 146097;
        const auto dayOfEra = n - era * 146097;
        const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const auto mp = (5 * dayOfYear + 2) / 153;
        const auto day = dayOfYear - (153 * mp + 2) / 5 + 1;
        const auto month = mp < 10 ? mp + 3 : mp - 9;
        const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        return {static_cast<int32_t> (year), static_cast<int32_t> (month), static_cast<int32_t> (day)};
    }

} // namespace

bool isValidCalendarDate (const CalendarDate& date) noexcept
{
    return date.year >= SmpteDateRange::firstYear && date.year <= SmpteDateRange::lastYear && date.month >= 1 &&
           date.month <= 12 && date.day >= 1 && date.day <= daysInMonth (date.year, date.month);
}

CalendarDate nextCalendarDate (const CalendarDate& date) noexcept
{
    auto next = date;

    if (++next.day > daysInMonth (next.year, next.month))
    {
        next.day = 1;

        if (++next.month > 12)
        {
            next.month = 1;
            next.year = next.year == SmpteDateRange::lastYear ? SmpteDateRange::firstYear : next.year + 1;
        }
    }

    return next;
}

CalendarDate advanceCalendarDate (const CalendarDate& date, int64_t days) noexcept
{
    if (!isValidCalendarDate (date))
        return date;

    // The hundred years the digits tell apart come round again and again.
    const auto first = dayNumber ({SmpteDateRange::firstYear, 1, 1});
    const auto cycle = dayNumber ({SmpteDateRange::lastYear + 1, 1, 1}) - first;
    const auto offset = ((dayNumber (date) - first + days % cycle) % cycle + cycle) % cycle;
    return dateOfDayNumber (first + offset);
}

uint32_t userBitsFromDate (const CalendarDate& date) noexcept
{
    return bcd (date.year % 100) << 16 | bcd (date.month) << 8 | bcd (date.day);
}

bool dateFromUserBits (uint32_t userBits, CalendarDate& date) noexcept
{
    const auto twoDigitYear = fromBcd (userBits, 16);
    const auto month = fromBcd (userBits, 8);
    const auto day = fromBcd (userBits, 0);

    if (twoDigitYear < 0 || month < 0 || day < 0)
        return false;

    const auto century = twoDigitYear >= SmpteDateRange::firstYear % 100 ? 1900 : 2000;
    const CalendarDate read{century + twoDigitYear, month, day};

    if (!isValidCalendarDate (read))
        return false;

    date = read;
    return true;
}

uint32_t userBitsOfNextDay (uint32_t userBits) noexcept
{
    CalendarDate date;

    if (!dateFromUserBits (userBits, date))
        return userBits;

    return (userBits & timeZoneMask) | userBitsFromDate (nextCalendarDate (date));
}
