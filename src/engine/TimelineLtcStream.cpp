#include "TimelineLtcStream.h"

#include "SignStores.h"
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

    bool fieldsInRange (const Timecode& t) noexcept
    {
        return t.hours >= 0 && t.hours <= 23 && t.minutes >= 0 && t.minutes <= 59 && t.seconds >= 0
               && t.seconds <= 59 && t.frames >= 0 && t.frames <= 29;
    }

    // Turns the bits of samples [from, to).
    void turnSigns (uint32_t* words, int64_t from, int64_t to) noexcept
    {
        while (from < to)
        {
            const auto bit = (int) (from & 31);
            const auto n = (int) std::min<int64_t> (32 - bit, to - from);
            const auto mask = n == 32 ? ~0u : ((1u << n) - 1u) << bit;
            words[(size_t) (from >> 5)] ^= mask;
            from += n;
        }
    }

    template <typename Lanes, bool stereo>
    forcedinline void writeSignsWith (const uint32_t* signs, int64_t from, float* left, float* right, int count,
                                      uint32_t levelBits) noexcept
    {
        constexpr auto perWord = SignStores::samplesPerMask;

        for (int done = 0; done < count;)
        {
            const auto word = (size_t) (from >> 5);
            const auto two = signs[word] | (uint64_t { signs[word + 1] } << 32);
            const auto length = std::min (perWord, count - done);
            SignStores::storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, length, levelBits,
                                                    (uint32_t) (two >> (from & 31)));
            from += length;
            done += length;
        }
    }

    template <typename Lanes>
    forcedinline void writeSignsEither (const uint32_t* signs, int64_t from, float* left, float* right, int count,
                                        uint32_t levelBits) noexcept
    {
        if (right != nullptr)
            writeSignsWith<Lanes, true> (signs, from, left, right, count, levelBits);
        else
            writeSignsWith<Lanes, false> (signs, from, left, nullptr, count, levelBits);
    }

    void writeSignsNarrow (const uint32_t* signs, int64_t from, float* left, float* right, int count,
                           uint32_t levelBits) noexcept
    {
        writeSignsEither<SignStores::Lanes4> (signs, from, left, right, count, levelBits);
    }

#ifdef TOVI_WIDE_VECTORS
    __attribute__ ((target ("avx2"))) void writeSignsAvx2 (const uint32_t* signs, int64_t from, float* left,
                                                           float* right, int count, uint32_t levelBits) noexcept
    {
        writeSignsEither<SignStores::Lanes8> (signs, from, left, right, count, levelBits);
    }
#endif
} // namespace

TimelineLtcStream::TimelineLtcStream() noexcept
{
    writeSigns = writeSignsNarrow;

#ifdef TOVI_WIDE_VECTORS
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx2"))
        writeSigns = writeSignsAvx2;
#endif

    formatChanged();
}

void TimelineLtcStream::setSampleRate (int64_t samplesPerSecond) noexcept
{
    const auto rate = std::clamp (samplesPerSecond, lowestSampleRate, highestSampleRate);

    if (rate != sampleRate)
    {
        sampleRate = rate;
        stepsChanged();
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
        levelBits = bitsOf (level);
        runs.valid = false;
    }
}

void TimelineLtcStream::formatChanged() noexcept
{
    const auto& timecode = frameFormat.timecode;
    rateNum = frameRateNumerator (timecode.rate);
    rateDen = frameRateDenominator (timecode.rate);
    framesInDay = framesPerDay (timecode);
    stepsChanged();
    origin = timecodeAtRate (askedOrigin, timecode);
    originNumber = frameNumberFromTimecode (origin, timecode);
    dateDay = 0;
    dateBits = frameFormat.userBits;
    runs.valid = false;
    forgetHalfBits();
    lastLabel.valid = false;
}

