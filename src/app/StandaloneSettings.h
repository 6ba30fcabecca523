#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
    class StandalonePluginHolder;
}

/** Keys of the standalone application's settings file. JUCE's standalone
    wrapper reads and writes them under these names; settings files already on
    users' disks depend on them.
*/
namespace SettingsKeys
{
    inline constexpr const char* audioSetup = "audioSetup";
    inline constexpr const char* shouldMuteInput = "shouldMuteInput";
    inline constexpr const char* filterState = "filterState";
    inline constexpr const char* lastStateFile = "lastStateFile";
    inline constexpr const char* windowX = "windowX";
    inline constexpr const char* windowY = "windowY";
} // namespace SettingsKeys

/** A sibling product built on the same shell; it listens to its audio input, so
    it must not start with that input muted.
*/
inline constexpr const char* monitorProcessorName = "Tovi LTC Monitor";

/** The application's name: the product name, the window title and the name of
    the settings folder and file.
*/
juce::String standaloneApplicationName();

/** The user's application-data folder: ~/.config on Linux, %APPDATA% on
    Windows, ~/Library/Application Support on macOS.
*/
juce::File userSettingsRoot();

/** Settings options that keep the file at
    <root>/Tovi LTC Generator/Tovi LTC Generator.settings on every platform.
    JUCE's own defaults would put it into ~/.Tovi LTC Generator on Linux and
    leave out the folder on macOS, so the folder is given as a full path.
    Every other option keeps JUCE's default.
*/
juce::PropertiesFile::Options standaloneSettingsOptions (const juce::File& root = userSettingsRoot());

/** Whether audio input starts muted when the settings do not say: yes, to
    avoid a feedback loop, except in the monitor product.
*/
bool shouldMuteInputByDefault (const juce::String& processorName);

/** Starts the holder's input muting from its processor's name when the
    settings hold no choice yet, in place of JUCE's fixed default.
*/
void applyInputMutingDefault (juce::StandalonePluginHolder& holder);
