#include "LtcSignalReader.h"

#include "SampleScanning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    // Bits 64 ... 79 of every frame, the last sent in the lowest bit.
    constexpr uint64_t syncWord = 0x3ffd;

    constexpr double shortestInterval = 0.2; // of a bit period: anything shorter is a glitch
    constexpr double halfOrWhole = 0.75;     // shorter is half a bit, longer a whole bit
    constexpr double longestInterval = 1.4;  // anything longer is no LTC
    constexpr double lastHalfAtTheEnd = 0.2;
    constexpr double learningRate = 1.0 / 16.0;

} // namespace

// The first guess lies between the bit periods of 24 and 30 fps, so that
// halves and wholes tell apart at every rate before the first bit is learnt.
LtcSignalReader::LtcSignalReader (double sampleRate)
    : period (sampleRate / 2160.0), shortestPeriod (sampleRate / 2800.0), longestPeriod (sampleRate / 1600.0)
{
}

void LtcSignalReader::findBlockPeaks (const float* samples, size_t numSamples, float* blockPeaks) noexcept
{
    for (size_t done = 0; done < numSamples; done += blockSize)
        *blockPeaks++ = largestMagnitude (samples + done, std::min<size_t> (blockSize, numSamples - done));
}

void LtcSignalReader::process (const float* samples, size_t numSamples, const float* blockPeaks)
{
    while (numSamples > 0)
    {
        const auto n = static_cast<int> (std::min<size_t> (numSamples, blockSize));
        const auto blockPeak =
            blockPeaks != nullptr ? *blockPeaks++ : largestMagnitude (samples, static_cast<size_t> (n));
        processBlock (samples, n, blockPeak);
        samples += n;
        numSamples -= static_cast<size_t> (n);
    }
}

void LtcSignalReader::processBlock (const float* x, int n, float blockPeak)
{
    peak = std::max (peak, blockPeak);

    const auto threshold = std::max (lowestThreshold, thresholdFraction * blockPeak);
    const auto wholeWords = n / 64;
    const auto numWords = (n + 63) / 64;
    uint64_t above[blockSize / 64], below[blockSize / 64];

    findThresholdCrossings (x, static_cast<size_t> (wholeWords) * 64, threshold, above, below);

    if (wholeWords < numWords)
    {
        uint64_t a = 0, b = 0;

        for (int k = 0; k < n % 64; ++k)
        {
            a |= static_cast<uint64_t> (x[64 * wholeWords + k] > threshold) << k;
            b |= static_cast<uint64_t> (x[64 * wholeWords + k] < -threshold) << k;
        }

        above[wholeWords] = a;
        below[wholeWords] = b;
    }

    const auto base = static_cast<double> (samplesRead);

    for (int w = 0; w < numWords; ++w)
    {
        // Hysteresis: above the threshold only a sample below the other one is
        // a transition, and the other way round.
        uint64_t remaining = ~uint64_t{0};

        for (;;)
        {
            const auto candidates = (sign > 0 ? below[w] : sign < 0 ? above[w] : above[w] | below[w]) & remaining;

            if (candidates == 0)
                break;

            const auto k = __builtin_ctzll (candidates);
            const auto i = 64 * w + k;
            const auto up = ((above[w] >> k) & 1) != 0;
            sign = up ? 1 : -1;
            remaining = k == 63 ? 0 : ~uint64_t{0} << (k + 1);

            // Back to the last sample on the other side of zero (or on it).
            int j = i;
            while (j > 0 && (up ? x[j - 1] > 0.0f : x[j - 1] < 0.0f))
                --j;

            const auto before = j > 0 ? x[j - 1] : previousSample;
            const auto after = x[j];
            double time;

            if (j == 0 && (!havePreviousSample || (up ? before > 0.0f : before < 0.0f)))
                time = base - 0.5; // the step lies before this block began
            else if (before == 0.0f)
                time = base + j - 0.5; // out of digital silence: halfway, as between two levels
            else
                time = base + (j - 1) + static_cast<double> (before) / static_cast<double> (before - after);

            transition (time, up);
        }
    }

    previousSample = x[n - 1];
    havePreviousSample = true;
    samplesRead += n;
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

    if (validBits < 80 || (newestBits & 0xffff) != syncWord)
        return;

    LtcFrameOnSignal frame;
    const auto first = static_cast<size_t> ((bitCount - 80) & 127);
    frame.start = bitStarts[first];
    frame.startsRising = bitStartsRising[first];
    frame.end = endTime;

    // Bit i of the frame went in 79 - i pushes ago.
    for (int i = 0; i < 80; ++i)
    {
        const auto age = 79 - i;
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
    // The end of the last sample stands in for the transition that would close the last bit.
    const auto end = static_cast<double> (samplesRead) - 0.5;

    if (haveTransition && halfPending && end - lastTransition >= lastHalfAtTheEnd * period)
    {
        halfPending = false;
        pushBit (1, std::min (lastTransition + firstHalf, end));
    }

    haveTransition = false;
}

std::vector<LtcFrameOnSignal> LtcSignalReader::takeFrames() { return std::exchange (frames, {}); }