void TimelineLtcStream::stepsChanged() noexcept
{
    // A frame lasts 160 half bits of D / Q samples each (see layOutFrame).
    const auto halfBitsScaled = (int64_t) halfBitsPerFrame * rateNum;
    frameOvershootStep = ((int64_t) halfBitsPerFrame * sampleRate * rateDen) % halfBitsScaled;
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

    int64_t first = 0, firstOvershoot = 0;

    if (runs.valid && timingFrame == runs.timingFrame + 1)
    {
        // The frame after the last: it begins where that one ended, and the
        // overshoot shrinks by a frame's worth, modulo Q, without a division.
        first = runs.start + runs.length;
        firstOvershoot = runs.firstOvershoot - frameOvershootStep;
        firstOvershoot += (firstOvershoot >> 63) & halfBitsScaled;
    }
    else
    {
        const auto firstExact = (Wide) timingFrame * (int64_t) halfBitsPerFrame * perSecondScaled;
        const auto exactFirst = ceilDivide (firstExact, halfBitsScaled);
        first = (int64_t) exactFirst;
        firstOvershoot = (int64_t) (exactFirst * halfBitsScaled - firstExact);
    }

    // Frames that begin with the same overshoot have their half bits at the
    // same samples from their start: at 48 kHz every frame at 25 fps, every
    // fifth at 29.97 fps. A few such layouts are kept.
    HalfBitStarts* known = nullptr;

    for (auto& entry : halfBits)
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
        entry.hasSigns = false;
        known = &entry;
    }

    auto format = frameFormat;
    format.userBits = userBitsOfFrame (carriedFrame);
    const auto bits = buildLtcFrame (labelOfCarried (carriedFrame), format);
    const auto at = known->starts[halfBitsPerFrame];
    int32_t n = 0;

    // A frame short enough keeps its signs: a bit set where the sign turns
    // (every bit starts with a transition, and a 1 bit has one in its
    // middle), then each word's bits summed up by exclusive or.
    runs.hasSamples = at <= maxFrameSamples;

    if (runs.hasSamples && known->hasSigns)
    {
        // Turning a bit's middle on or off turns the signs from there to
        // the frame's end; the polarity bit keeps the number of bits that
        // differ even, so they pair up into stretches between two middles.
        auto& negative = known->negative;
        int64_t from = -1;

        for (size_t j = 0; j < bits.size(); ++j)
        {
            if (bits[j] == known->bitsOfSigns[j])
                continue;

            const auto middle = known->starts[2 * j + 1];

            if (from < 0)
            {
                from = middle;
                continue;
            }

            turnSigns (negative.data(), from, middle);
            from = -1;
        }

        if (from >= 0)
            turnSigns (negative.data(), from, 32 * (int64_t) negative.size());

        known->bitsOfSigns = bits;
    }
    else if (runs.hasSamples)
    {
        auto& negative = known->negative;
        const auto numWords = (size_t) (at >> 5) + 2;
        std::fill_n (negative.begin(), numWords, 0u);

        for (size_t h = 1; h < halfBitsPerFrame; ++h)
        {
            const auto p = known->starts[h];
            const auto turns = (h % 2) == 0 || bits[h / 2] != 0;
            negative[(size_t) (p >> 5)] ^= (uint32_t) turns << (p & 31);
        }

        uint32_t before = 0; // all ones after an odd number of turns

        for (size_t w = 0; w < numWords; ++w)
        {
            auto x = negative[w];
            x ^= x << 1;
            x ^= x << 2;
            x ^= x << 4;
            x ^= x << 8;
            x ^= x << 16;
            x ^= before;
            negative[w] = x;
            before = 0u - (x >> 31);
        }

        known->bitsOfSigns = bits;
        known->hasSigns = true;
    }
    else
    {
        for (size_t h = 1; h <= halfBitsPerFrame; ++h)
        {
            runs.runEnds[(size_t) n] = known->starts[h];
            n += (h == halfBitsPerFrame || (h % 2) == 0 || bits[h / 2] != 0) ? 1 : 0;
        }
    }

    runs.timingFrame = timingFrame;
    runs.carriedFrame = carriedFrame;
    signs = known->negative.data();
    runs.start = first;
    runs.firstOvershoot = firstOvershoot;
    runs.length = at;
    runs.numRuns = n;
    runs.lastRun = 0;
    runs.valid = true;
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
            writeSigns (signs, rel, out + done, second != nullptr ? second + done : nullptr, count,
                        levelBits);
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
