#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host's play head that reports playing, stopped, or no position at all. */
struct FakePlayHead : public juce::AudioPlayHead
{
    enum class Mode { playing, stopped, noPosition };
    Mode mode = Mode::playing;

    explicit FakePlayHead (Mode m) : mode (m) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (mode == Mode::noPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (mode == Mode::playing);
        return info;
    }
};
