/*
 * Defines the parameters of a JUCE AudioProcessorValueTreeState and converts their raw values for
 * use elsewhere. A choice parameter is held as an index into its string list, and the header's
 * constants name those indices, so strings, constants and the switch in timecodeFormat must keep
 * one order. Raw values are floats: truncatedParameterValue makes a whole number or index of one,
 * timecodeFormat maps a frame-rate index to a counting format, and amplitude turns decibels into a
 * peak sample value. These conversions hold no state and give a defined result for values out of
 * range.
 */
#include "ParameterLayout.h"

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using juce::ParameterID;

    // The integer parameters all belong to the first group, hence the one version hint. Both
    // bounds are inclusive, so the hours run from 0 to 23.
    auto intParam = [] (const char* id, const char* name, int minValue, int maxValue, int defaultValue)
    {
        return std::make_unique<juce::AudioParameterInt> (ParameterID { id, ParamIds::versionHint },
                                                          name, minValue, maxValue, defaultValue);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (intParam (ParamIds::hours, "Point IN Hours", 0, 23, 5),
                intParam (ParamIds::minutes, "Point IN Minutes", 0, 59, 0),
                intParam (ParamIds::seconds, "Point IN Seconds", 0, 59, 0),
                intParam (ParamIds::frames, "Point IN Frames", 0, PointInRange::lastFrame, 0),
                std::make_unique<juce::AudioParameterBool> (ParameterID { ParamIds::run, ParamIds::versionHint },
                                                            "LTC Run", false),
                intParam (ParamIds::preset, "Timecode Preset", 0, PresetRange::numSlots, 0),
                std::make_unique<juce::AudioParameterChoice> (ParameterID { ParamIds::rateExpect, ParamIds::versionHint },
                                                              "Expected Host Sample Rate",
                                                              juce::StringArray { "AUTO", "44.1 kHz", "48 kHz" },
                                                              RateExpectChoice::automatic));

    const auto laterId = [] (const char* id) { return ParameterID { id, ParamIds::frameFormatVersionHint }; };

    // The six strings follow the FrameRateChoice indices: "29.97 DF" at index 3 is what
    // timecodeFormat maps to drop-frame. Swapping two entries would change the rate that a stored
    // index selects.
    layout.add (std::make_unique<juce::AudioParameterChoice> (laterId (ParamIds::frameRate), "Frame Rate",
                                                              juce::StringArray { "23.976", "24", "25", "29.97 DF", "29.97", "30" },
                                                              FrameRateChoice::fps25),
                std::make_unique<juce::AudioParameterFloat> (laterId (ParamIds::level), "Output Level",
                                                             juce::NormalisableRange<float> (LevelRange::lowestDecibels,
                                                                                             LevelRange::highestDecibels),
                                                             LevelRange::defaultDecibels,
                                                             juce::AudioParameterFloatAttributes()
                                                                 .withStringFromValueFunction ([] (float v, int)
                                                                 {
                                                                     return juce::String (v, 1) + " dB";
                                                                 })
                                                                 .withValueFromStringFunction ([] (const juce::String& text)
                                                                 {
                                                                     // Keeping only signs, digits and the point lets the
                                                                     // displayed text be typed back: "-18.0 dB" becomes
                                                                     // "-18.0" and then -18.
                                                                     return text.retainCharacters ("+-.0123456789").getFloatValue();
                                                                 })),
                std::make_unique<juce::AudioParameterChoice> (laterId (ParamIds::userBits), "User Bits",
                                                              juce::StringArray { "Off", "Fixed", "Date" },
                                                              UserBitsChoice::off));

    const auto timelineId = [] (const char* id) { return ParameterID { id, ParamIds::timelineVersionHint }; };

    layout.add (std::make_unique<juce::AudioParameterChoice> (timelineId (ParamIds::mode), "Mode",
                                                              juce::StringArray { "Notes", "Timeline" },
                                                              ModeChoice::notes),
                std::make_unique<juce::AudioParameterChoice> (timelineId (ParamIds::whileStopped), "While Stopped",
                                                              juce::StringArray { "Silent", "Still Frame" },
                                                              WhileStoppedChoice::silent));
    return layout;
}

TimecodeFormat FrameRateChoice::timecodeFormat (int choice) noexcept
{
    // 25 fps has no case: index 2 and unknown indices both take the default, so a
    // default-constructed TimecodeFormat must stay the 25 fps one.
    switch (choice)
    {
        case fps23_976:          return { FrameRate::fps23_976, false };
        case fps24:              return { FrameRate::fps24, false };
        case fps29_97DropFrame:  return { FrameRate::fps29_97, true };
        case fps29_97:           return { FrameRate::fps29_97, false };
        case fps30:              return { FrameRate::fps30, false };
        default:                 return {};
    }
}

float LevelRange::amplitude (float decibels) noexcept
{
    // NaN is the one value unequal to itself, and it gets the default amplitude. -6.015 also gives
    // exactly 0.5, while -6.0 lies 0.0206 dB off and converts to about 0.501.
    if (! (decibels == decibels) || std::abs (decibels - defaultDecibels) <= 0.01f)
        return 0.5f;

    // The clamp bounds the gain to 0.01 (-40 dB) up to 1.0 (0 dB). The -1000 dB floor lies far
    // below that, so decibelsToGain never answers 0 here.
    return juce::Decibels::decibelsToGain (juce::jlimit (lowestDecibels, highestDecibels, decibels), -1000.0f);
}

int truncatedParameterValue (const std::atomic<float>& rawValue) noexcept
{
    return truncatedParameterValue (rawValue.load (std::memory_order_relaxed));
}

int truncatedParameterValue (float v) noexcept
{
    // NaN has to be caught first, as it would pass through jlimit unchanged and reach the cast.
    // Ordinary values lose their fraction: 2.9 becomes 2 and -2.9 becomes -2.
    if (! (v == v))
        return 0;

    // 2147483520 is the largest float below 2^31.
    return static_cast<int> (juce::jlimit (-2147483648.0f, 2147483520.0f, v));
}
