#include "UserBitsText.h"

namespace
{
    /** The value of an ASCII digit within the radix, or -1. */
    int digitValue (juce::juce_wchar c, int radix) noexcept
    {
        int value = -1;

        if (c >= '0' && c <= '9')
            value = static_cast<int> (c - '0');
        else if (c >= 'a' && c <= 'f')
            value = static_cast<int> (c - 'a') + 10;
        else if (c >= 'A' && c <= 'F')
            value = static_cast<int> (c - 'A') + 10;

        return value < radix ? value : -1;
    }

    /** The decimal number in [from, from + length), or -1 where a character is no digit. */
    int32_t decimalField (const juce::String& text, int from, int length) noexcept
    {
        int32_t value = 0;

        for (int i = from; i < from + length; ++i)
        {
            const auto digit = digitValue (text[i], 10);

            if (digit < 0)
                return -1;

            value = value * 10 + digit;
        }

        return value;
    }
} // namespace

juce::String formatUserBits (uint32_t userBits)
{
    return juce::String::toHexString (static_cast<juce::int64> (userBits)).paddedLeft ('0', 8).toUpperCase();
}

bool readUserBits (const juce::String& text, uint32_t& userBits)
{
    if (text.length() != 8)
        return false;

    uint32_t value = 0;

    for (int i = 0; i < 8; ++i)
    {
        const auto digit = digitValue (text[i], 16);

        if (digit < 0)
            return false;

        value = value << 4 | static_cast<uint32_t> (digit);
    }

    userBits = value;
    return true;
}

juce::String formatCalendarDate (const CalendarDate& date)
{
    return juce::String::formatted ("%04d-%02d-%02d", date.year, date.month, date.day);
}

bool readCalendarDate (const juce::String& text, CalendarDate& date)
{
    if (text.length() != 10 || text[4] != '-' || text[7] != '-')
        return false;

    const CalendarDate read{decimalField (text, 0, 4), decimalField (text, 5, 2), decimalField (text, 8, 2)};

    // A field with a stray character reads as -1, which no valid date has.
    if (!isValidCalendarDate (read))
        return false;

    date = read;
    return true;
}
