#include "LtcSignalReader.h"

#include "SampleScanning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    // Bits 64 ... 79 of every frame, the last sent in the lowest bit.
    constexpr uint64_t syncWord = 0x3ffd;

    // The same bits as they arrive when the frame is played backwards, bit 79 first, in the highest bit.
    constexpr uint64_t reversedSyncWord = 0xbffc;

    constexpr double shortestInterval = 0.2; // of a bit period: anything shorter is a glitch
    constexpr double halfOrWhole = 0.75;     // shorter is half a bit, longer a whole bit
    constexpr double longestInterval = 1.4;  // anything longer is no LTC
    constexpr double lastHalfAtTheEnd = 0.2;
    constexpr double learningRate = 1.0 / 16.0;
    constexpr double slowestBitRate = 1600.0;

    // Each byte with its bits in the other order.
    constexpr auto reversedBits = []
    {
        std::array<uint8_t, 256> table{};

        for (size_t b = 0; b < 256; ++b)
            for (size_t i = 0; i < 8; ++i)
                table[b] |= static_cast<uint8_t> (((b >> i) & 1) << (7 - i));

        return table;
    }();

    constexpr float clickFactor = 2.0f; // of the level: LTC, even filtered, overshoots far less

    float middleOf (SampleRange r) noexcept { return 0.5f * (r.highest + r.lowest); }
    float halfRangeOf (SampleRange r) noexcept { return 0.5f * (r.highest - r.lowest); }

    float median (float a, float b, float c) noexcept
    {
        return std::max (std::min (a, b), std::min (std::max (a, b), c));
    }

    float medianOfFive (float a, float b, float c, float d, float e) noexcept
    {
        // Sort the pairs (a, b) and (c, d) and put the pair with the smaller
        // first in front: a is below three others, so not the median.
        if (b < a)
            std::swap (a, b);
        if (d < c)
            std::swap (c, d);
        if (c < a)
        {
            std::swap (a, c);
            std::swap (b, d);
        }

        // Of b, c, d and e the median of all five is the second smallest.
        // Pair e with b and put the pair with the smaller first in front
        // again: b is then the smallest of the four, and the second is the
        // smaller of the other two pairs' firsts.
        if (e < b)
            std::swap (b, e);
        if (c < b)
        {
            std::swap (b, c);
            std::swap (e, d);
        }

        return std::min (c, e);
    }
} // namespace

// The first guess lies between the bit periods of 24 and 30 fps, so that
// halves and wholes tell apart at every rate before the first bit is learnt.
LtcSignalReader::LtcSignalReader (double sampleRate)
    : window (windowLength (sampleRate)), period (sampleRate / 2160.0), shortestPeriod (sampleRate / 2800.0),
      longestPeriod (sampleRate / slowestBitRate), waitingSamples (window), above (window / 64), below (window / 64),
      withoutClicks (window)
{
}

size_t LtcSignalReader::windowLength (double sampleRate) noexcept
{
    // Twelve of the longest bits, in whole words of 64 samples: every window
    // holds steps both ways, and what is done once a window stays small
    // beside what is done for each sample (8 ms at 48 kHz).
    const auto words = std::ceil (12.0 * sampleRate / slowestBitRate / 64.0);
    return 64 * static_cast<size_t> (std::max (1.0, words));
}

void LtcSignalReader::findWindowRanges (const float* samples, size_t numSamples, size_t windowLength,
                                        SampleRange* ranges) noexcept
{
    for (size_t done = 0; done < numSamples; done += windowLength, ++ranges)
        findSampleRange (samples + done, std::min (windowLength, numSamples - done), ranges->lowest, ranges->highest);
}

void LtcSignalReader::process (const float* samples, size_t numSamples, const SampleRange* ranges)
{
    // A short window left by the last call is filled up first; the windows
    // after it then no longer line up with the ranges given.
    if (haveWaiting && waitingLength < window && numSamples > 0)
    {
        const auto n = std::min (numSamples, window - waitingLength);
        std::copy (samples, samples + n, waitingSamples.begin() + static_cast<std::ptrdiff_t> (waitingLength));
        waitingLength += n;
        samples += n;
        numSamples -= n;
        findSampleRange (waitingSamples.data(), waitingLength, waitingRange.lowest, waitingRange.highest);
        ranges = nullptr;
    }

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, window);
        SampleRange range;

        if (ranges != nullptr)
            range = *ranges++;
        else
            findSampleRange (samples, n, range.lowest, range.highest);

        windowArrives (samples, n, range);
        samples += n;
        numSamples -= n;
    }

    // The last window waits for the next call: its samples are kept.
    if (haveWaiting && waiting != waitingSamples.data())
    {
        std::copy (waiting, waiting + waitingLength, waitingSamples.begin());
        waiting = waitingSamples.data();
    }
}

void LtcSignalReader::windowArrives (const float* x, size_t n, SampleRange range)
{
    if (haveWaiting)
        processWaitingWindow (&range);

    waiting = x;
    waitingLength = n;
    waitingRange = range;
    haveWaiting = true;
}

