#pragma once

#include "CheckSettings.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Where check writes: the report, messages, and whether standard error is a
    terminal that can show a progress line.
*/
struct CheckOutput
{
    /** Writes the report; false when it could not be written, errno telling why. */
    std::function<bool (const juce::String&)> report;
    std::function<void (const juce::String&)> error; // one message, without the program's name
    std::function<void (const juce::String&)> progress;
    bool progressOnTerminal = false;
};

/** Runs tovi-ltc check: opens the file (or standard input), reads it as WAV,
    checks the LTC of the chosen channel and prints the report. Returns the
    exit status: 0 continuous, 1 not continuous or no LTC, 2 the file cannot
    be read as WAV or lacks the channel, or the report cannot be written.
*/
int runCheckCommand (const CheckSettings& settings, const CheckOutput& output);
