#include "StandaloneSettings.h"

juce::String standaloneApplicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }

juce::File userSettingsRoot()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

#if JUCE_MAC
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
    options.folderName = root.getChildFile (options.applicationName).getFullPathName();
    return options;
}

bool shouldMuteInputByDefault (const juce::String& processorName) { return processorName != monitorProcessorName; }
