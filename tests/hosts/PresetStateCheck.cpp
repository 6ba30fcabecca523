/*
 * Turns command-line arguments into expected values and compares them with the XML state a host
 * saved. The parser fills two maps, slot times and parameter values, which the check takes as its
 * expectations. The LV2 reader supplies the state as raw bytes, the form the check decodes.
 * Failures are reported through fail, whose result the check passes on as its exit status.
 */
#include "PresetStateCheck.h"

#include "CheckToolArguments.h"
#include "processor/GeneratorProcessor.h"

#include <iostream>

bool parseSlotsAndParameters (const juce::StringArray& args, int first, std::map<int, Timecode>& slots,
                              std::map<juce::String, double>& parameters)
{
    for (int i = first; i < args.size(); ++i)
    {
        // Splits at the first "=" only, so "5=01:02:03:04" gives the name "5" and the value
        // "01:02:03:04".
        const auto name = args[i].upToFirstOccurrenceOf ("=", false, false);
        const auto value = args[i].fromFirstOccurrenceOf ("=", false, false);
        Timecode time;

        // The name's characters decide the kind: letters and underscores make a parameter, digits
        // a slot. A repeated name overwrites its earlier value, and entries parsed before a bad
        // argument stay in the maps when this returns false.
        if (name.isNotEmpty() && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") && value.isNotEmpty() &&
            value.containsOnly ("0123456789.-"))
            parameters[name] = value.getDoubleValue();
        else if (name.isNotEmpty() && name.containsOnly ("0123456789") && name.getIntValue() >= 1 &&
                 name.getIntValue() <= GeneratorProcessor::numPresetSlots && parseTimecode (value, time))
            slots[name.getIntValue()] = time;
        else
            return false;
    }

    return true;
}

bool stateFromLv2Preset (const juce::File& file, juce::MemoryBlock& state)
{
    const auto stateProperty = "<" + juce::String (JucePlugin_LV2URI) + ":StateString>";
    const auto afterProperty = file.loadFileAsString().fromFirstOccurrenceOf (stateProperty, false, false);

    if (afterProperty.isEmpty())
    {
        fail (file.getFullPathName() + " holds no state of the plug-in");
        return false;
    }

    // The state is the first quoted string after the property.
    const auto encoded =
        afterProperty.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);

    if (!state.fromBase64Encoding (encoded))
    {
        fail ("the state in " + file.getFullPathName() + " is not in JUCE's base-64 form");
        return false;
    }

    return true;
}

int checkSavedState (const juce::MemoryBlock& state, const juce::String& source, const Timecode& pointIn, int run,
                     const std::map<int, Timecode>& slots, const std::map<juce::String, double>& parameters)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());

    if (xml == nullptr || !xml->hasTagName (StateKeys::treeType))
        return fail ("the state in " + source + " does not decode");

    for (int n = 1; n <= GeneratorProcessor::numPresetSlots; ++n)
    {
        const auto key = StateKeys::presetPrefix + juce::String (n);
        const auto found = slots.find (n);
        // An empty slot is stored as -1, a filled one as its frame number. Comparing text makes a
        // missing attribute fail too, since it reads as an empty string and not as "-1".
        const auto expected =
            found == slots.end() ? juce::String (-1) : juce::String (frameNumberFromTimecode (found->second));

        if (xml->getStringAttribute (key) != expected)
            return fail (key + " is \"" + xml->getStringAttribute (key) + "\", expected \"" + expected + "\"");
    }

    // Point IN and run are written last, so they replace entries with the same IDs in the given
    // parameters.
    auto expected = parameters;
    expected[ParamIds::hours] = pointIn.hours;
    expected[ParamIds::minutes] = pointIn.minutes;
    expected[ParamIds::seconds] = pointIn.seconds;
    expected[ParamIds::frames] = pointIn.frames;
    expected[ParamIds::run] = run;

    for (const auto& [id, value] : expected)
    {
        const auto* param = xml->getChildByAttribute ("id", id);

        // The comparison is exact, with no tolerance, and stops at the first mismatch.
        if (param == nullptr || param->getDoubleAttribute ("value", -1.0) != value)
            return fail (id + " is " +
                         (param == nullptr ? juce::String ("missing") : param->getStringAttribute ("value")) +
                         ", expected " + juce::String (value));
    }

    std::cout << source << ": Point IN " << formatTimecode (pointIn) << ", LTC Run " << run << ", " << parameters.size()
              << " other parameters, " << slots.size() << " filled slots and "
              << GeneratorProcessor::numPresetSlots - (int)slots.size() << " empty ones, as expected" << std::endl;
    return 0;
}
