#pragma once

#include "LtcFrame.h"
#include "LtcFrameLayout.h"
#include "Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** LTC laid along a host's timeline: one endless stream whose frame 0 begins
    exactly at sample 0 and carries the origin label, frame k carrying that
    label moved on by k frames (back, for negative k), wrapped into the day.

    Everything follows from exact integer arithmetic, so any sample of the
    stream can be rendered on its own and nothing drifts: with the bit rate
    80 x the frame rate as an exact fraction (1,918,080/1001 bits a second at
    23.976 fps), bit j begins at the first sample n with
    n x bitRate >= j x sampleRate, and a 1 bit's middle transition at the
    first n with n x bitRate >= (j + 1/2) x sampleRate. Every frame begins at
    +level: the frame's polarity bit keeps the number of transitions in a
    frame even, so a frame's samples depend on that frame alone.

    Rendering lays out one frame at a time (where its transitions fall, as
    sample offsets from its start), writes it out once and copies from there
    (longer frames fill the runs between transitions straight into the
    buffer); the layout is kept while the blocks stay in that frame. No
    allocation, no lock: everything runs on the audio thread.
*/
class TimelineLtcStream
{
public:
    static constexpr int64_t lowestSampleRate = 1000;
    static constexpr int64_t highestSampleRate = 10'000'000;

    /** Positions are taken as lying within this many samples of the origin;
        the rest are pinned to it (over 11,000 years at 96 kHz). A render
        may start there and run on past it.
    */
    static constexpr int64_t furthestPosition = int64_t { 1 } << 55;

    TimelineLtcStream() noexcept;

    /** The host's sample rate in whole hertz, pinned to 1 kHz ... 10 MHz. */
    void setSampleRate (int64_t samplesPerSecond) noexcept;
    int64_t getSampleRate() const noexcept { return sampleRate; }

    /** Rate, drop-frame and user bits. With a date in the user bits (a date
        of SmpteDate.h), that date is the date of the origin's day, and every
        frame carries the date of its own day: the origin's date moved on by
        the midnights between the origin and the frame (back, before it).
    */
    void setFrameFormat (const LtcFrameFormat& format) noexcept;
    const LtcFrameFormat& getFrameFormat() const noexcept { return frameFormat; }

    /** The label of frame 0, moved by timecodeAtRate() where the rate lacks
        it. A label with fields out of range counts as 00:00:00:00.
    */
    void setOrigin (const Timecode& label) noexcept;
    Timecode getOrigin() const noexcept { return origin; }

    /** The peak amplitude, 0 ... 1; anything else (NaN included) is pinned into it. */
    void setLevel (float amplitude) noexcept;
    float getLevel() const noexcept { return level; }

    /** The frame that the sample at a position belongs to (floor, so -1 for
        the samples just before the origin).
    */
    int64_t frameIndexAt (int64_t position) const noexcept;

    /** The first sample of frame k. */
    int64_t frameStart (int64_t k) const noexcept;

    /** The label frame k carries. */
    Timecode labelOfFrame (int64_t k) const noexcept;

    /** Writes the stream's samples at positions [position, position + numSamples)
        into every channel of the buffer, from sample `offset` on. The caller
        keeps offset and numSamples within the buffer; anything else writes
        nothing.
    */
    void render (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position) noexcept;

    /** The same bit clock, but every frame carries what frame `carriedFrame`
        carries (its label and, with a date, its date): a still frame at the
        stream's timing.
    */
    void renderStill (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position,
                      int64_t carriedFrame) noexcept;

private:
    static constexpr size_t halfBitsPerFrame = 160;

    /** Where one frame's transitions fall: run i spans [runEnds[i - 1],
        runEnds[i]) samples from the frame's start (run 0 from 0), at +level
        for even i; the last run ends with the frame.
    */
    struct FrameRuns
    {
        int64_t timingFrame = 0;  // the frame whose samples these are
        int64_t carriedFrame = 0; // the frame whose label they carry
        int64_t start = 0;        // its first sample
        int64_t length = 0;
        int32_t numRuns = 0;
        int32_t lastRun = 0;      // where the last render left off
        std::array<int64_t, halfBitsPerFrame + 1> runEnds {};
        bool hasSamples = false; // frameSamples holds it
        bool valid = false;
    };

    // Frames up to this long (192 kHz at 23.976 fps) are written out whole
    // when laid out, and blocks copy from there.
    static constexpr int64_t maxFrameSamples = 8192;
    std::array<float, (size_t) maxFrameSamples + 8> frameSamples {};

    void renderFrames (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int64_t position,
                       bool still, int64_t carriedFrame) noexcept;
    int64_t frameContaining (int64_t position) const noexcept;
    void layOutFrame (int64_t timingFrame, int64_t carriedFrame) noexcept;
    const Timecode& labelOfCarried (int64_t k) noexcept;
    void forgetHalfBits() noexcept;
    uint32_t userBitsOfFrame (int64_t k) noexcept;
    void formatChanged() noexcept;

    int64_t sampleRate = 48000;
    LtcFrameFormat frameFormat;
    Timecode askedOrigin;
    Timecode origin;
    int64_t originNumber = 0; // the origin's frame number in its day
    int64_t framesInDay = 2'160'000;
    float level = 0.5f;

    // The frame rate as rateNum / rateDen frames a second.
    int64_t rateNum = 25, rateDen = 1;

    // The date's user bits for the day last asked for.
    int64_t dateDay = 0;
    uint32_t dateBits = 0;

    FrameRuns runs;

    // Where the half bits of a frame begin, from its start, for frames
    // whose start overshoots its exact time by firstOvershoot.
    struct HalfBitStarts
    {
        int64_t firstOvershoot = 0;
        std::array<int64_t, halfBitsPerFrame + 1> starts {};
        bool valid = false;
    };

    std::array<HalfBitStarts, 8> halfBits;
    size_t nextHalfBits = 0;

    struct LastLabel
    {
        int64_t frame = 0;
        Timecode time;
        bool valid = false;
    };

    LastLabel lastLabel;
};
