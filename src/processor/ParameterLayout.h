#pragma once

#include "engine/TimecodeFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Names that hosts and saved projects depend on. Declared once, used everywhere. */
namespace ParamIds
{
    inline constexpr const char* hours = "HOURS";
    inline constexpr const char* minutes = "MINUTES";
    inline constexpr const char* seconds = "SECONDS";
    inline constexpr const char* frames = "FRAMES";
    inline constexpr const char* run = "RUN";
    inline constexpr const char* preset = "PRESET";
    inline constexpr const char* rateExpect = "RATE_EXPECT";
    inline constexpr const char* frameRate = "FRAME_RATE";
    inline constexpr const char* level = "LEVEL";
    inline constexpr const char* userBits = "USER_BITS";
    inline constexpr const char* mode = "MODE";
    inline constexpr const char* whileStopped = "STOPPED";

    /** The hint of the first seven; the parameters added later carry the
        hint of the release that added them.
    */
    inline constexpr int versionHint = 1;
    inline constexpr int frameFormatVersionHint = 2;
    inline constexpr int timelineVersionHint = 3;
}

namespace StateKeys
{
    /** Type of the parameter tree and root tag of the saved state. */
    inline constexpr const char* treeType = "TOVI_LTC_GEN";

    /** Attribute of preset n is this prefix followed by n in decimal. */
    inline constexpr const char* presetPrefix = "TOVI_PRESET_";

    /** The fixed user bits, eight hexadecimal digits ("0123ABCD"). */
    inline constexpr const char* fixedUserBits = "TOVI_USER_BITS";

    /** The date the user bits carry, "2024-03-15". */
    inline constexpr const char* userBitsDate = "TOVI_DATE";
}

namespace PointInRange
{
    /** FRAMES reaches the last frame of the 30-frame rates; a rate with fewer
        frames sends its own last frame for the numbers past it.
    */
    inline constexpr int lastFrame = 29;
}

namespace PresetRange
{
    /** PRESET 0 is manual; 1 ... 127 select a slot. */
    inline constexpr int numSlots = 127;
}

namespace RateExpectChoice
{
    inline constexpr int automatic = 0;
    inline constexpr int rate44k1 = 1;
    inline constexpr int rate48k = 2;
}

namespace FrameRateChoice
{
    inline constexpr int fps23_976 = 0;
    inline constexpr int fps24 = 1;
    inline constexpr int fps25 = 2;
    inline constexpr int fps29_97DropFrame = 3;
    inline constexpr int fps29_97 = 4;
    inline constexpr int fps30 = 5;
    inline constexpr int numChoices = 6;

    /** How the timecode of a FRAME_RATE choice counts; 25 fps for a choice
        out of range.
    */
    TimecodeFormat timecodeFormat (int choice) noexcept;
}

namespace UserBitsChoice
{
    inline constexpr int off = 0;
    inline constexpr int fixed = 1;
    inline constexpr int date = 2;
}

namespace ModeChoice
{
    /** MIDI notes and RUN start and stop the LTC. */
    inline constexpr int notes = 0;

    /** The LTC follows the host's play head. */
    inline constexpr int timeline = 1;
}

namespace WhileStoppedChoice
{
    inline constexpr int silent = 0;

    /** The bit clock runs on, every frame carrying the parked time. */
    inline constexpr int stillFrame = 1;
}

namespace LevelRange
{
    inline constexpr float lowestDecibels = -40.0f;
    inline constexpr float highestDecibels = 0.0f;

    /** Amplitude 0.5, rounded as the parameter stores it. */
    inline constexpr float defaultDecibels = -6.0206f;

    /** The peak amplitude a LEVEL sends: exactly 0.5 within 0.01 dB of the
        default, so that a host's normalised value cannot move the samples of
        the default level.
    */
    float amplitude (float decibels) noexcept;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A parameter's raw value (in its own units) truncated toward zero. A value
    that is not a number reads as 0, and one beyond the int range is pinned to
    it, so that no host can make the conversion undefined.
*/
int truncatedParameterValue (const std::atomic<float>& rawValue) noexcept;
int truncatedParameterValue (float rawValue) noexcept;
