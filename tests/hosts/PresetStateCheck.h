#pragma once

// What the preset-state tools of the host tests share: the preset slots in
// their arguments, the plug-in's state inside an LV2 preset, and the check of
// a state that a host saved.

#include "engine/Timecode.h"

#include <juce_core/juce_core.h>

#include <map>

/** Arguments from index first on: N=HH:MM:SS:FF into slot number -> time,
    and ID=VALUE (an ID of upper-case letters and underscores) into parameter
    ID -> value in its own units.
*/
bool parseSlotsAndParameters (const juce::StringArray& args, int first, std::map<int, Timecode>& slots,
                              std::map<juce::String, double>& parameters);

/** The plug-in's state held in an LV2 preset file (preset.ttl, or the state.ttl
    of a host's saved state), decoded from its base-64 form. False, with a
    message printed, when there is none.
*/
bool stateFromLv2Preset (const juce::File& file, juce::MemoryBlock& state);

/** Checks a state of the plug-in saved by a host: the Point IN, the LTC Run
    switch (0 or 1), the other given parameters, exactly the given slots
    filled and all others empty. Returns the tool's exit status; `source`
    names the file in messages.
*/
int checkSavedState (const juce::MemoryBlock& state, const juce::String& source, const Timecode& pointIn, int run,
                     const std::map<int, Timecode>& slots, const std::map<juce::String, double>& parameters);
