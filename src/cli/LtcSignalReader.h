#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** One LTC frame as it lies in a signal: its 80 bits and where it starts and ends. */
struct LtcFrameOnSignal
{
    /** Bit i of the frame (in the order sent) is bit i % 8 of byte i / 8: the
        layout of libltc's LTCFrame on little-endian machines.
    */
    std::array<uint8_t, 10> bits{};

    double start = 0.0;        // the transition that begins bit 0, in samples from the first sample
    double end = 0.0;          // the transition that ends bit 79
    bool startsRising = false; // bit 0 begins with a step up
};

/** Finds the LTC frames in one channel of audio in a single pass that does
    little more per sample than compare it with two thresholds, so that a day
    of audio takes seconds.

    A transition is a crossing of zero with hysteresis: the signal must pass
    a threshold of 30 % of the block's peak (at least -66 dBFS) on the other
    side. Its time is where the straight line between the samples either side
    crosses zero. The intervals between transitions are biphase mark: a whole
    bit period is a 0, two halves a 1. The bit period is learnt from the
    signal and followed as it varies, from 1,600 to 2,800 bits a second. Eighty
    bits that end in the sync word are a frame, and the next frame is the next
    80 bits; anything that is not LTC (an interval of the wrong length,
    silence, noise) restarts the search.
*/
class LtcSignalReader
{
public:
    explicit LtcSignalReader (double sampleRate);

    static constexpr int blockSize = 512;

    /** The peak of each blockSize samples from the first, the last block
        perhaps shorter: numSamples / blockSize entries, rounded up. These set
        the thresholds of process(); this keeps no state, so it may run ahead
        on another thread.
    */
    static void findBlockPeaks (const float* samples, size_t numSamples, float* blockPeaks) noexcept;

    /** Reads the next samples of the channel. blockPeaks, if given, holds
        what findBlockPeaks() gives for the same samples.
    */
    void process (const float* samples, size_t numSamples, const float* blockPeaks = nullptr);

    /** Ends the signal. A last frame whose final half bit runs to the very
        end still counts, though no transition closes it.
    */
    void finish();

    /** Frames found so far, in order; taking them empties the list. */
    std::vector<LtcFrameOnSignal> takeFrames();

    /** The largest magnitude of any sample so far. */
    float getPeak() const noexcept { return peak; }

    int64_t getSamplesRead() const noexcept { return samplesRead; }

    static constexpr float thresholdFraction = 0.3f;
    static constexpr float lowestThreshold = 0.0005f; // -66 dBFS

private:
    void processBlock (const float* x, int n, float blockPeak);
    void transition (double time, bool rising);
    void pushBit (int value, double endTime);
    void restart (double time, bool rising);

    double period; // samples per bit, as learnt
    double shortestPeriod, longestPeriod;
    int64_t samplesRead = 0;
    float peak = 0.0f;

    // Hysteresis: +1 above the upper threshold, -1 below the lower, 0 before either.
    int sign = 0;
    float previousSample = 0.0f;
    bool havePreviousSample = false;

    bool haveTransition = false;
    double lastTransition = 0.0;
    double bitStart = 0.0;
    bool bitStartRising = false;
    bool halfPending = false;
    double firstHalf = 0.0;

    // The last bits in a shift register, newest lowest, and when each began.
    uint64_t newestBits = 0, olderBits = 0;
    int64_t bitCount = 0;
    int64_t validBits = 0;
    std::array<double, 128> bitStarts{};
    std::array<bool, 128> bitStartsRising{};

    std::vector<LtcFrameOnSignal> frames;
};
