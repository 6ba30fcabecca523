#include "SurfaceState.h"

#include "engine/TimecodeCounting.h"
#include "processor/GeneratorProcessor.h"

#include <cmath>

SurfaceState readSurfaceState (GeneratorProcessor& processor)
{
    auto& tree = processor.parameters;
    const auto readInt = [&tree] (const char* id)
    {
        const auto* raw = tree.getRawParameterValue (id);
        return raw != nullptr ? truncatedParameterValue (*raw) : 0;
    };

    SurfaceState state;
    state.standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    state.timeline = !state.standalone && readInt (ParamIds::mode) == ModeChoice::timeline;

    const auto sending = processor.isGenerating.load (std::memory_order_relaxed);
    const auto timeline = processor.timelineState.load (std::memory_order_relaxed);
    state.noTimelinePosition = state.timeline && timeline == GeneratorProcessor::TimelineState::noPosition;
    state.generating = state.timeline ? sending && timeline == GeneratorProcessor::TimelineState::playing : sending;

    state.chosenFormat = processor.getTimecodeFormat();
    // The target as getTargetTimecode() gives it, at the format read just now,
    // so that the two always agree.
    state.targetTime = timecodeAtRate (processor.getTargetLabel(), state.chosenFormat);

    // In Timeline mode the processor publishes the time at the play head, sent
    // or parked, once the host has reported where that is.
    const bool showPublished = state.timeline ? !state.noTimelinePosition : state.generating;
    const auto shown = processor.getShownTime();
    state.shownTime = showPublished ? shown.time : state.targetTime;
    state.format = showPublished ? shown.format : state.chosenFormat;
    state.preset = juce::jlimit (0, PresetRange::numSlots, readInt (ParamIds::preset));

    state.hostSampleRate = processor.hostSampleRate.load (std::memory_order_relaxed);
    const auto expectedRate = readInt (ParamIds::rateExpect);
    state.rateMismatch =
        (expectedRate == RateExpectChoice::rate44k1 && std::abs (state.hostSampleRate - 44100.0) > 1.0) ||
        (expectedRate == RateExpectChoice::rate48k && std::abs (state.hostSampleRate - 48000.0) > 1.0);
    return state;
}
