#pragma once

#include "LtcSignalReader.h"
#include "engine/SmpteDate.h"
#include "engine/Timecode.h"
#include "engine/TimecodeFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** What one frame says, as libltc reads it. */
struct LtcFrameContent
{
    Timecode time;            // the BCD digits as sent; check isValidTimecode before trusting them
    bool digitsValid = false; // every BCD digit is 0 ... 9
    bool dropFrameFlag = false;
    bool colourFrameFlag = false;
    uint32_t userBits = 0; // binary group 1 in the lowest four bits

    /** Binary group flags 0, 1 and 2 in bits 0, 1 and 2, each read from the
        bit the frame rate puts it in.
    */
    int binaryGroupFlags = 0;

    bool hasDate = false; // the flags announce a date and the user bits hold a valid one
    CalendarDate date;
    juce::String timeZone; // "+0000", with the date only
};

/** Reads the time, the flags, the user bits and the SMPTE 309 date out of a
    frame with libltc. The rate tells where the binary group flags sit.
*/
LtcFrameContent readLtcFrame (const LtcFrameOnSignal& frame, FrameRate rate);
