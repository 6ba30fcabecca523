#include "TimecodeOptions.h"

namespace
{
    juce::String quoted (const juce::String& text) { return "'" + text + "'"; }

    bool isDigits (const juce::String& text, int length)
    {
        return text.length() == length && text.containsOnly ("0123456789");
    }
} // namespace

juce::Result parseFrameRateOption (const juce::String& text, FrameRate& rate)
{
    for (auto candidate : {FrameRate::fps24, FrameRate::fps25, FrameRate::fps29_97, FrameRate::fps30})
    {
        if (text == frameRateName (candidate))
        {
            rate = candidate;
            return juce::Result::ok();
        }
    }

    if (text == "29.97df" || text == "30df" || text == "29.97DF")
        return juce::Result::fail ("invalid frame rate " + quoted (text) +
                                   ": write --fps 29.97 --drop-frame for drop-frame timecode");

    return juce::Result::fail ("invalid frame rate " + quoted (text) + ": must be 24, 25, 29.97 or 30");
}

juce::Result parseUserBitsOption (const juce::String& text, uint32_t& userBits)
{
    if (text.length() != 8 || !text.containsOnly ("0123456789abcdefABCDEF"))
        return juce::Result::fail ("invalid user bits " + quoted (text) +
                                   ": expected eight hexadecimal digits, such as 0123ABCD");

    userBits = static_cast<uint32_t> (text.getHexValue64());
    return juce::Result::ok();
}

juce::Result parseDateOption (const juce::String& text, CalendarDate& date)
{
    const auto fields = juce::StringArray::fromTokens (text, "-", "");
    const auto range =
        juce::String (SmpteDateRange::firstYear) + "-01-01 ... " + juce::String (SmpteDateRange::lastYear) + "-12-31";

    if (fields.size() != 3 || !isDigits (fields[0], 4) || !isDigits (fields[1], 2) || !isDigits (fields[2], 2))
        return juce::Result::fail ("invalid date " + quoted (text) + ": expected YYYY-MM-DD, such as 2024-03-15");

    const CalendarDate read{fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue()};

    if (read.year < SmpteDateRange::firstYear || read.year > SmpteDateRange::lastYear)
        return juce::Result::fail ("invalid date " + quoted (text) + ": the user bits hold two digits of the year, " +
                                   "so the date must lie in " + range);

    if (!isValidCalendarDate (read))
        return juce::Result::fail ("invalid date " + quoted (text) + ": there is no such day");

    date = read;
    return juce::Result::ok();
}

juce::String formatUserBits (uint32_t userBits)
{
    return juce::String::toHexString ((juce::int64)userBits).paddedLeft ('0', 8).toUpperCase();
}

juce::String formatCalendarDate (const CalendarDate& date)
{
    return juce::String::formatted ("%04d-%02d-%02d", date.year, date.month, date.day);
}
