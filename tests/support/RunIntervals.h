#pragma once

#include "engine/Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

/*  The run rules read a second time, for the tests, in a form of their own.

    Instead of following the processor's branches event by event, it rests on
    what the rules come to: LTC is sent exactly while RUN is on or a note is
    held; it starts over at the target on every note-on but the stop note's,
    and at the start of a block whose target differs from the time the run
    under way started from. So a block's settings and events give the
    stretches of samples in which LTC runs and the time each stretch starts
    from, and those stretches alone give the signal: each one begins bit 0 of
    its time's frame at its first sample. A writer of its own (ReferenceLtc)
    renders them; nothing here calls the product's frame builder, renderer or
    time conversions.
*/

/** What the host's play head says at a block's start. */
enum class Transport
{
    none, // no play head
    playing,
    stopped,   // releases every held note
    noPosition // a play head that gives no position
};

/** One MIDI event as the processor receives it: its sample position and its bytes. */
struct RunEvent
{
    int position = 0;
    int size = 0; // bytes in the message; a note or controller needs three
    uint8_t status = 0, data1 = 0, data2 = 0;

    static RunEvent from (const juce::MidiMessage& message, int position);
};

/** One block: its length, the settings read at its start, its events in the buffer's order. */
struct RunBlock
{
    int numSamples = 0;
    bool runOn = false;
    Timecode target;
    Transport transport = Transport::playing;
    std::vector<RunEvent> events;
};

/** A stretch of LTC: samples [start, end), counted from the first block's
    first sample; bit 0 of the frame of `from` begins at start.
*/
struct RunInterval
{
    int64_t start = 0, end = 0;
    Timecode from;

    bool operator== (const RunInterval& other) const
    {
        return start == other.start && end == other.end && from == other.from;
    }
};

/** As "[start, end) from hh:mm:ss:ff", for test messages. */
std::ostream& operator<< (std::ostream& out, const RunInterval& run);

/** What one block hands on to the next. */
struct RunCarry
{
    std::bitset<128> held;
    std::optional<RunInterval> open; // the run under way; its end is not known yet
    int64_t position = 0;            // samples in the blocks so far
    int64_t opened = 0;              // runs started, empty ones among them
};

/** The runs of one block: closes and opens runs in carry, and appends each run
    that ended in this block, empty ones too, to ended.
*/
void runBlock (RunCarry& carry, const RunBlock& block, std::vector<RunInterval>& ended);

/** Every run of a sequence of blocks, in order, without the empty ones; one
    still under way ends with the last block.
*/
std::vector<RunInterval> runIntervals (const std::vector<RunBlock>& blocks);

/** The time a block starts from: a filled slot chosen by the preset (above
    127 meaning 127), else the Point IN.
*/
Timecode runTarget (int preset, const Timecode& pointIn, const std::array<int32_t, 127>& slots);

//==============================================================================
/** Frames since midnight at 25 fps, and back (any number, wrapped into the day). */
int32_t referenceFrameNumber (const Timecode& t);
Timecode referenceTimecode (int64_t frameNumber);

/** The 80 bits of the frame at a time of day, laid out by hand: BCD digits
    least significant bit first, flags and user bits 0, the parity bit 59
    making the zeros even, the sync word last.
*/
std::array<uint8_t, 80> referenceFrameBits (int64_t frameNumber);

/** Biphase mark at 2,000 bits per second, amplitude 0.5, one sample at a time.
    Its bit clock is a double fraction of a bit that steps by 2000 / rate (the
    rate at least 8,000) and carries its remainder into the next bit; a 1
    bit's middle transition falls on the first sample whose starting phase is
    at least one half.
*/
class ReferenceLtc
{
public:
    explicit ReferenceLtc (double hostSampleRate);

    /** Bit 0 of the frame at t begins with the next sample. */
    void start (const Timecode& t);

    float next();

    /** The frame the next sample belongs to. */
    int32_t frameNumber() const { return (int32_t)frame; }

private:
    double step;
    double phase = 0.0;
    int bit = 0;
    bool bitBegun = false, middleDone = false;
    float level = -1.0f;
    int64_t frame = 0;
    std::array<uint8_t, 80> bits{};
};

/** The signal of a list of runs over numSamples: LTC in each run, silence between. */
std::vector<float> renderRuns (const std::vector<RunInterval>& runs, int64_t numSamples, double sampleRate);

//==============================================================================
/** The model followed block by block beside a processor: given the settings a
    block is processed with, it says that block's samples and what the
    processor publishes after it.
*/
class RunRulesFollower
{
public:
    static constexpr int stopNote = 37;

    explicit RunRulesFollower (double sampleRate) : writer (sampleRate) { slots.fill (-1); }

    // The settings of the next block.
    bool runOn = false;
    int preset = 0;
    Timecode pointIn{5, 0, 0, 0};
    std::array<int32_t, 127> slots;

    Timecode target() const { return runTarget (preset, pointIn, slots); }

    /** The samples the next block must carry. */
    std::vector<float> block (int numSamples, const juce::MidiBuffer& events, Transport transport);

    bool running() const { return carry.open.has_value(); }
    bool anyHeld() const { return carry.held.any(); }
    int64_t starts() const { return carry.opened; }

    /** The frame published after the last block: the one being sent, else the target's. */
    int32_t displayedFrame() const;

private:
    RunCarry carry;
    ReferenceLtc writer;
    Timecode lastTarget;
    std::vector<RunInterval> ended;
};
