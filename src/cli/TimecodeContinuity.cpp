/*
 * Learns the format of a timecode signal from its first frames, then checks each frame against the
 * last good one and against a steady clock. Frames enter through add(), which collects them until
 * decideFormat() has set the format, direction and clock, and that method then sends the collected
 * frames through follow() in their old order. follow() keeps the statistics and passes valid
 * frames to compare(), which sorts breaks into kinds. Frames must be added in signal order, and
 * finish() comes last, since it completes the figures in the report.
 */
#include "TimecodeContinuity.h"

#include "engine/TimecodeCounting.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    constexpr FrameRate allRates[] = {FrameRate::fps23_976, FrameRate::fps24, FrameRate::fps25, FrameRate::fps29_97,
                                      FrameRate::fps30};

    // Takes a copy because nth_element reorders it. The list must not be empty; for an even count
    // this is the upper middle value, so 1, 2, 3, 4 gives 3.
    double median (std::vector<double> values)
    {
        const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }
} // namespace

TimecodeContinuity::TimecodeContinuity (double rate) : sampleRate (rate) {}

void TimecodeContinuity::add (const LtcFrameOnSignal& frame)
{
    if (formatKnown)
    {
        follow (frame);
        return;
    }

    heldBack.push_back (frame);

    if (heldBack.size() >= framesToLearnRate)
        decideFormat();
}

// Also called by finish() for a short signal, so it must cope with few frames or none.
void TimecodeContinuity::decideFormat()
{
    // The frame numbers rule rates out: a frame 25 exists at 30 fps only, a frame 24 not at 24 fps.
    int highestFrame = 0, dropFrameFlags = 0;
    size_t reversed = 0;

    for (const auto& frame : heldBack)
    {
        reversed += frame.reversed ? 1 : 0;
        const auto content = readLtcFrame (frame, FrameRate::fps30);

        // One misread frame number of 30 or more would rule out all the rates below, so such
        // numbers are ignored.
        if (content.digitsValid && content.time.frames < 30)
            highestFrame = std::max (highestFrame, content.time.frames);

        dropFrameFlags += content.dropFrameFlag ? 1 : 0;
    }

    std::vector<double> spacings;

    for (size_t i = 1; i < heldBack.size(); ++i)
    {
        const auto spacing = heldBack[i].start - heldBack[i - 1].start;

        // Leaves out spacings stretched by a dropout or cut short by a false frame. At 48000 Hz it
        // keeps those between about 1455 and 2400 samples; 30 fps needs 1600 and 24 fps needs
        // 2000.
        if (spacing > sampleRate / 33.0 && spacing < sampleRate / 20.0)
            spacings.push_back (spacing);
    }

    // The answer if no spacing is usable: 25 fps, unless a frame number of 25 or more excludes it.
    auto best = highestFrame >= 25 ? FrameRate::fps30 : FrameRate::fps25;

    if (!spacings.empty())
    {
        // The mean of the spacings near the median: frames start on whole
        // samples, so single spacings are off by up to one.
        const auto typical = median (spacings);
        double sum = 0.0;
        int count = 0;

        for (auto s : spacings)
        {
            // The median itself always passes, so count is at least 1 and the division below is
            // defined.
            if (std::abs (s - typical) < 0.05 * typical)
            {
                sum += s;
                ++count;
            }
        }

        const auto measured = sampleRate * count / sum;
        auto bestDistance = 1.0e9;

        for (auto rate : allRates)
        {
            if (framesPerSecondCount (rate) <= highestFrame)
                continue;

            // The logarithm compares ratios, so a rate that is too high by some factor is as far
            // off as one too low by the same factor.
            const auto distance = std::abs (std::log (measured / framesPerSecond (rate)));

            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = rate;
            }
        }
    }

    report.runsBackwards = 2 * reversed > heldBack.size();
    direction = report.runsBackwards ? -1 : 1;

    // Drop-frame needs the flag in more than half the frames. It then settles the rate at 29.97
    // even if the measurement came out nearer to 30, as the two differ by only 0.1 percent.
    const auto dropFrame = 2 * dropFrameFlags > (int)heldBack.size() && framesPerSecondCount (best) == 30;
    report.format = {dropFrame ? FrameRate::fps29_97 : best, dropFrame};
    samplesPerFrame = sampleRate / framesPerSecond (report.format.rate);

    // The ideal clock ticks at the frame rate, in the phase most of the first frames agree on.
    if (!heldBack.empty())
    {
        std::vector<double> phases;
        const auto origin = heldBack.front().start;

        // Each start is moved back by whole frames to lie near the first. With 1920 samples per
        // frame and an origin of 100, a start at 3943 is two frames on and gives 103. The median
        // then keeps a few stray frames from shifting the clock.
        for (const auto& frame : heldBack)
            phases.push_back (frame.start - std::round ((frame.start - origin) / samplesPerFrame) * samplesPerFrame);

        clockOrigin = median (phases);
    }

    formatKnown = true;

    // The replay has to wait until here: follow() and compare() read the format, direction,
    // samplesPerFrame and clockOrigin set above.
    for (const auto& frame : std::exchange (heldBack, {}))
        follow (frame);
}

