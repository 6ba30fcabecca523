// Dates in the user bits: the calendar, and the digits libltc reads.

#include "engine/SmpteDate.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    struct NextDayCase
    {
        const char* name;
        CalendarDate day, next;
    };

    class NextDay : public testing::TestWithParam<NextDayCase>
    {
    };

    TEST_P (NextDay, FollowsTheCalendar)
    {
        const auto& c = GetParam();
        EXPECT_EQ (nextCalendarDate (c.day), c.next);

        // The user bits move on the same way and keep their time-zone code.
        const auto bits = userBitsFromDate (c.day) | 0x25000000u;
        EXPECT_EQ (userBitsOfNextDay (bits), userBitsFromDate (c.next) | 0x25000000u);
    }

    INSTANTIATE_TEST_SUITE_P (Table, NextDay,
                              testing::Values (NextDayCase{"MidMonth", {2024, 3, 15}, {2024, 3, 16}},
                                               NextDayCase{"LeapFebruary", {2024, 2, 28}, {2024, 2, 29}},
                                               NextDayCase{"LeapDay", {2024, 2, 29}, {2024, 3, 1}},
                                               NextDayCase{"PlainFebruary", {2023, 2, 28}, {2023, 3, 1}},
                                               NextDayCase{"Year2000IsLeap", {2000, 2, 28}, {2000, 2, 29}},
                                               NextDayCase{"EndOfApril", {2025, 4, 30}, {2025, 5, 1}},
                                               NextDayCase{"NewYear", {1999, 12, 31}, {2000, 1, 1}},
                                               NextDayCase{"LastYearWraps", {2049, 12, 31}, {1950, 1, 1}}),
                              CaseName{});

    TEST (SmpteDate, DigitsInTheUserBits)
    {
        // Day, month and year digits from binary group 1 up, time zone 00 (UTC) on top.
        EXPECT_EQ (userBitsFromDate ({2024, 3, 15}), 0x00240315u);
        EXPECT_EQ (userBitsFromDate ({1999, 12, 31}), 0x00991231u);

        CalendarDate date;
        ASSERT_TRUE (dateFromUserBits (0x00240315u, date));
        EXPECT_EQ (date, (CalendarDate{2024, 3, 15}));
        ASSERT_TRUE (dateFromUserBits (0x01500101u, date));
        EXPECT_EQ (date, (CalendarDate{1950, 1, 1}));
        ASSERT_TRUE (dateFromUserBits (0x00490101u, date));
        EXPECT_EQ (date, (CalendarDate{2049, 1, 1}));

        for (auto bad : {0x00240230u, 0x00241301u, 0x00240300u, 0x002403a1u, 0x12345678u})
        {
            EXPECT_FALSE (dateFromUserBits (bad, date)) << std::hex << bad;
            EXPECT_EQ (userBitsOfNextDay (bad), bad);
        }
    }

    TEST (SmpteDate, ValidDays)
    {
        EXPECT_TRUE (isValidCalendarDate ({2024, 2, 29}));
        EXPECT_FALSE (isValidCalendarDate ({2023, 2, 29}));
        EXPECT_FALSE (isValidCalendarDate ({2024, 4, 31}));
        EXPECT_FALSE (isValidCalendarDate ({2024, 0, 1}));
        EXPECT_FALSE (isValidCalendarDate ({2024, 13, 1}));
        EXPECT_FALSE (isValidCalendarDate ({2024, 1, 0}));
        EXPECT_TRUE (isValidCalendarDate ({1950, 1, 1}));
        EXPECT_FALSE (isValidCalendarDate ({1949, 12, 31}));
        EXPECT_TRUE (isValidCalendarDate ({2049, 12, 31}));
        EXPECT_FALSE (isValidCalendarDate ({2050, 1, 1}));
    }
} // namespace
