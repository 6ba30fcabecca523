#pragma once

#include "LtcFileCheck.h"

#include <juce_core/juce_core.h>

/** The report of tovi-ltc check for people: one line per finding, every
    discontinuity with its place in the file. fileName is shown as given.
*/
juce::String formatCheckReport (const FileCheckResult& result, const juce::String& fileName);

/** The same as one JSON object, for scripts. */
juce::String formatCheckReportJson (const FileCheckResult& result, const juce::String& fileName);

/** A place in the file as a time: "00:01:02.345", hours passing 23 if need be. */
juce::String formatFileTime (double samples, int sampleRate);
