#pragma once

#include "LtcFrame.h"
#include "LtcFrameLayout.h"
#include "Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Turns a running sequence of LTC frames into a biphase-mark square wave of
    amplitude 0.5, one sample at a time, 80 bits a frame: 2,000 bits per second at
    the plug-in's 25 fps.

    The bit clock is a double-precision fraction of a bit, so a bit need not
    last a whole number of samples; the remainder carries into the next bit and
    the signal never drifts against the sample clock. Everything here runs on
    the audio thread: it neither allocates nor locks.
*/
struct LtcGenerator
{
    static constexpr double bitsPerSecond = 2000.0;
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr float amplitude = 0.5f;
    static constexpr int bitsPerFrame = 80;

    double sampleRate = 48000.0;
    double bitStep = bitsPerSecond / 48000.0;
    double bitPhase = 0.0;
    int32_t bitIndex = 0;
    bool midBitToggled = false;
    bool bitStartToggled = false;
    bool running = false;
    float level = -1.0f;
    Timecode current;
    LtcFrameBits frameBits {};

    /** Rate, drop-frame and user bits of the frames sent: the plug-in's 25 fps
        by default. prepare() takes the bit rate from it and startGenerator()
        the layout, so set it before both. With a date in the user bits, the
        date moves on here at midnight.
    */
    LtcFrameFormat frameFormat;

    /** Sets the rendering rate (never below 8 kHz; NaN counts as below) and stops. */
    void prepare (double hostSampleRate) noexcept;

    /** Starts, or starts over, at a valid Timecode: the next sample begins bit 0. */
    void startGenerator (const Timecode& t) noexcept;

    void stopGenerator() noexcept;

    /** Renders samples [start, end) into every channel of the buffer: LTC while
        running, silence while stopped. The clock advances even when the buffer
        has no channels.
    */
    void renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept;

    /** Moves current on by one frame in frameFormat and lays out its bits. */
    void advanceFrame() noexcept;
};
