#pragma once

#include "BitShapeTable.h"
#include "LtcFrame.h"
#include "LtcFrameLayout.h"
#include "Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Turns a running sequence of LTC frames into a biphase-mark square wave of
    amplitude 0.5 (or the level set), one sample at a time, 80 bits a frame:
    2,000 bits per second at the plug-in's 25 fps, 80 x the frame rate at the
    others.

    The bit clock is a double-precision fraction of a bit, so a bit need not
    last a whole number of samples; the remainder carries into the next bit and
    the signal never drifts against the sample clock. Everything here runs on
    the audio thread: it neither allocates nor locks.

    renderSamplesPerSample() is that definition, sample by sample.
    renderSamples() gives exactly the same samples and state, but works out
    the sign of every sample of a frame at once, from a table of how the
    clock crosses a bit at this step (BitShapeTable), and then costs little
    more than the stores.
*/
struct LtcGenerator
{
    static constexpr double bitsPerSecond = 2000.0;
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr float defaultLevel = 0.5f;
    static constexpr int bitsPerFrame = 80;
    static constexpr int longestFrameAhead = 16384; // samples of a frame worked out at once

    double sampleRate = 48000.0;
    bool running = false;
    Timecode current;
    uint64_t frameWord = 0; // bits 0 ... 63 of the frame under way (buildLtcFrameWord); then the sync word

    /** The frame under way, one entry per bit. */
    LtcFrameBits frameBits() const noexcept { return ltcFrameBitsOfWord (frameWord); }

    /** Where the bit clock stands after the last sample rendered. */
    struct BitClock
    {
        double bitPhase = 0.0; // the fraction of the bit under way, after the last sample
        int32_t bitIndex = 0;
        bool midBitToggled = false;
        bool bitStartToggled = false;
        float level = -1.0f; // the last sample's sign

        // Where the current bit began and how many of its samples are out.
        double bitStartPhase = 0.0;
        int32_t samplesIntoBit = 0;
    };

    /** Builds the bit tables of every frame rate at 48 kHz: not for the audio thread. */
    LtcGenerator();

    // It points into itself.
    LtcGenerator (const LtcGenerator&) = delete;
    LtcGenerator& operator= (const LtcGenerator&) = delete;

    /** Sets the rendering rate (never below 8 kHz; NaN counts as below) and
        stops. Works out the bit tables of every frame rate at this rate, so
        that a change of rate later costs nothing: not for the audio thread.
    */
    void prepare (double hostSampleRate) noexcept;

    /** Starts, or starts over, at a Timecode valid in the frame format: the
        next sample begins bit 0. A change of format still waiting for its
        frame takes effect here, before the first frame.
    */
    void startGenerator (const Timecode& t) noexcept;

    /** Stops; a change of format still waiting takes effect. */
    void stopGenerator() noexcept;

    /** Rate, drop-frame and user bits of the frames being sent (or, stopped,
        to be sent): the plug-in's 25 fps, user bits 0, by default. With a
        date in the user bits, the date moves on here at each midnight.
    */
    const LtcFrameFormat& getFrameFormat() const noexcept { return frameFormat; }

    /** Sends frames in a new format. While running, the frame under way (the
        one in `current`, even if none of its samples are out yet) ends at the
        old rate; the next starts at the new rate's bit rate, labelled with the
        time it would have had in the old counting, moved by timecodeAtRate()
        where the new format lacks it, and carries the new user bits. A date
        in them is the date of the day under way when this is called: if that
        next frame is midnight, it carries the day after. A later call before
        that frame replaces the change; one with the format being sent
        cancels it. Stopped, the format takes effect at once and prepare()
        keeps it. Real-time safe: no allocation, no lock.
    */
    void changeFrameFormatAtNextFrame (const LtcFrameFormat& newFormat) noexcept;

    /** True while a change of format waits for the end of the frame under way. */
    bool isFrameFormatChangePending() const noexcept { return formatChangePending; }

    /** frameNumberFromTimecode (current, getFrameFormat().timecode), while running. */
    int32_t getFrameNumber() const noexcept { return frameNumber; }

    /** The midnights the frames have passed since startGenerator(): a run's
        date is its first date this many days on.
    */
    int32_t getMidnightsPassed() const noexcept { return midnightsPassed; }

    /** The peak of the signal, from the next sample on, running or not:
        0 ... 1, anything else (NaN included) clamped into that range. At the
        default 0.5 the samples are exactly +0.5f and -0.5f.
    */
    void setLevel (float amplitude) noexcept;
    float getLevel() const noexcept { return level; }