void LtcSignalReader::processWaitingWindow (const SampleRange* next)
{
    // The windows around this one, as far as there are any: up to three before, one after.
    const auto r0 = numRangesBefore > 2 ? rangesBefore[2] : waitingRange;
    const auto r1 = numRangesBefore > 1 ? rangesBefore[1] : waitingRange;
    const auto r2 = numRangesBefore > 0 ? rangesBefore[0] : waitingRange;
    const auto r4 = next != nullptr ? *next : waitingRange;

    const auto h2 = halfRangeOf (r2), h3 = halfRangeOf (waitingRange), h4 = halfRangeOf (r4);
    const auto smallest = std::min ({h2, h3, h4});
    const auto most = median (h2, h3, h4);

    const auto middle =
        medianOfFive (middleOf (r0), middleOf (r1), middleOf (r2), middleOf (waitingRange), middleOf (r4));

    // The smallest level sets the thresholds; the one most windows reach tells a click.
    peak = std::max ({peak, waitingRange.highest, -waitingRange.lowest});
    processWindow (waiting, waitingLength, waitingRange, middle, smallest, clickFactor * most);

    rangesBefore[2] = rangesBefore[1];
    rangesBefore[1] = rangesBefore[0];
    rangesBefore[0] = waitingRange;
    numRangesBefore = std::min<size_t> (numRangesBefore + 1, 3);
}

void LtcSignalReader::processWindow (const float* x, size_t n, SampleRange own, float middle, float halfRange,
                                     float clickLevel)
{
    const auto threshold = std::max (lowestThreshold, thresholdFraction * halfRange);
    const auto upper = middle + threshold, lower = middle - threshold;

    if (own.highest - middle > clickLevel || middle - own.lowest > clickLevel)
    {
        auto held = havePreviousSample ? previousSample : middle;

        for (size_t i = 0; i < n; ++i)
        {
            if (std::abs (x[i] - middle) <= clickLevel)
                held = x[i];

            withoutClicks[i] = held;
        }

        x = withoutClicks.data();
    }

    const auto wholeWords = n / 64;
    const auto numWords = (n + 63) / 64;

    findLevelCrossings (x, wholeWords * 64, upper, lower, above.data(), below.data());

    if (wholeWords < numWords)
    {
        uint64_t a = 0, b = 0;

        for (size_t k = 0; k < n % 64; ++k)
        {
            a |= static_cast<uint64_t> (x[64 * wholeWords + k] > upper) << k;
            b |= static_cast<uint64_t> (x[64 * wholeWords + k] < lower) << k;
        }

        above[wholeWords] = a;
        below[wholeWords] = b;
    }

    const auto base = static_cast<double> (samplesRead);
    const auto clickLength = shortestInterval * period;

    // The first sample from 'from' on beyond the upper level (side > 0), the
    // lower (side < 0) or either; n where there is none.
    const auto nextBeyond = [this, numWords, n] (size_t from, int side)
    {
        const auto* bits = side > 0 ? above.data() : below.data();
        auto w = from / 64;

        if (w >= numWords)
            return n;

        auto word = (side != 0 ? bits[w] : above[w] | below[w]) & (~uint64_t{0} << (from % 64));

        while (word == 0)
        {
            if (++w == numWords)
                return n;

            word = side != 0 ? bits[w] : above[w] | below[w];
        }

        return 64 * w + static_cast<size_t> (__builtin_ctzll (word));
    };

    // Hysteresis: above the upper level only a sample below the lower one is
    // a transition, and the other way round.
    auto found = nextBeyond (0, -sign);

    // A step held over from the last window, so near its end that a return here would make it a click.
    if (haveHeldEdge)
    {
        haveHeldEdge = false;

        if (static_cast<double> (found) < heldEdgeReturn)
        {
            sign = heldRising ? -1 : 1;
            found = nextBeyond (found + 1, -sign);
        }
        else
        {
            transition (heldEdge, heldRising);
        }
    }

    while (found < n)
    {
        const auto i = found;
        const auto up = ((above[i / 64] >> (i % 64)) & 1) != 0;
        found = nextBeyond (i + 1, up ? -1 : 1);

        // A click and its return: the signal is back where it was, and neither step counts.
        if (static_cast<double> (found - i) < clickLength && found < n)
        {
            found = nextBeyond (found + 1, -sign);
            continue;
        }

        sign = up ? 1 : -1;

        // Back to the last sample on the other side of the middle (or on it).
        auto j = i;
        while (j > 0 && (up ? x[j - 1] > middle : x[j - 1] < middle))
            --j;

        const auto before = j > 0 ? x[j - 1] : previousSample;
        const auto after = x[j];
        double time;

        if (j == 0 && (!havePreviousSample || (up ? before > middle : before < middle)))
            time = base - 0.5; // the step lies before this window began
        else if (before == middle)
            time = base + static_cast<double> (j) - 0.5; // out of digital silence: halfway, as between two levels
        else
            time = base + static_cast<double> (j) - 1.0 +
                   static_cast<double> (before - middle) / static_cast<double> (before - after);

        if (found >= n && static_cast<double> (n - i) < clickLength)
        {
            haveHeldEdge = true;
            heldEdge = time;
            heldRising = up;
            heldEdgeReturn = clickLength - static_cast<double> (n - i);
            break;
        }

        transition (time, up);
    }

    previousSample = x[n - 1];
    havePreviousSample = true;
    samplesRead += static_cast<int64_t> (n);
}

