#pragma once

#include <juce_core/juce_core.h>

/** A folder of the test's own in the temporary folder, removed with everything
    in it. It is made with mkdtemp, so that test processes running side by side
    never pick the same name.
*/
struct ScratchFolder
{
    explicit ScratchFolder (const juce::String& prefix = "tovi-test");
    ~ScratchFolder();

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    /** Names of everything in the folder, hidden files included, sorted. */
    juce::StringArray contents() const;

    const juce::File folder;
};
