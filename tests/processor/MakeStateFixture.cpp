// Writes the saved state that tests/processor/fixtures/state-1.0.0.bin holds:
// run once by hand when that fixture was made with version 1.0.0. Later
// versions must keep loading the committed file; never regenerate it.

#include "processor/GeneratorProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output file>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    GeneratorProcessor processor;

    auto set = [&] (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    auto setPointIn = [&] (int h, int m, int s, int f)
    {
        set (ParamIds::hours, (float) h);
        set (ParamIds::minutes, (float) m);
        set (ParamIds::seconds, (float) s);
        set (ParamIds::frames, (float) f);
    };

    setPointIn (0, 0, 0, 0);
    processor.savePointInToPreset (1);
    setPointIn (1, 0, 0, 0);
    processor.savePointInToPreset (2);
    setPointIn (9, 59, 30, 12);
    processor.savePointInToPreset (12);
    setPointIn (23, 59, 59, 24);
    processor.savePointInToPreset (127);

    setPointIn (10, 30, 15, 5);
    set (ParamIds::preset, 12.0f);
    set (ParamIds::rateExpect, 2.0f);
    set (ParamIds::run, 1.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])).replaceWithData (state.getData(), state.getSize()))
    {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
