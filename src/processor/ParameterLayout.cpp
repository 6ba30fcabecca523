#include "ParameterLayout.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using juce::ParameterID;

    auto intParam = [] (const char* id, const char* name, int minValue, int maxValue, int defaultValue)
    {
        return std::make_unique<juce::AudioParameterInt> (ParameterID { id, ParamIds::versionHint },
                                                          name, minValue, maxValue, defaultValue);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (intParam (ParamIds::hours, "Point IN Hours", 0, 23, 5),
                intParam (ParamIds::minutes, "Point IN Minutes", 0, 59, 0),
                intParam (ParamIds::seconds, "Point IN Seconds", 0, 59, 0),
                intParam (ParamIds::frames, "Point IN Frames", 0, 24, 0),
                std::make_unique<juce::AudioParameterBool> (ParameterID { ParamIds::run, ParamIds::versionHint },
                                                            "LTC Run", false),
                intParam (ParamIds::preset, "Timecode Preset", 0, PresetRange::numSlots, 0),
                std::make_unique<juce::AudioParameterChoice> (ParameterID { ParamIds::rateExpect, ParamIds::versionHint },
                                                              "Expected Host Sample Rate",
                                                              juce::StringArray { "AUTO", "44.1 kHz", "48 kHz" },
                                                              RateExpectChoice::automatic));
    return layout;
}

int truncatedParameterValue (const std::atomic<float>& rawValue) noexcept
{
    return truncatedParameterValue (rawValue.load (std::memory_order_relaxed));
}

int truncatedParameterValue (float v) noexcept
{
    if (! (v == v))
        return 0;

    // 2147483520 is the largest float below 2^31.
    return static_cast<int> (juce::jlimit (-2147483648.0f, 2147483520.0f, v));
}
