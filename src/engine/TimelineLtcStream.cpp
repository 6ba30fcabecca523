#include "TimelineLtcStream.h"

#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <algorithm>
#include <cstring>

namespace
{
    __extension__ typedef __int128 Wide; // products of a position and a rate need more than 64 bits

    Wide floorDivide (Wide a, Wide b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }

    Wide ceilDivide (Wide a, Wide b) noexcept { return -floorDivide (-a, b); }

    int64_t floorDivide64 (int64_t a, int64_t b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }

    int64_t pinned (int64_t position) noexcept
    {
        return std::clamp (position, -TimelineLtcStream::furthestPosition, TimelineLtcStream::furthestPosition);
    }

    bool fieldsInRange (const Timecode& t) noexcept
    {
        return t.hours >= 0 && t.hours <= 23 && t.minutes >= 0 && t.minutes <= 59 && t.seconds >= 0
               && t.seconds <= 59 && t.frames >= 0 && t.frames <= 29;
    }
} // namespace

TimelineLtcStream::TimelineLtcStream() noexcept { formatChanged(); }

void TimelineLtcStream::setSampleRate (int64_t samplesPerSecond) noexcept
{
    const auto rate = std::clamp (samplesPerSecond, lowestSampleRate, highestSampleRate);

    if (rate != sampleRate)
    {
        sampleRate = rate;
        runs.valid = false;
        forgetHalfBits();
    }
}

void TimelineLtcStream::setFrameFormat (const LtcFrameFormat& format) noexcept
{
    if (format != frameFormat)
    {
        frameFormat = format;
        formatChanged();
    }
}

void TimelineLtcStream::setOrigin (const Timecode& label) noexcept
{
    const auto asked = fieldsInRange (label) ? label : Timecode {};

    if (asked != askedOrigin)
    {
        askedOrigin = asked;
        formatChanged();
    }
}

void TimelineLtcStream::setLevel (float amplitude) noexcept
{
    // Written as comparisons, so that a NaN becomes 0.
    const auto pinnedLevel = amplitude > 0.0f ? (amplitude < 1.0f ? amplitude : 1.0f) : 0.0f;

    // A frame written out holds its samples at the level.
    if (pinnedLevel != level)
    {
        level = pinnedLevel;
        runs.valid = false;
    }
}

void TimelineLtcStream::formatChanged() noexcept
{
    const auto& timecode = frameFormat.timecode;
    rateNum = frameRateNumerator (timecode.rate);
    rateDen = frameRateDenominator (timecode.rate);
    framesInDay = framesPerDay (timecode);
    origin = timecodeAtRate (askedOrigin, timecode);
    originNumber = frameNumberFromTimecode (origin, timecode);
    dateDay = 0;
    dateBits = frameFormat.userBits;
    runs.valid = false;
    forgetHalfBits();
    lastLabel.valid = false;
}

int64_t TimelineLtcStream::frameIndexAt (int64_t position) const noexcept
{
    return frameContaining (pinned (position));
}

int64_t TimelineLtcStream::frameContaining (int64_t position) const noexcept
{
    // Mostly asked of the frame laid out last, which knows without a division.
    if (runs.valid && position >= runs.start && position - runs.start < runs.length)
        return runs.timingFrame;

    // The last frame k whose start, the first n with n >= k x rate x den / num, lies at or before the position.
    return (int64_t) floorDivide ((Wide) position * rateNum, (Wide) sampleRate * rateDen);
}

int64_t TimelineLtcStream::frameStart (int64_t k) const noexcept
{
    if (runs.valid && k == runs.timingFrame)
        return runs.start;

    if (runs.valid && k == runs.timingFrame + 1)
        return runs.start + runs.length;

    return (int64_t) ceilDivide ((Wide) k * sampleRate * rateDen, (Wide) rateNum);
}

