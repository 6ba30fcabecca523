#pragma once

#include "LtcDecoding.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/** A frame rate as the tests know it, written out here rather than taken from
    the product: its FRAME_RATE index, its labels in a second, its real rate as
    a fraction, and whether it counts drop-frame.
*/
struct TestRate
{
    const char* name;
    int choice;
    int labels;
    int64_t numerator, denominator;
    bool dropFrame;

    double framesPerSecond() const { return (double) numerator / (double) denominator; }
    double samplesPerFrame (double sampleRate) const { return sampleRate * (double) denominator / (double) numerator; }
};

inline constexpr TestRate testRates[] = {
    { "fps23_976", 0, 24, 24000, 1001, false },
    { "fps24", 1, 24, 24, 1, false },
    { "fps25", 2, 25, 25, 1, false },
    { "fps29_97df", 3, 30, 30000, 1001, true },
    { "fps29_97", 4, 30, 30000, 1001, false },
    { "fps30", 5, 30, 30, 1, false },
};

/** The label after t in the rate's counting: drop-frame leaves out frames 00
    and 01 of every minute but the tenth.
*/
Timecode nextLabelAtRate (Timecode t, const TestRate& rate);

/** Bit n of a decoded frame as sent. */
bool decodedBit (const DecodedFrame& f, int bit);

/** Binary groups 1 ... 8 of a decoded frame, each least significant bit first. */
std::array<int, 8> userBitGroups (const DecodedFrame& f);

/** Where a signal changes sign: entry n is set where sample n differs in sign
    from sample n - 1.
*/
struct SignTurns
{
    std::vector<bool> at;
    bool lastNegative = false;

    void add (const float* samples, size_t n);

    /** libltc's estimate of where a frame starts is a few samples out; every
        frame starts with a change of sign, so the nearest one within five
        samples (transitions lie at least ten apart at these rates) is where it
        starts. -1 where there is none.
    */
    int64_t snap (int64_t estimate) const;
};

/** Frames that count on by one from `first` in the rate's counting, each with
    the drop-frame flag of its rate and even parity; frame k after the first
    (whose start libltc estimates too roughly) starting within one sample of
    k frames of the ideal clock after firstSample, found in turns (without
    them, libltc's own estimate within four samples). Returns the first fault,
    or an empty string.
*/
std::string checkFramesAtRate (const std::vector<DecodedFrame>& frames, Timecode first, const TestRate& rate,
                               double sampleRate, int64_t firstSample, const SignTurns* turns = nullptr);