    /** The bit clock's step: bits per sample. */
    double getBitStep() const noexcept { return bitStep; }

    /** Sets the bit clock's step, from the next sample on, and takes the
        table of bit shapes for it: a frame rate's ready-made one, else one
        built now (which takes long: not for the audio thread). prepare()
        and a change of format set it from the rate.
    */
    void setBitStep (double newBitStep) noexcept;

    /** Where the bit clock stands now. */
    BitClock getBitClock() const noexcept;

    /** Renders samples [start, end) into every channel of the buffer: LTC while
        running, silence while stopped. The clock advances even when the buffer
        has no channels.
    */
    void renderSamples (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
    {
        // The usual call, a stereo block while a frame is worked out ahead,
        // goes straight to it with as little as possible in between: at
        // blocks of 32 the call costs as much as the samples. render() takes
        // everything else.
        if (ahead.valid && start >= 0 && start < end && end <= buffer.getNumSamples() && buffer.getNumChannels() == 2)
        {
            renderStereo (*this, buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), end - start);
            return;
        }

        render (buffer, start, end, true);
    }

    /** The same, one sample at a time: the reference that renderSamples() matches. */
    void renderSamplesPerSample (juce::AudioBuffer<float>& buffer, int start, int end) noexcept;

    /** True when renderSamples() writes frames worked out from the table;
        else it goes one sample at a time too (a step the table was not built
        for or could not take, or bits too long for a frame to be held).
    */
    bool rendersByRuns() const noexcept
    {
        return bitShapes->isBuiltFor (bitStep) && bitShapes->longestBit() * bitsPerFrame <= longestFrameAhead;
    }

    /** Makes renderSamples() write with vectors of this many bytes: 16, 32
        where the CPU has AVX2, or 4, one sample at a time (the only width
        where the compiler has no vector types). False, and no change, for
        any other width. The samples are the same at every width; the
        constructor picks the widest there is.
    */
    bool useVectorBytes (int bytes) noexcept;

    /** The width renderSamples() writes with, in bytes (4: one sample at a time). */
    int vectorBytes() const noexcept { return storeBytes; }

private:
    static constexpr int numFrameRates = static_cast<int> (FrameRate::fps23_976) + 1;

    double bitStep = bitsPerSecond / 48000.0;
    float level = defaultLevel;

    LtcFrameFormat frameFormat;
    LtcFrameFormat nextFormat; // what the next frame is to carry, while formatChangePending
    bool formatChangePending = false;
    int32_t midnightsPassed = 0;

    // Of the frame under way, while running: its number in the day, how many
    // of the frames after it only count the frame units on (none where
    // current is no valid time), and the polarity correction bit of its rate.
    int32_t frameNumber = 0;
    int32_t unitsOnlyFrames = 0;
    uint64_t polarityCorrectionBit = 0;

    // How bits cross the samples: one table for each frame rate at the
    // sample rate, worked out ahead because a table takes far longer to work
    // out than a block has; another for a step that is none of theirs.
    // bitShapes points at the one of bitStep.
    std::array<BitShapeTable, numFrameRates> rateShapes;
    BitShapeTable otherShapes;
    const BitShapeTable* bitShapes = &rateShapes[static_cast<size_t> (FrameRate::fps25)];

    // While a frame is worked out ahead, the renderer only counts the samples
    // out there, and the clock is worked out from it when it is needed.
    BitClock clock;
    bool clockInAhead = false;

    // The stereo path of renderSamples(), compiled once for each vector width.
    struct StereoRenderers;
    using StereoRenderer = void (*) (LtcGenerator&, float*, float*, int) noexcept;
    StereoRenderer renderStereo = nullptr;
    int storeBytes = 0;

