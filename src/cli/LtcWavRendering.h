#pragma once

#include "RenderSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

using WavBytesWriter = std::function<juce::Result (const uint8_t* data, size_t numBytes)>;
using RenderProgress = std::function<void (int64_t ltcFramesDone)>;

/** Writes a whole WAV file of LTC front to back through write: the header with
    its final sizes, then the samples in large chunks, then a pad byte if the
    data size is odd. The samples come from the plug-in's own LtcGenerator,
    prepared at the file's rate and started at settings.start, so the file
    holds exactly what the plug-in sends from that start. Stops at the first
    failed write and returns its result.
*/
juce::Result renderLtcWav (const RenderSettings& settings, const WavBytesWriter& write,
                           const RenderProgress& progress = nullptr);
