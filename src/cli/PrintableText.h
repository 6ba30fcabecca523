#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Bytes from the command line or a file name as a message shows them: valid
    UTF-8 as it is, and every byte that would not print as typed (invalid
    UTF-8, control characters, and the invisible marks that can reorder or
    hide text on a terminal) as \xHH, so that the name can be typed again.
*/
juce::String printableText (const std::string& bytes);

/** The same in single quotes, as messages name files and values. */
juce::String quotedText (const std::string& bytes);