Timecode TimelineLtcStream::labelOfFrame (int64_t k) const noexcept
{
    return timecodeFromFrameNumber (originNumber + k, frameFormat.timecode);
}

void TimelineLtcStream::forgetHalfBits() noexcept
{
    for (auto& entry : halfBits)
        entry.valid = false;
}

const Timecode& TimelineLtcStream::labelOfCarried (int64_t k) noexcept
{
    // Frames mostly follow each other: counting on needs no division.
    if (! lastLabel.valid || k != lastLabel.frame)
    {
        lastLabel.time = lastLabel.valid && k == lastLabel.frame + 1 ? nextTimecode (lastLabel.time, frameFormat.timecode)
                                                                     : labelOfFrame (k);
        lastLabel.frame = k;
        lastLabel.valid = true;
    }

    return lastLabel.time;
}

uint32_t TimelineLtcStream::userBitsOfFrame (int64_t k) noexcept
{
    if (! frameFormat.userBitsHoldDate)
        return frameFormat.userBits;

    const auto day = floorDivide64 (originNumber + k, framesInDay);

    if (day != dateDay)
    {
        dateDay = day;
        dateBits = frameFormat.userBits;
        CalendarDate date;

        // The time-zone code stays as it is.
        if (dateFromUserBits (frameFormat.userBits, date))
            dateBits = userBitsFromDate (advanceCalendarDate (date, day)) | (frameFormat.userBits & 0xff000000u);
    }

    return dateBits;
}

void TimelineLtcStream::layOutFrame (int64_t timingFrame, int64_t carriedFrame) noexcept
{
    // Half bit h begins at ceil (h x D / Q), D = sampleRate x den and Q = 160 x num
    // half bits a second. Taken one half bit after another: the quotient grows by
    // D / Q and the amount it overshoots the exact value by shrinks by D % Q.
    const int64_t perSecondScaled = sampleRate * rateDen;
    const int64_t halfBitsScaled = (int64_t) halfBitsPerFrame * rateNum;
    const auto whole = perSecondScaled / halfBitsScaled;
    const auto part = perSecondScaled % halfBitsScaled;

    const auto firstExact = (Wide) timingFrame * (int64_t) halfBitsPerFrame * perSecondScaled;
    const auto first = ceilDivide (firstExact, halfBitsScaled);
    const auto firstOvershoot = (int64_t) (first * halfBitsScaled - firstExact);

    // Frames that begin with the same overshoot have their half bits at the
    // same samples from their start: at 48 kHz every frame at 25 fps, every
    // fifth at 29.97 fps. A few such layouts are kept.
    const HalfBitStarts* known = nullptr;

    for (const auto& entry : halfBits)
        if (entry.valid && entry.firstOvershoot == firstOvershoot)
            known = &entry;

    if (known == nullptr)
    {
        auto& entry = halfBits[nextHalfBits];
        nextHalfBits = (nextHalfBits + 1) % halfBits.size();
        auto overshoot = firstOvershoot;
        int64_t at = 0;

        for (size_t h = 1; h <= halfBitsPerFrame; ++h)
        {
            // Without branches: whether the overshoot goes below 0 follows no pattern a CPU could guess.
            overshoot -= part;
            const auto borrow = overshoot >> 63; // -1 when it went below 0
            at += whole - borrow;
            overshoot += borrow & halfBitsScaled;
            entry.starts[h] = at;
        }

        entry.firstOvershoot = firstOvershoot;
        entry.valid = true;
        known = &entry;
    }

    auto format = frameFormat;
    format.userBits = userBitsOfFrame (carriedFrame);
    const auto bits = buildLtcFrame (labelOfCarried (carriedFrame), format);
    int32_t n = 0;

    for (size_t h = 1; h <= halfBitsPerFrame; ++h)
    {
        // Every bit starts with a transition, and a 1 bit has one in its middle.
        runs.runEnds[(size_t) n] = known->starts[h];
        n += (h == halfBitsPerFrame || (h % 2) == 0 || bits[h / 2] != 0) ? 1 : 0;
    }

    const auto at = known->starts[halfBitsPerFrame];

    // A frame short enough is written out whole, each run in stores of eight
    // samples that may run past its end into the next run, which follows and
    // overwrites them; the last run's spill lands in the padding.
    runs.hasSamples = at <= maxFrameSamples;

    if (runs.hasSamples)
    {
        int64_t from = 0;

        for (int32_t r = 0; r < n; ++r)
        {
            const auto value = (r & 1) != 0 ? -level : level;
            const auto to = runs.runEnds[(size_t) r];

            for (auto i = from; i < to; i += 8)
                for (int j = 0; j < 8; ++j)
                    frameSamples[(size_t) (i + j)] = value;

            from = to;
        }
    }

    runs.timingFrame = timingFrame;
    runs.carriedFrame = carriedFrame;
    runs.start = (int64_t) first;
    runs.length = at;
    runs.numRuns = n;
    runs.lastRun = 0;
    runs.valid = true;
}

