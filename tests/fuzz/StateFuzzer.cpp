// Feeds arbitrary bytes to the saved-state reader, then saves what was
// restored and restores that into a second processor: whatever a host hands
// us must neither crash nor produce a state that does not restore.

#include "processor/GeneratorProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

namespace
{
    bool sameValue (float a, float b)
    {
        return a == b || (std::isnan (a) && std::isnan (b));
    }

    void check (bool condition, const char* what)
    {
        if (! condition)
        {
            fprintf (stderr, "state round trip broke: %s\n", what);
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Set up once and never shut down: the process ends straight after the
    // last input, and JUCE's own statics go away with it.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    GeneratorProcessor first;
    first.setStateInformation (data, (int) std::min<size_t> (size, 1 << 30));

    for (auto& slot : first.presetSlots)
    {
        const auto v = slot.load();
        check (v == -1 || (v >= 0 && v <= TimecodeRate::lastFrameOfDay), "a slot holds no valid frame number");
    }

    juce::MemoryBlock saved;
    first.getStateInformation (saved);

    GeneratorProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());

    for (int n = 1; n <= GeneratorProcessor::numPresetSlots; ++n)
        check (first.readPresetSlot (n) == second.readPresetSlot (n), "a slot changed on the way");

    const auto& a = first.getParameters();
    const auto& b = second.getParameters();
    for (int i = 0; i < a.size(); ++i)
        check (sameValue (a[i]->getValue(), b[i]->getValue()), "a parameter changed on the way");

    check (isValidTimecode (second.getTargetTimecode()) || ! isValidTimecode (first.getTargetTimecode()),
           "the target became invalid");
    return 0;
}
