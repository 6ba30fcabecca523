/*
 * Turns the text of three command-line options into values, or into an error message that quotes
 * the text. Each parser checks the length or the exact spelling itself and leaves the decoding of
 * user bits and dates to the engine's readers. The parsers share no state, so they can be called
 * in any order.
 */
#include "TimecodeOptions.h"

#include "PrintableText.h"

#include <algorithm>

namespace
{
    // The length is part of the test, so an empty or shortened field fails too.
    bool isDigits (const std::string& text, size_t length)
    {
        return text.size() == length &&
               std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }
} // namespace

juce::Result parseFrameRateOption (const std::string& text, FrameRate& rate)
{
    for (auto candidate :
         {FrameRate::fps23_976, FrameRate::fps24, FrameRate::fps25, FrameRate::fps29_97, FrameRate::fps30})
    {
        if (text == frameRateName (candidate))
        {
            rate = candidate;
            return juce::Result::ok();
        }
    }

    // These spellings get their own message because drop-frame is a separate option, not a rate.
    if (text == "29.97df" || text == "30df" || text == "29.97DF")
        return juce::Result::fail ("invalid frame rate " + quotedText (text) +
                                   ": write --fps 29.97 --drop-frame for drop-frame timecode");

    return juce::Result::fail ("invalid frame rate " + quotedText (text) + ": must be 23.976, 24, 25, 29.97 or 30");
}

juce::Result parseUserBitsOption (const std::string& text, uint32_t& userBits)
{
    // Eight bytes first: a decoder that skipped a stray byte could find eight digits in nine.
    if (text.size() != 8 || !readUserBits (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), userBits))
        return juce::Result::fail ("invalid user bits " + quotedText (text) +
                                   ": expected eight hexadecimal digits, such as 0123ABCD");

    return juce::Result::ok();
}

juce::Result parseDateOption (const std::string& text, CalendarDate& date)
{
    // A good date is accepted here; everything below only finds the reason for a refusal.
    if (text.size() == 10 && readCalendarDate (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), date))
        return juce::Result::ok();

    // What is wrong with it, for the message.
    const auto range =
        juce::String (SmpteDateRange::firstYear) + "-01-01 ... " + juce::String (SmpteDateRange::lastYear) + "-12-31";
    const auto field = [&text] (size_t from, size_t length) { return text.substr (from, length); };

    // The length is tested first, which keeps the indexes 4 and 7 within the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !isDigits (field (0, 4), 4) ||
        !isDigits (field (5, 2), 2) || !isDigits (field (8, 2), 2))
        return juce::Result::fail ("invalid date " + quotedText (text) + ": expected YYYY-MM-DD, such as 2024-03-15");

    // Each field is now known to be two or four digits, so stoi can neither throw nor overflow.
    const CalendarDate read{std::stoi (field (0, 4)), std::stoi (field (5, 2)), std::stoi (field (8, 2))};

    if (read.year < SmpteDateRange::firstYear || read.year > SmpteDateRange::lastYear)
        return juce::Result::fail ("invalid date " + quotedText (text) +
                                   ": the user bits hold two digits of the year, " + "so the date must lie in " +
                                   range);

    // Shape and year are right by now, as in 2023-02-29, which leaves the month or day at fault.
    return juce::Result::fail ("invalid date " + quotedText (text) + ": there is no such day");
}