    /** The rest of the frame under way, from the start of the bit it was
        taken up at, worked out at once from the table: the sign of every
        sample and where each bit begins. It holds while nothing else moves
        the clock and the step stays (all else clears `valid`); only while
        running.
    */
    /** Where the bits of a frame (from firstBit on) cross the samples,
        which does not depend on the bits sent: it holds for another frame
        too when all its start phases move by the same amount and stay with
        their shapes.
    */
    struct BitLayout
    {
        // What each frame reads first, together: where up to a hundred
        // layouts take turns (29.97 fps at 44.1 kHz), each comes from
        // further out in the caches.
        double lowestShift = 0.0, highestShift = -1.0; // how far the start phases may move; none when empty
        double nextStartPhase = 0.0; // where the next frame begins
        int32_t firstBit = 0; // the frame's bit that sample 0 begins
        int32_t numBits = 0;
        int32_t nextShape = 0;
        int32_t following = -1; // the known layout the next frame took last time, or -1
        uint64_t turnsFrame = 0; // bits 0 ... 63 of the frame that turns holds, from firstBit on; 0 below
        std::array<double, bitsPerFrame> bitStartPhase {};
        // Bit i of word w: the sign turns at sample 64w + i, where a bit starts
        // or where the middle of a 1 bit falls, for the bits of turnsFrame
        // (and the sync word's, which never change).
        std::array<uint64_t, longestFrameAhead / 64 + 1> turns {};
        std::array<int32_t, bitsPerFrame + 1> bitMiddle {}; // the sample where each bit's middle falls; then past all
        std::array<int32_t, bitsPerFrame + 1> bitStart {};  // the samples before each bit; then the total
        std::array<int32_t, bitsPerFrame> bitShape {};

        bool fits (double startPhase) const noexcept
        {
            const auto shift = startPhase - bitStartPhase[0];
            return firstBit == 0 && shift >= lowestShift && shift <= highestShift;
        }
    };

    // Whole frames' layouts worked out before. Where the frame rate and the
    // sample rate share a short period, frames cross the samples alike again
    // after a few (every frame at 25 fps and 48 kHz, every fifth at 29.97
    // fps and 48 kHz, every hundredth at 44.1 kHz): the frames take them up
    // again instead of working them out anew. Made in the constructor; they
    // hold for the table they were worked out with.
    static constexpr int maxKnownLayouts = 128;
    std::vector<BitLayout> knownLayouts;
    int32_t numKnownLayouts = 0, nextKnownLayout = 0;
    int32_t knownLayoutInUse = -1;   // the one the frame ahead uses, or -1
    int32_t framesSinceSearch = 0;   // since the known layouts were last searched in vain
    bool lastSearchFound = true;
    BitLayout partLayout;            // a layout not kept: part of a frame, or one that holds for no other

    struct FrameAhead
    {
        std::array<uint32_t, longestFrameAhead / 32 + 2> negative {}; // bit i of word w: sample 32w + i is < 0

        // The layout's start phases are less phaseShift. Each frame brings
        // the layout's turns to its own bits.
        BitLayout* layout = nullptr;
        double phaseShift = 0.0;
        int32_t total = 0;    // the samples of the layout
        int32_t position = 0; // samples out
        int32_t bit = 0;      // a bit at or before the one under way there, counted from firstBit
        bool negativeBefore = false; // the sign of the sample before sample 0
        bool valid = false;

        bool negativeAt (int32_t sample) const noexcept
        {
            return ((negative[(size_t) (sample >> 5)] >> (sample & 31)) & 1u) != 0;
        }
    };

    FrameAhead ahead;

    void render (juce::AudioBuffer<float>& buffer, int start, int end, bool useShapes) noexcept;
    int renderSampleBySample (float* out, int numSamples, bool untilBitEnds) noexcept;
    bool takeUpFrameAhead() noexcept;
    void workOutFrameAhead (int firstBit, double startPhase, int shapeIndex, bool negativeBefore) noexcept;
    void workOutBitLayout (BitLayout& layout, int firstBit, double startPhase, int shapeIndex) noexcept;
    BitLayout& layoutFor (int firstBit, double startPhase, int shapeIndex) noexcept;
    void forgetKnownLayouts() noexcept;
    [[gnu::noinline]] void nextFrameAhead() noexcept;
    [[gnu::noinline]] void renderRestBySample (float* left, float* right, int numSamples) noexcept;
    template <bool stereo, typename Lanes>
    forcedinline void renderFrameAhead (float* left, float* right, int numSamples) noexcept;
    int bitUnderWayAhead() const noexcept;
    BitClock clockFromAhead (int bit) const noexcept;
    void settleClock() noexcept;

    /** Moves current on by one frame in frameFormat, or into the format
        waiting, and lays out its bits; true when the bit step changed.
    */
    bool advanceFrame() noexcept;
    void layOutCurrentFrame() noexcept;

    /** Bit `index` (0 ... 79) of the frame under way. */
    bool frameBitSet (int index) const noexcept
    {
        const auto word = index < 64 ? frameWord : ltcSyncWord;
        return ((word >> (index & 63)) & 1u) != 0;
    }

    bool takeUpNextFormat (bool atMidnight) noexcept;
    void useStepOfRate (FrameRate rate) noexcept;
};
