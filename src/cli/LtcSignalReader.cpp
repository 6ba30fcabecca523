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
    constexpr float clickFactor = 2.0f; // of the level: LTC, even filtered, overshoots far less

    float middleOf (SampleRange r) noexcept { return 0.5f * (r.highest + r.lowest); }
    float halfRangeOf (SampleRange r) noexcept { return 0.5f * (r.highest - r.lowest); }
} // namespace

// The first guess lies between the bit periods of 24 and 30 fps, so that
// halves and wholes tell apart at every rate before the first bit is learnt.
LtcSignalReader::LtcSignalReader (double sampleRate)
    : window (windowLength (sampleRate)),
      period (sampleRate / 2160.0),
      shortestPeriod (sampleRate / 2800.0),
      longestPeriod (sampleRate / slowestBitRate),
      waitingSamples (window),
      above (window / 64),
      below (window / 64),
      withoutClicks (window)
{
}

size_t LtcSignalReader::windowLength (double sampleRate) noexcept
{
    // One and a half of the longest bits: every window holds a step both ways.
    const auto samples = std::ceil (1.5 * sampleRate / slowestBitRate / 64.0);
    return 64 * static_cast<size_t> (std::max (1.0, samples));
}

void LtcSignalReader::findWindowRanges (const float* samples, size_t numSamples, size_t windowLength,
                                        SampleRange* ranges) noexcept
{
    for (size_t done = 0; done < numSamples; done += windowLength, ++ranges)
        findSampleRange (samples + done, std::min (windowLength, numSamples - done), ranges->lowest,
                         ranges->highest);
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
    std::array<float, 5> middles{};
    size_t numMiddles = 0;
    std::array<float, 3> halfRanges{};
    size_t numHalfRanges = 0;

    const auto take = [&] (SampleRange r, bool neighbour)
    {
        middles[numMiddles++] = middleOf (r);

        if (neighbour)
            halfRanges[numHalfRanges++] = halfRangeOf (r);
    };

    take (waitingRange, true);
    for (size_t i = 0; i < numRangesBefore; ++i)
        take (rangesBefore[i], i == 0);

    if (next != nullptr)
        take (*next, true);

    const auto median = middles.begin() + static_cast<std::ptrdiff_t> (numMiddles / 2);
    std::nth_element (middles.begin(), median, middles.begin() + static_cast<std::ptrdiff_t> (numMiddles));
    // Up to three: the smallest first, the median in the middle.
    if (numHalfRanges == 3)
    {
        const auto [a, b, c] = halfRanges;
        halfRanges = {std::min ({a, b, c}), std::max (std::min (a, b), std::min (std::max (a, b), c)), 0.0f};
        numHalfRanges = 2;
    }
    else if (numHalfRanges == 2 && halfRanges[1] < halfRanges[0])
    {
        std::swap (halfRanges[0], halfRanges[1]);
    }

    // The smallest level sets the thresholds; the one most windows reach tells a click.
    peak = std::max ({peak, waitingRange.highest, -waitingRange.lowest});
    processWindow (waiting, waitingLength, waitingRange, *median, halfRanges[0],
                   clickFactor * halfRanges[numHalfRanges - 1]);

    std::copy_backward (rangesBefore.begin(), rangesBefore.end() - 1, rangesBefore.end());
    rangesBefore[0] = waitingRange;
    numRangesBefore = std::min (numRangesBefore + 1, rangesBefore.size());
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

    for (size_t w = 0; w < numWords; ++w)
    {
        // Hysteresis: above the upper level only a sample below the lower one
        // is a transition, and the other way round.
        uint64_t remaining = ~uint64_t{0};

        for (;;)
        {
            const auto candidates = (sign > 0 ? below[w] : sign < 0 ? above[w] : above[w] | below[w]) & remaining;

            if (candidates == 0)
                break;

            const auto k = __builtin_ctzll (candidates);
            const auto i = 64 * w + static_cast<size_t> (k);
            const auto up = ((above[w] >> k) & 1) != 0;
            sign = up ? 1 : -1;
            remaining = k == 63 ? 0 : ~uint64_t{0} << (k + 1);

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

            edge (time, up);
        }
    }

    previousSample = x[n - 1];
    havePreviousSample = true;
    samplesRead += static_cast<int64_t> (n);
}

void LtcSignalReader::edge (double time, bool rising)
{
    if (haveHeldEdge)
    {
        haveHeldEdge = false;

        // A click and its return: the signal is where it was, and neither step counts.
        if (time - heldEdge < shortestInterval * period)
            return;

        transition (heldEdge, heldRising);
    }

    haveHeldEdge = true;
    heldEdge = time;
    heldRising = rising;
}

void LtcSignalReader::restart (double time, bool rising)
{
    validBits = 0;
    halfPending = false;
    bitStart = time;
    bitStartRising = rising;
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

void LtcSignalReader::pushBit (int value, double endTime)
{
    const auto slot = static_cast<size_t> (bitCount & 127);
    bitStarts[slot] = bitStart;
    bitStartsRising[slot] = bitStartRising;

    olderBits = ((olderBits << 1) | (newestBits >> 63)) & 0xffff;
    newestBits = (newestBits << 1) | static_cast<uint64_t> (value);
    ++bitCount;
    ++validBits;

    if (validBits < 80)
        return;

    const auto forwards = (newestBits & 0xffff) == syncWord;
    const auto backwards = !forwards && olderBits == reversedSyncWord;

    if (!forwards && !backwards)
        return;

    LtcFrameOnSignal frame;
    const auto first = static_cast<size_t> ((bitCount - 80) & 127);
    frame.start = bitStarts[first];
    frame.end = endTime;
    frame.reversed = backwards;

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

    // Bit i of the frame went in 79 - i pushes ago, or i pushes ago backwards.
    for (int i = 0; i < 80; ++i)
    {
        const auto age = forwards ? 79 - i : i;
        const auto bit = age < 64 ? (newestBits >> age) & 1 : (olderBits >> (age - 64)) & 1;
        frame.bits[(size_t)(i / 8)] |= static_cast<uint8_t> (bit << (i % 8));
    }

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
