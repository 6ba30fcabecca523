// The plug-in's state inside LV2 presets, the files through which LV2 hosts
// load and save a plug-in's settings.
//
//   tovi_lv2_preset_state write BUNDLE.lv2 LABEL N=HH:MM:SS:FF...
//     Writes a preset bundle whose state holds the given preset slots, filled
//     the way the editor fills them: Point IN set, then saved into slot N.
//   tovi_lv2_preset_state check PRESET.ttl HH:MM:SS:FF RUN [ID=VALUE | N=HH:MM:SS:FF]...
//     Checks the state in a preset that a host saved: the Point IN, the LTC
//     Run switch (0 or 1), the parameters given by ID (in their own units),
//     exactly the given slots filled and all others empty.

#include "CheckToolArguments.h"
#include "PresetStateCheck.h"
#include "processor/GeneratorProcessor.h"
#include "support/ParameterValues.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    const juce::String stateProperty = juce::String (JucePlugin_LV2URI) + ":StateString";

    int writePreset (const juce::File& bundle, const juce::String& label, const std::map<int, Timecode>& slots)
    {
        GeneratorProcessor processor;

        for (const auto& [number, time] : slots)
        {
            setPointInValue (processor, time);
            processor.savePointInToPreset (number);
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
        const auto plugin = "<" + juce::String (JucePlugin_LV2URI) + ">";
        const auto manifest = prefixes + "<preset.ttl>\n    a pset:Preset ;\n    lv2:appliesTo " + plugin +
                              " ;\n    rdfs:seeAlso <preset.ttl> .\n";
        const auto preset = prefixes + "<>\n    a pset:Preset ;\n    lv2:appliesTo " + plugin + " ;\n    rdfs:label " +
                            label.quoted() + " ;\n    state:state [\n        <" + stateProperty + "> " +
                            state.toBase64Encoding().quoted() + "\n    ] .\n";

        if (!bundle.createDirectory() || !bundle.getChildFile ("manifest.ttl").replaceWithText (manifest) ||
            !bundle.getChildFile ("preset.ttl").replaceWithText (preset))
            return fail ("cannot write the bundle " + bundle.getFullPathName());

        std::cout << "preset " << label << " with " << slots.size() << " filled slots in " << bundle.getFullPathName()
                  << std::endl;
        return 0;
    }

    int checkPreset (const juce::File& file, const Timecode& pointIn, int run, const std::map<int, Timecode>& slots,
                     const std::map<juce::String, double>& parameters)
    {
        juce::MemoryBlock state;

        if (!stateFromLv2Preset (file, state))
            return 1;

        return checkSavedState (state, file.getFileName(), pointIn, run, slots, parameters);
    }
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::map<int, Timecode> slots;
    std::map<juce::String, double> parameters;
    Timecode pointIn;

    if (args[0] == "write" && args.size() >= 3 && parseSlotsAndParameters (args, 3, slots, parameters) &&
        parameters.empty())
        return writePreset (cwd.getChildFile (args[1]), args[2], slots);

    if (args[0] == "check" && args.size() >= 4 && parseTimecode (args[2], pointIn) &&
        (args[3] == "0" || args[3] == "1") && parseSlotsAndParameters (args, 4, slots, parameters))
        return checkPreset (cwd.getChildFile (args[1]), pointIn, args[3].getIntValue(), slots, parameters);

    return fail ("usage: tovi_lv2_preset_state write BUNDLE.lv2 LABEL N=HH:MM:SS:FF...\n"
                 "       tovi_lv2_preset_state check PRESET.ttl HH:MM:SS:FF RUN [ID=VALUE | N=HH:MM:SS:FF]...");
}
