// Dates in the user bits: the calendar, and the digits libltc reads.

#include "engine/SmpteDate.h"
#include "engine/UserBitsText.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    // One step of the calendar: next is the day that must follow day, written out by hand so that
    // the code under test never supplies its own answer.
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
        // Both dates are compared as whole values, so a change of month or year that forgets to
        // set the day back to 1 fails here.
        EXPECT_EQ (nextCalendarDate (c.day), c.next);

        // The user bits move on the same way and keep their time-zone code.
        const auto bits = userBitsFromDate (c.day) | 0x25000000u;
        // A date fills only the lower six digits, so OR-ing 0x25 into the top byte loses nothing.
        // For MidMonth the bits go in as 0x25240315 and must come out as 0x25240316.
        EXPECT_EQ (userBitsOfNextDay (bits), userBitsFromDate (c.next) | 0x25000000u);
    }

    // 2000 is divisible by 400 and so keeps its 29 February, unlike other century years. The
    // calendar is a ring of a hundred years, 1950 to 2049, because the user bits hold just two
    // digits of the year; the day after 2049-12-31 is therefore 1950-01-01.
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

    TEST (SmpteDate, ManyDaysOn)
    {
        // Written out by hand, then against a day at a time.
        EXPECT_EQ (advanceCalendarDate ({2024, 3, 15}, 0), (CalendarDate{2024, 3, 15}));
        EXPECT_EQ (advanceCalendarDate ({2024, 12, 31}, 1), (CalendarDate{2025, 1, 1}));
        // The same date a year later is 365 days on here, as 29 February 2024 is already past; the
        // next line needs 366 because it crosses that day.
        EXPECT_EQ (advanceCalendarDate ({2024, 3, 15}, 365), (CalendarDate{2025, 3, 15}));
        EXPECT_EQ (advanceCalendarDate ({2023, 3, 15}, 366), (CalendarDate{2024, 3, 15}));
        EXPECT_EQ (advanceCalendarDate ({2049, 12, 31}, 1), (CalendarDate{1950, 1, 1}));
        // Negative counts go backwards, and over the seam between 1950 and 2049 as well.
        EXPECT_EQ (advanceCalendarDate ({1950, 1, 1}, -1), (CalendarDate{2049, 12, 31}));
        EXPECT_EQ (advanceCalendarDate ({2000, 2, 29}, 36525), (CalendarDate{2000, 2, 29})) << "a hundred years on";
        // A day that does not exist comes back unchanged; it is not first turned into a day in
        // March and then moved.
        EXPECT_EQ (advanceCalendarDate ({2024, 2, 30}, 5), (CalendarDate{2024, 2, 30})) << "no such day";

        // From here 1,200 days pass the leap day of 2048 and, on day 763, the wrap from 2049-12-31
        // to 1950-01-01, so the long jump is held against single steps over both.
        CalendarDate day{2047, 11, 30};

        for (int64_t n = 1; n <= 1200; ++n)
        {
            day = nextCalendarDate (day);
            // An ASSERT, since day carries over from one turn to the next and a first mismatch
            // would otherwise be reported again and again.
            ASSERT_EQ (advanceCalendarDate ({2047, 11, 30}, n), day) << n << " days on";
            ASSERT_EQ (advanceCalendarDate (day, -n), (CalendarDate{2047, 11, 30})) << n << " days back";
        }

        // The hundred years hold 36,525 days (25 leap days); a run of many of them lands on the same day.
        EXPECT_EQ (advanceCalendarDate ({2024, 12, 31}, 36525LL * 1'000'000 + 1), (CalendarDate{2025, 1, 1}));
        // Whole cycles cancel out and leave 366 days back, which is exactly the length of 2024.
        // The product is far beyond 32 bits, so the count has to stay 64 bits wide throughout.
        EXPECT_EQ (advanceCalendarDate ({2024, 12, 31}, -36525LL * 1'000'000 - 366), (CalendarDate{2023, 12, 31}));
    }

    struct DateTextCase
    {
        const char* name;
        const char* text;
        bool valid;
        // Left empty in the rows that are not valid, where the test does not look at it.
        CalendarDate date;
    };

    class DateText : public testing::TestWithParam<DateTextCase>
    {
    };

    TEST_P (DateText, ReadsOnlyDaysTheUserBitsHold)
    {
        const auto& c = GetParam();
        // A valid date that no row of the table uses, so that a write to it on a failed read
        // shows.
        CalendarDate date{1999, 9, 9};
        ASSERT_EQ (readCalendarDate (c.text, date), c.valid);
        const CalendarDate expected = c.valid ? c.date : CalendarDate{1999, 9, 9};
        EXPECT_EQ (date, expected) << "left alone when false";

        if (c.valid)
        {
            // The accepted form is also the written form, zeros included, so a text that was read
            // must come back character for character.
            EXPECT_EQ (formatCalendarDate (date), c.text);
        }
    }

    // Shape and calendar are checked separately. "2024-03-+5" has the right length and its last
    // two characters would pass as a number in a lenient parser, yet only digits may stand there.
    INSTANTIATE_TEST_SUITE_P (
        Table, DateText,
        testing::Values (DateTextCase{"Plain", "2024-03-15", true, {2024, 3, 15}},
                         DateTextCase{"FirstDay", "1950-01-01", true, {1950, 1, 1}},
                         DateTextCase{"LastDay", "2049-12-31", true, {2049, 12, 31}},
                         DateTextCase{"LeapDay", "2024-02-29", true, {2024, 2, 29}},
                         DateTextCase{"NotALeapYear", "2023-02-29", false, {}},
                         DateTextCase{"BeforeTheRange", "1949-12-31", false, {}},
                         DateTextCase{"AfterTheRange", "2050-01-01", false, {}},
                         DateTextCase{"Month13", "2024-13-01", false, {}},
                         DateTextCase{"Day0", "2024-01-00", false, {}},
                         DateTextCase{"OneDigitMonth", "2024-3-15", false, {}},
                         DateTextCase{"Slashes", "2024/03/15", false, {}},
                         DateTextCase{"LetterInTheYear", "20a4-03-15", false, {}},
                         DateTextCase{"SignInTheDay", "2024-03-+5", false, {}},
                         DateTextCase{"TrailingSpace", "2024-03-15 ", false, {}},
                         DateTextCase{"Empty", "", false, {}}),
        CaseName{});

    TEST (UserBitsText, EightHexDigitsEitherCase)
    {
        // The last digit is binary group 1, as tovi-ltc render --user-bits reads it.
        EXPECT_EQ (formatUserBits (0x0123abcdu), "0123ABCD");
        EXPECT_EQ (formatUserBits (0u), "00000000");
        EXPECT_EQ (formatUserBits (0xffffffffu), "FFFFFFFF");

        for (const auto& [text, value] : {std::pair<const char*, uint32_t>{"0123ABCD", 0x0123abcdu},
                                          {"0123abcd", 0x0123abcdu}, {"FfFfFfFf", 0xffffffffu},
                                          {"00000000", 0u}, {"00000001", 1u}})
        {
            // None of the texts below stands for 7, so a read that reports success without storing
            // a value is caught.
            uint32_t bits = 7;
            ASSERT_TRUE (readUserBits (text, bits)) << text;
            EXPECT_EQ (bits, value) << text;
        }

        // Exactly eight digits and nothing else: "0x123ABC" and " 123ABCD" have eight characters
        // too, so a check of the length alone would let them through.
        for (const auto* text : {"0123ABC", "0123ABCDE", "0123ABCG", "0x123ABC", " 123ABCD", "0123-BCD", ""})
        {
            uint32_t bits = 7;
            EXPECT_FALSE (readUserBits (text, bits)) << text;
            EXPECT_EQ (bits, 7u) << "left alone: " << text;
        }

        // Digits of other scripts are no hexadecimal digits here.
        uint32_t bits = 7;
        // The three bytes are the UTF-8 form of one character, the fullwidth digit one. That makes
        // eight characters again, and a general Unicode digit test would accept the last.
        EXPECT_FALSE (readUserBits (juce::String (juce::CharPointer_UTF8 ("0123ABC\xef\xbc\x91")), bits));
        EXPECT_EQ (bits, 7u);
    }

    TEST (SmpteDate, DigitsInTheUserBits)
    {
        // Day, month and year digits from binary group 1 up, time zone 00 (UTC) on top.
        EXPECT_EQ (userBitsFromDate ({2024, 3, 15}), 0x00240315u);
        // Only the last two digits of the year are stored, which is why the century has to be
        // worked out when reading.
        EXPECT_EQ (userBitsFromDate ({1999, 12, 31}), 0x00991231u);

        CalendarDate date;
        ASSERT_TRUE (dateFromUserBits (0x00240315u, date));
        EXPECT_EQ (date, (CalendarDate{2024, 3, 15}));
        // Year digits 50 mean 1950, and the 01 in the top byte does not disturb the date. The next
        // case, 49, is the other side of the split and means 2049.
        ASSERT_TRUE (dateFromUserBits (0x01500101u, date));
        EXPECT_EQ (date, (CalendarDate{1950, 1, 1}));
        ASSERT_TRUE (dateFromUserBits (0x00490101u, date));
        EXPECT_EQ (date, (CalendarDate{2049, 1, 1}));

        // In turn: 30 February, month 13, day 0, a digit above 9 in the day, and month 56 with day
        // 78.
        for (auto bad : {0x00240230u, 0x00241301u, 0x00240300u, 0x002403a1u, 0x12345678u})
        {
            EXPECT_FALSE (dateFromUserBits (bad, date)) << std::hex << bad;
            // Bits that hold no date are passed on untouched, so user bits with other content
            // survive midnight.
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
        // The four checks from here pin both ends of the hundred years, each with the nearest day
        // outside.
        EXPECT_TRUE (isValidCalendarDate ({1950, 1, 1}));
        EXPECT_FALSE (isValidCalendarDate ({1949, 12, 31}));
        EXPECT_TRUE (isValidCalendarDate ({2049, 12, 31}));
        EXPECT_FALSE (isValidCalendarDate ({2050, 1, 1}));
    }
} // namespace
