#pragma once

#include <juce_core/juce_core.h>

/** Pictures for judging the artwork where it is used: the logo at its size in the
    window's header, idle and while LTC runs, and every icon enlarged. They go
    into a folder of the caller's, never into the repository.
*/
namespace ArtworkPreview
{
    bool writePreviews (const juce::File& folder);
}
