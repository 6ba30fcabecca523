#pragma once

#include "CheckSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Reads the arguments of check from args[first] on: the file (or - for
    standard input), --channel N and --json. Fails with a message that names
    the bad argument and what would be right.
*/
juce::Result parseCheckArguments (const std::vector<juce::String>& args, size_t first, CheckSettings& settings);