void LtcSignalReader::restart (double time, bool rising)
{
    validBits = 0;
    halfPending = false;
    bitStart = time;
    bitStartRising = rising;
}

// Called for every bit: kept inline, the rare frame out of line.
inline void LtcSignalReader::pushBit (int value, double endTime)
{
    const auto slot = static_cast<size_t> (bitCount & 127);
    bitStarts[slot] = bitStart;
    bitStartsRising[slot] = bitStartRising;

    olderBits = ((olderBits << 1) | (newestBits >> 63)) & 0xffff;
    newestBits = (newestBits << 1) | static_cast<uint64_t> (value);
    ++bitCount;
    ++validBits;

    if (validBits >= 80 && ((newestBits & 0xffff) == syncWord || olderBits == reversedSyncWord))
        frameEnds (value, endTime);
}

void LtcSignalReader::transition (double time, bool rising)
{
    if (!haveTransition)
    {
        haveTransition = true;
        lastTransition = time;
        restart (time, rising);
        return;
    }

    const auto interval = time - lastTransition;

    if (interval > longestInterval * period)
    {
        // The signal stopped or broke off; a 1 whose first half was the last
        // thing heard still ends a frame, as at the end of the file.
        if (halfPending)
            pushBit (1, lastTransition + firstHalf);

        lastTransition = time;
        restart (time, rising);
        return;
    }

    lastTransition = time;

    if (interval < shortestInterval * period)
    {
        restart (time, rising);
        return;
    }

    if (interval < halfOrWhole * period)
    {
        if (!halfPending)
        {
            halfPending = true;
            firstHalf = interval;
            return;
        }

        halfPending = false;
        period += (firstHalf + interval - period) * learningRate;
        pushBit (1, time);
    }
    else
    {
        if (halfPending)
        {
            // A lone half: what looked like the start of a bit was its middle.
            restart (time, rising);
            return;
        }

        period += (interval - period) * learningRate;
        pushBit (0, time);
    }

    period = std::clamp (period, shortestPeriod, longestPeriod);
    bitStart = time;
    bitStartRising = rising;
}

void LtcSignalReader::frameEnds (int value, double endTime)
{
    const auto forwards = (newestBits & 0xffff) == syncWord;

    LtcFrameOnSignal frame;
    const auto first = static_cast<size_t> ((bitCount - 80) & 127);
    frame.start = bitStarts[first];
    frame.end = endTime;
    frame.reversed = !forwards;

    if (forwards)
    {
        frame.startsRising = bitStartsRising[first];
    }
    else
    {
        // Bit 0 came last. The step that began it, played backwards, is the
        // step that ends it here, the other way round; the steps of a bit
        // alternate, and a 1 has one in its middle.
        const auto endsRising = value == 1 ? bitStartRising : !bitStartRising;
        frame.startsRising = !endsRising;
    }

    // The last 80 bits, the newest in bit 0 of byte 0. Backwards, bit i of
    // the frame went in i pushes ago, so these are its bytes; forwards it
    // went in 79 - i pushes ago, and the bytes come in the other order with
    // their bits reversed.
    std::array<uint8_t, 10> pushed;

    for (size_t k = 0; k < 8; ++k)
        pushed[k] = static_cast<uint8_t> (newestBits >> (8 * k));

    pushed[8] = static_cast<uint8_t> (olderBits);
    pushed[9] = static_cast<uint8_t> (olderBits >> 8);

    for (size_t k = 0; k < 10; ++k)
        frame.bits[k] = forwards ? reversedBits[pushed[9 - k]] : pushed[k];

    frames.push_back (frame);

    // The next frame takes the next 80 bits: a sync word that ends sooner
    // (where an edit joined the halves of two frames) makes no frame.
    validBits = 0;
}

void LtcSignalReader::finish()
{
    // The last window has no neighbour after it.
    if (haveWaiting)
        processWaitingWindow (nullptr);

    haveWaiting = false;
    numRangesBefore = 0;

    if (haveHeldEdge)
    {
        haveHeldEdge = false;
        transition (heldEdge, heldRising);
    }

    // The end of the last sample stands in for the transition that would close the last bit.
    const auto end = static_cast<double> (samplesRead) - 0.5;

    const auto sinceLast = end - lastTransition;

    if (haveTransition && halfPending && sinceLast >= lastHalfAtTheEnd * period)
    {
        halfPending = false;
        pushBit (1, std::min (lastTransition + firstHalf, end));
    }
    else if (haveTransition && !halfPending && sinceLast >= halfOrWhole * period &&
             sinceLast <= longestInterval * period)
    {
        // A 0 that the signal holds to its end: what a recording played
        // backwards ends with when bit 0 of its first frame is a 0.
        pushBit (0, std::min (lastTransition + period, end));
    }

    haveTransition = false;
}

std::vector<LtcFrameOnSignal> LtcSignalReader::takeFrames() { return std::exchange (frames, {}); }
