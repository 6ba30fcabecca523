#pragma once

#include "SmpteDate.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/* The user bits and SMPTE 309 dates as people write them: the same spelling
   in tovi-ltc's options, its reports and the plug-in's window and state.
*/

/** "0123ABCD": eight hexadecimal digits, upper case, read as a number, so
    the last digit is binary group 1 (sent first) and the first is group 8.
*/
juce::String formatUserBits (uint32_t userBits);

/** Exactly eight hexadecimal digits, either case, read as formatUserBits()
    writes them; false, leaving userBits alone, for anything else.
*/
bool readUserBits (const juce::String& text, uint32_t& userBits);

/** "2024-03-15". */
juce::String formatCalendarDate (const CalendarDate& date);

/** YYYY-MM-DD, a real day that the user bits can hold (1950-01-01 ...
    2049-12-31); false, leaving date alone, for anything else.
*/
bool readCalendarDate (const juce::String& text, CalendarDate& date);
