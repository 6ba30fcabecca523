/*
 * Converts preset time labels to the numbers kept in the saved state and back, choosing the 25 fps
 * or 30 fps numbering by the label's frame field.
 */
#include "PresetSlotCode.h"

#include "engine/TimecodeCounting.h"

namespace
{
    constexpr TimecodeFormat thirtyFrames { FrameRate::fps30, false };
    constexpr int lastTwentyFiveFpsFrame = 24;
}

int32_t PresetSlotCode::fromLabel (const Timecode& label) noexcept
{
    if (! isValidTimecode (label, thirtyFrames))
        return empty;

    if (label.frames <= lastTwentyFiveFpsFrame)
        return frameNumberFromTimecode (label);

    // 00:00:00:25 is frame 25 at 30 fps, so its code is 2,160,025.
    return firstThirtyFrameCode + frameNumberFromTimecode (label, thirtyFrames);
}

bool PresetSlotCode::toLabel (int64_t code, Timecode& label) noexcept
{
    if (code < 0 || code > lastCode)
        return false;

    if (code < firstThirtyFrameCode)
    {
        label = timecodeFromFrameNumber (code);
        return true;
    }

    const auto thirtyFrameLabel = timecodeFromFrameNumber (code - firstThirtyFrameCode, thirtyFrames);

    // Code 2,160,010 would mean 00:00:00:10, whose only code is 10.
    if (thirtyFrameLabel.frames <= lastTwentyFiveFpsFrame)
        return false;

    label = thirtyFrameLabel;
    return true;
}
