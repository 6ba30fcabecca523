#pragma once

#include "engine/SmpteDate.h"
#include "engine/TimecodeFormat.h"
#include "engine/UserBitsText.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/* The values of render's --fps, --user-bits and --date, as the bytes came
   from the command line. Each fails with a message that names the bad value
   and what would be right.
*/

/** "23.976", "24", "25", "29.97" or "30". */
juce::Result parseFrameRateOption (const std::string& text, FrameRate& rate);

/** Eight hexadecimal digits, read as a 32-bit number: the last digit goes
    into binary group 1 (sent first), the first into group 8.
*/
juce::Result parseUserBitsOption (const std::string& text, uint32_t& userBits);

/** YYYY-MM-DD, a real day from 1950-01-01 to 2049-12-31. */
juce::Result parseDateOption (const std::string& text, CalendarDate& date);
