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

    double start = 0.0;        // the first transition of the frame in the signal, in samples from the first sample
    double end = 0.0;          // its last transition
    bool startsRising = false; // bit 0 begins with a step up, as sent
    bool reversed = false;     // the frame was played backwards: bit 79 first
};

/** The lowest and highest sample of one window of a signal. */
struct SampleRange
{
    float lowest = 0.0f, highest = 0.0f;
};

/** Finds the LTC frames in one channel of audio in a single pass that does
    little more per sample than compare it with two levels, so that a day of
    audio takes seconds.

    The signal is taken in windows of windowLength() samples, each long enough
    to hold both levels of the slowest LTC. A transition is a crossing of the
    middle between the two levels with hysteresis: the signal must pass 30 %
    of the way to the level on the other side (at least -66 dBFS). A window's
    level is the smallest of its own and its two neighbours', so that a click
    in one window (or across two) sets no level and a step down takes effect
    at once; its middle is the median of the middles of five windows, from
    three before to one after it, so that it follows an offset or a hum but
    no click. A sample further from the middle than twice the level that most
    of the three windows reach is a click, and the sample before it stands in
    for it. The time of a transition is where the straight line between the
    samples either side crosses the middle. Two transitions closer than a
    fifth of a bit are a smaller click and its return, and neither counts.

    The intervals between transitions are biphase mark: a whole bit period is
    a 0, two halves a 1. The bit period is learnt from the signal and followed
    as it varies, from 1,600 to 2,800 bits a second. Eighty bits that end in
    the sync word are a frame, as are eighty that begin with it backwards (LTC
    played in reverse), and the next frame is the next 80 bits; anything that
    is not LTC (an interval of the wrong length, silence, noise) restarts the
    search.
*/
class LtcSignalReader
{
public:
    explicit LtcSignalReader (double sampleRate);

    /** Samples per window at this rate, a multiple of 64. */
    static size_t windowLength (double sampleRate) noexcept;

    /** The range of each window of samples from the first, the last window
        perhaps shorter: numSamples / windowLength entries, rounded up. These
        set the levels of process(); this keeps no state, so it may run ahead
        on another thread.
    */
    static void findWindowRanges (const float* samples, size_t numSamples, size_t windowLength,
                                  SampleRange* ranges) noexcept;

    /** Reads the next samples of the channel. ranges, if given, holds what
        findWindowRanges() gives for the same samples; it is used only when
        everything before these samples came in whole windows.
    */
    void process (const float* samples, size_t numSamples, const SampleRange* ranges = nullptr);

    /** Ends the signal. A last frame whose final bit runs to the very end
        still counts, though no transition closes it.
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
    void windowArrives (const float* x, size_t n, SampleRange range);
    void processWaitingWindow (const SampleRange* next);
    void processWindow (const float* x, size_t n, SampleRange own, float middle, float halfRange, float clickLevel);
    void transition (double time, bool rising);
    void pushBit (int value, double endTime);
    void frameEnds (int value, double endTime); // the last 80 bits are a frame, forwards or backwards
    void restart (double time, bool rising);

    const size_t window;
    double period; // samples per bit, as learnt
    double shortestPeriod, longestPeriod;
    int64_t samplesRead = 0;
    float peak = 0.0f;

    // The window waiting for the range of the next one, and the ranges of the ones before it, newest first.
    std::vector<float> waitingSamples;
    size_t waitingLength = 0;
    const float* waiting = nullptr;
    SampleRange waitingRange;
    bool haveWaiting = false;
    std::array<SampleRange, 3> rangesBefore{}; // newest first
    size_t numRangesBefore = 0;

    // Hysteresis: +1 above the upper level, -1 below the lower, 0 before either.
    int sign = 0;
    float previousSample = 0.0f;
    bool havePreviousSample = false;

    // A transition at the end of a window, held until the next window shows it was no click.
    bool haveHeldEdge = false;
    double heldEdge = 0.0;
    bool heldRising = false;
    double heldEdgeReturn = 0.0; // a return before this sample of the next window makes it a click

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
    std::vector<uint64_t> above, below; // a window's crossings, one bit a sample
    std::vector<float> withoutClicks;   // a window whose clicks are replaced by the sample before them

    std::vector<LtcFrameOnSignal> frames;
};