void TimelineLtcStream::render (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position) noexcept
{
    renderFrames (buffer, offset, numSamples, position, false, 0);
}

void TimelineLtcStream::renderStill (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position,
                                     int64_t carriedFrame) noexcept
{
    renderFrames (buffer, offset, numSamples, position, true, carriedFrame);
}

void TimelineLtcStream::renderFrames (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position,
                                      bool still, int64_t carriedFrame) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (offset < 0 || numSamples <= 0 || numSamples > buffer.getNumSamples() - offset || numChannels <= 0)
        return;

    auto* out = buffer.getWritePointer (0, offset);
    auto* second = numChannels > 1 ? buffer.getWritePointer (1, offset) : nullptr;
    const auto firstPosition = pinned (position);
    int done = 0;

    while (done < numSamples)
    {
        const auto at = firstPosition + done;
        const auto frameEnd = runs.start + runs.length;

        if (! runs.valid || at < runs.start || at >= frameEnd
            || runs.carriedFrame != (still ? carriedFrame : runs.timingFrame))
        {
            // Past the furthest position by less than a block: still exact.
            const auto k = runs.valid && at == frameEnd ? runs.timingFrame + 1 : frameContaining (at);
            layOutFrame (k, still ? carriedFrame : k);
        }

        auto rel = at - runs.start;

        if (runs.hasSamples)
        {
            const auto count = (int) std::min<int64_t> (numSamples - done, runs.length - rel);
            std::memcpy (out + done, frameSamples.data() + rel, sizeof (float) * (size_t) count);

            if (second != nullptr)
                std::memcpy (second + done, frameSamples.data() + rel, sizeof (float) * (size_t) count);

            done += count;
            continue;
        }

        auto r = runs.lastRun;

        if (r > 0 && runs.runEnds[(size_t) r - 1] > rel)
            r = 0;

        while (runs.runEnds[(size_t) r] <= rel)
            ++r;

        auto left = std::min<int64_t> (numSamples - done, runs.length - rel);

        while (left > 0)
        {
            const auto runEnd = runs.runEnds[(size_t) r];
            const auto count = (int) std::min (runEnd - rel, left);

            if (count > 0)
            {
                const auto value = (r & 1) != 0 ? -level : level;

                // Both channels of a stereo bus at once; any others after.
                if (second != nullptr)
                    for (int i = done; i < done + count; ++i)
                    {
                        out[i] = value;
                        second[i] = value;
                    }
                else
                    for (int i = done; i < done + count; ++i)
                        out[i] = value;

                done += count;
                rel += count;
                left -= count;
            }

            if (rel >= runEnd && r + 1 < runs.numRuns)
                ++r;
        }

        runs.lastRun = r;
    }

    for (int channel = 2; channel < numChannels; ++channel)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (channel, offset), out, numSamples);
}
