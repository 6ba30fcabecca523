#pragma once

// What the command-line check tools run by the host tests share: their way
// of failing, and the HH:MM:SS:FF times in their arguments.

#include "engine/Timecode.h"

#include <juce_core/juce_core.h>

#include <iostream>

/** Prints the message as a failure and returns the tool's exit status for it. */
inline int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << std::endl;
    return 1;
}

/** HH:MM:SS:FF, each field digits only, into a valid 25 fps time. */
inline bool parseTimecode (const juce::String& text, Timecode& result)
{
    const auto fields = juce::StringArray::fromTokens (text, ":", {});

    if (fields.size() != 4 || !text.containsOnly ("0123456789:"))
        return false;

    result = {fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue()};
    return isValidTimecode (result);
}
