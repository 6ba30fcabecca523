#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The built VST3 bundle as JUCE's VST3 hosting describes it; nothing unless
    it holds exactly one plug-in.
*/
std::unique_ptr<juce::PluginDescription> describeBuiltVst3();

/** An instance of the built VST3, loaded as a DAW loads it and prepared at
    that rate and block size; nothing when it does not load.
*/
std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate, int blockSize);
