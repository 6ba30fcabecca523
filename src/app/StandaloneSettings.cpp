/*
 * Derives where the settings live and whether input starts muted: the application name serves as
 * both folder and file name under a root folder, and the processor's name decides the muting.
 */
#include "StandaloneSettings.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// Not a module header: it needs the modules above.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

juce::String standaloneApplicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }

juce::File userSettingsRoot()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

#if JUCE_MAC
    // JUCE gives ~/Library here on macOS, one level above the folder wanted.
    return appData.getChildFile ("Application Support");
#else
    return appData;
#endif
}

juce::PropertiesFile::Options standaloneSettingsOptions (const juce::File& root)
{
    juce::PropertiesFile::Options options;
    options.applicationName = standaloneApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // JUCE appends folderName to a base folder of its own, and appending an absolute path yields
    // that path unchanged, so root decides.
    options.folderName = root.getChildFile (options.applicationName).getFullPathName();
    return options;
}

bool shouldMuteInputByDefault (const juce::String& processorName) { return processorName != monitorProcessorName; }

void applyInputMutingDefault (juce::StandalonePluginHolder& holder)
{
    auto* settings = holder.settings.get();

    // Having no settings at all counts as no choice; a stored one, even false, is left alone.
    if (holder.processor != nullptr && (settings == nullptr || !settings->containsKey (SettingsKeys::shouldMuteInput)))
        holder.getMuteInputValue() = shouldMuteInputByDefault (holder.processor->getName());
}
