#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Names that hosts and saved projects depend on. Declared once, used everywhere. */
namespace ParamIds
{
    inline constexpr const char* hours = "HOURS";
    inline constexpr const char* minutes = "MINUTES";
    inline constexpr const char* seconds = "SECONDS";
    inline constexpr const char* frames = "FRAMES";
    inline constexpr const char* run = "RUN";
    inline constexpr const char* preset = "PRESET";
    inline constexpr const char* rateExpect = "RATE_EXPECT";

    inline constexpr int versionHint = 1;
}

namespace StateKeys
{
    /** Type of the parameter tree and root tag of the saved state. */
    inline constexpr const char* treeType = "TOVI_LTC_GEN";

    /** Attribute of preset n is this prefix followed by n in decimal. */
    inline constexpr const char* presetPrefix = "TOVI_PRESET_";
}

namespace PresetRange
{
    /** PRESET 0 is manual; 1 ... 127 select a slot. */
    inline constexpr int numSlots = 127;
}

namespace RateExpectChoice
{
    inline constexpr int automatic = 0;
    inline constexpr int rate44k1 = 1;
    inline constexpr int rate48k = 2;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A parameter's raw value (in its own units) truncated toward zero. A value
    that is not a number reads as 0, and one beyond the int range is pinned to
    it, so that no host can make the conversion undefined.
*/
int truncatedParameterValue (const std::atomic<float>& rawValue) noexcept;
int truncatedParameterValue (float rawValue) noexcept;
