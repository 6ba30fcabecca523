#pragma once

#include "engine/Timecode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/** One frame as libltc decodes it. */
struct DecodedFrame
{
    Timecode time;
    int64_t startSample = 0; // libltc's estimate of the first sample of the frame
    int64_t endSample = 0;
    bool parityOk = false;   // bit 59 makes the count of zeros even
    bool flagsZero = false;  // drop-frame, colour-frame and binary-group flags are 0
    bool userBitsZero = false;

    /** The frame as libltc hands it over: bit i in bit i % 8 of byte i / 8,
        libltc's LTCFrame layout. Read it with the helpers in ltc.h.
    */
    std::array<uint8_t, 10> bits{};
};

/** Feeds audio to libltc's decoder and collects every frame it reports. */
class LtcDecoding
{
public:
    /** framesPerSecond only tells libltc how long to expect a frame to be at first. */
    explicit LtcDecoding (double sampleRate, double framesPerSecond = 25.0);
    ~LtcDecoding();

    void write (const float* samples, size_t numSamples);

    /** Frames decoded so far, in order; taking them empties the list. */
    std::vector<DecodedFrame> takeFrames();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** Decodes a whole signal at once. */
std::vector<DecodedFrame> decodeLtc (const std::vector<float>& samples, double sampleRate,
                                     double framesPerSecond = 25.0);

/** Checks that frames count on by one from first, each starting within
    tolerance samples of k x rate / 25 after firstSample. Returns a description
    of the first fault, or an empty string.
*/
std::string checkContinuousFrames (const std::vector<DecodedFrame>& frames, const Timecode& first,
                                   double sampleRate, int64_t firstSample, double tolerance = 2.0,
                                   size_t firstIndex = 0);
