#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The application's settings: JUCE's PropertiesFile, read as JUCE reads it,
    but written here, through replaceFileContents.

    JUCE's own writer renames its temporary file over the settings even when
    the last write into it came up short, which a nearly full disk or a file
    size limit causes, and the settings would be cut off. So JUCE is told never
    to write this file; it is written 3000 ms after a change (the delay the
    options give) and whenever writeIfNeeded is called, in JUCE's XML format.
    A write that fails leaves the file on disk as it was.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    explicit SettingsFile (const Options&);
    ~SettingsFile() override;

    /** Writes the file when anything changed since it was last written. On
        failure the changes stay to be written, and the result says why.
    */
    juce::Result writeIfNeeded();

protected:
    void propertyChanged() override;

private:
    struct DelayedWrite : juce::Timer
    {
        explicit DelayedWrite (SettingsFile& f) : owner (f) {}
        void timerCallback() override;
        SettingsFile& owner;
    };

    const int millisecondsBeforeWriting;
    DelayedWrite delayedWrite{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
