#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Makes the processors constructed in its lifetime believe they run inside
    the given wrapper, as a plug-in format's entry point would.
*/
struct WrapperTypeScope
{
    explicit WrapperTypeScope (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~WrapperTypeScope()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    }

    const juce::AudioProcessor::WrapperType previous;
};
