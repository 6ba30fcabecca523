/*
 * Finds the plug-in in the VST3 bundle and loads it by the description found. A bundle that holds
 * none or several gives null before an instance is made.
 */
#include "BuiltVst3.h"

#include <gtest/gtest.h>

std::unique_ptr<juce::PluginDescription> describeBuiltVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TOVI_VST3_BUNDLE);

    if (types.size() != 1)
        return {};

    return std::make_unique<juce::PluginDescription> (*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate, int blockSize)
{
    const auto description = describeBuiltVst3();

    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    // A load error fails the running test but does not stop it, so callers must still handle null.
    EXPECT_TRUE (error.isEmpty()) << error;

    if (instance != nullptr)
    {
        // Stores what getSampleRate() and getBlockSize() return, before the plug-in prepares.
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    return instance;
}
