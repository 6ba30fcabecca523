#pragma once

#include "LtcFrameReading.h"
#include "LtcSignalReader.h"
#include "engine/SmpteDate.h"
#include "engine/Timecode.h"
#include "engine/TimecodeFormat.h"

#include <cstdint>
#include <vector>

/** One break in the timecode. */
struct Discontinuity
{
    enum class Kind
    {
        jump,          // the time goes on from somewhere else
        repeatedFrame, // a frame says the same time as the one before
        missingFrames, // the time skips a few frames, less than a second
        dropout,       // a stretch without readable LTC
        invalidFrame   // a frame whose time does not exist at the rate
    };

    Kind kind = Kind::jump;
    double position = 0.0; // where it lies, in samples from the start of the file
    Timecode before;       // the last good frame before it
    Timecode after;        // the frame after it; for invalidFrame its own digits
    int64_t missingFrames = 0;

    // dropout only
    double length = 0.0;       // samples without LTC
    bool resumesOnTime = true; // the time after it is where a running clock would have it
    Timecode expected;         // where that is
};

/** What a check found in the frames of one channel. */
struct ContinuityReport
{
    int64_t frameCount = 0; // every frame found, good or not
    TimecodeFormat format;  // rate and numbering the frames are counted in
    double measuredFramesPerSecond = 0.0;
    Timecode first, last;         // the first and last frame with a valid time
    double firstFrameStart = 0.0; // samples
    double lastFrameEnd = 0.0;
    int64_t dropFrameFlagged = 0; // frames with the drop-frame flag set

    uint32_t userBits = 0;     // of the first frame
    bool userBitsVary = false; // not counting a date that moves on at midnight
    bool hasDate = false;
    CalendarDate firstDate, lastDate;
    juce::String timeZone;

    int64_t risingStarts = 0, fallingStarts = 0;

    // Played backwards (a tape or a timeline run in reverse), the frames come
    // last first and their times count down.
    bool runsBackwards = false;
    int64_t reversedFrames = 0;

    // How far frame starts lie from the ticks of an ideal clock at the frame
    // rate, in samples; "typical" is the median.
    double largestDeviation = 0.0, typicalDeviation = 0.0;

    std::vector<Discontinuity> discontinuities;

    bool foundLtc() const noexcept { return frameCount > 0; }
    bool isContinuous() const noexcept { return foundLtc() && discontinuities.empty(); }
};

/** Follows the frames of a signal one by one and finds every break in them.

    The frame rate comes from the spacing of the first frames, which are held
    back until it is known: the nearest of 23.976, 24, 25, 29.97 and 30 fps
    that the frame numbers allow; drop-frame numbering when the frames carry
    its flag.
    Each frame after that is compared with the last good one: its time must be
    the next (the one before, in a recording that runs backwards, as most of
    the first frames tell), it must start where the last one ended, and the
    clock between them must agree with the count.
*/
class TimecodeContinuity
{
public:
    explicit TimecodeContinuity (double sampleRate);

    void add (const LtcFrameOnSignal& frame);

    ContinuityReport finish();

    static constexpr size_t framesToLearnRate = 50;

private:
    void decideFormat();
    void follow (const LtcFrameOnSignal& frame);
    void compare (const LtcFrameContent& content, const LtcFrameOnSignal& frame);

    double sampleRate;
    bool formatKnown = false;
    std::vector<LtcFrameOnSignal> heldBack;
    double samplesPerFrame = 0.0;
    double clockOrigin = 0.0;
    int direction = 1; // the way the times count from frame to frame

    ContinuityReport report;
    bool havePrevious = false;
    LtcFrameContent previous;
    double previousStart = 0.0, previousEnd = 0.0;
    int64_t invalidSincePrevious = 0; // frames with no valid time since the last good one
    double spacingSum = 0.0;
    int64_t spacingCount = 0;
    std::vector<float> deviations;
};