void TimecodeContinuity::follow (const LtcFrameOnSignal& frame)
{
    const auto content = readLtcFrame (frame, report.format.rate);

    ++report.frameCount;
    report.reversedFrames += frame.reversed ? 1 : 0;
    (frame.startsRising ? report.risingStarts : report.fallingStarts)++;
    report.dropFrameFlagged += content.dropFrameFlag ? 1 : 0;

    // The distance to the nearest tick, at most half a frame. A dropout lasting a whole number of
    // frames therefore adds no deviation.
    const auto sinceOrigin = frame.start - clockOrigin;
    const auto deviation = std::abs (sinceOrigin - std::round (sinceOrigin / samplesPerFrame) * samplesPerFrame);
    deviations.push_back (static_cast<float> (deviation));
    report.largestDeviation = std::max (report.largestDeviation, deviation);

    if (!content.digitsValid || !isValidTimecode (content.time, report.format))
    {
        Discontinuity d;
        d.kind = Discontinuity::Kind::invalidFrame;
        d.position = frame.start;
        d.before = havePrevious ? previous.time : content.time;
        d.after = content.time;
        report.discontinuities.push_back (d);

        // It still fills its place in time: the next good frame is not a dropout for it.
        previousEnd = frame.end;
        // previous and previousStart stay at the last good frame, so compare() later measures both
        // count and time across the bad frames.
        ++invalidSincePrevious;
        return;
    }

    if (!havePrevious)
    {
        report.first = content.time;
        report.firstFrameStart = frame.start;
        report.userBits = content.userBits;
        report.hasDate = content.hasDate;
        report.firstDate = content.date;
        report.timeZone = content.timeZone;
    }
    else
    {
        compare (content, frame);

        // Two dates may differ without counting as a change; user bits are compared only in frames
        // that carry no date.
        if (content.hasDate != report.hasDate || (!content.hasDate && content.userBits != report.userBits))
            report.userBitsVary = true;
    }

    if (content.hasDate)
        report.lastDate = content.date;

    // Updated only after compare(), which needs the values of the frame before.
    report.last = content.time;
    report.lastFrameEnd = frame.end;
    invalidSincePrevious = 0;
    previous = content;
    previousStart = frame.start;
    previousEnd = frame.end;
    havePrevious = true;
}

// Asks two questions: is the number the next one (againstCount is 0), and does it fit the time
// passed (againstClock is 0)? From frame 10 to 14 over four frame lengths, againstCount is 3 and
// againstClock 0: no break if three invalid frames lay between, otherwise a dropout.
void TimecodeContinuity::compare (const LtcFrameContent& content, const LtcFrameOnSignal& frame)
{
    const auto& format = report.format;
    const int64_t day = framesPerDay (format);

    // A difference of frame numbers, the short way round midnight.
    const auto wrapped = [day] (int64_t difference)
    {
        // The remainder of a negative number is negative in C++, hence the added day. At 25 fps a
        // day has 2160000 frames, and going from the last to frame 0 gives a counted of -2159999;
        // less 1, that wraps to 0, the next frame.
        difference = ((difference % day) + day) % day;
        return difference > day / 2 ? difference - day : difference;
    };

    const auto spacing = frame.start - previousStart;
    const auto gap = frame.start - previousEnd;

    // Only spacings within 10 percent of nominal enter the measured rate, so breaks do not distort
    // it.
    if (std::abs (spacing - samplesPerFrame) < 0.1 * samplesPerFrame)
    {
        spacingSum += spacing;
        ++spacingCount;
    }

    const auto elapsed = std::llround (spacing / samplesPerFrame);
    const int64_t before = frameNumberFromTimecode (previous.time, format);
    const int64_t now = frameNumberFromTimecode (content.time, format);
    // In a backwards recording the numbers fall by one per frame; the sign turns that into +1, and
    // the tests below serve both directions.
    const auto counted = direction * (now - before);
    const auto againstCount = wrapped (counted - 1);
    const auto againstClock = wrapped (counted - elapsed);

    Discontinuity d;
    d.before = previous.time;
    d.after = content.time;
    d.position = frame.start;

    if (againstClock == 0 && againstCount == invalidSincePrevious && gap <= 1.5 * samplesPerFrame)
        return; // the next frame, after as many bad ones as it skips

    // Tested before the count, so a long silence is a dropout whatever time follows it.
    if (gap > 1.5 * samplesPerFrame || (againstCount != 0 && againstClock == 0))
    {
        d.kind = Discontinuity::Kind::dropout;
        d.position = previousEnd;
        d.length = gap;
        d.resumesOnTime = againstClock == 0;
        d.expected = timecodeFromFrameNumber (before + direction * elapsed, format);
    }
    else if (againstCount == 0)
    {
        return; // a frame late by less than half its length: the clock figures show it
    }
    else if (againstCount == -1)
    {
        d.kind = Discontinuity::Kind::repeatedFrame;
    }
    else if (againstCount > 0 && againstCount < framesPerSecondCount (format.rate))
    {
        // From frame 10 to 13 in one frame length, againstCount is 2: frames 11 and 12 are
        // missing.
        d.kind = Discontinuity::Kind::missingFrames;
        d.missingFrames = againstCount;
    }
    else
    {
        // What remains is a skip of a second or more, or a step back beyond the previous frame.
        d.kind = Discontinuity::Kind::jump;
    }

    report.discontinuities.push_back (d);
}

ContinuityReport TimecodeContinuity::finish()
{
    if (!formatKnown)
        decideFormat();

    // Without any regular spacing, as with a single frame, the nominal rate stands in.
    report.measuredFramesPerSecond = spacingCount > 0 ? sampleRate * static_cast<double> (spacingCount) / spacingSum
                                                      : framesPerSecond (report.format.rate);

    if (!deviations.empty())
    {
        const auto middle = deviations.begin() + static_cast<std::ptrdiff_t> (deviations.size() / 2);
        std::nth_element (deviations.begin(), middle, deviations.end());
        report.typicalDeviation = *middle;
    }

    return report;
}
