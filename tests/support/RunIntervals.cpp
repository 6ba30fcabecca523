#include "RunIntervals.h"

#include <algorithm>

namespace
{
    constexpr int64_t framesPerDay = 24 * 60 * 60 * 25;

    enum class Kind
    {
        noteOn,
        noteOff,
        releaseAll,
        ignored
    };

    /** By the status byte's high nibble and the data bytes; the channel plays no part. */
    Kind kindOf (const RunEvent& e)
    {
        if (e.size < 3)
            return Kind::ignored;

        const auto high = e.status >> 4;

        if (high == 0x9 && e.data2 != 0)
            return Kind::noteOn;

        if (high == 0x8 || high == 0x9)
            return Kind::noteOff;

        if (high == 0xb && (e.data1 == 120 || e.data1 == 123))
            return Kind::releaseAll;

        return Kind::ignored;
    }

    RunEvent eventFromBytes (const uint8_t* data, int size, int position)
    {
        RunEvent e;
        e.position = position;
        e.size = size;
        e.status = size > 0 ? data[0] : 0;
        e.data1 = size > 1 ? data[1] : 0;
        e.data2 = size > 2 ? data[2] : 0;
        return e;
    }
} // namespace

RunEvent RunEvent::from (const juce::MidiMessage& message, int position)
{
    return eventFromBytes (message.getRawData(), message.getRawDataSize(), position);
}

void runBlock (RunCarry& carry, const RunBlock& block, std::vector<RunInterval>& ended)
{
    const auto blockStart = carry.position;
    const auto asked = [&] { return block.runOn || carry.held.any(); };

    const auto endRun = [&] (int64_t at)
    {
        if (carry.open)
        {
            carry.open->end = at;
            ended.push_back (*carry.open);
            carry.open.reset();
        }
    };

    const auto startRun = [&] (int64_t at)
    {
        endRun (at);
        carry.open = RunInterval{at, at, block.target};
        ++carry.opened;
    };

    if (block.transport == Transport::stopped)
        carry.held.reset();

    if (!asked())
        endRun (blockStart);
    else if (!carry.open || carry.open->from != block.target)
        startRun (blockStart);

    // An event acts at its own sample, at the block's end when it lies past
    // it, and never before an event ahead of it in the buffer.
    int64_t at = 0;

    for (const auto& e : block.events)
    {
        at = std::max (at, (int64_t)std::min (e.position, block.numSamples));
        const auto note = e.data1;
        const auto kind = kindOf (e);
        const bool stopNote = kind == Kind::noteOn && note == RunRulesFollower::stopNote;

        if (stopNote || kind == Kind::releaseAll)
            carry.held.reset();
        else if (kind == Kind::noteOn && note < 128)
            carry.held.set (note);
        else if (kind == Kind::noteOff && note < 128)
            carry.held.reset (note);

        // After every event the LTC runs exactly while something asks for it.
        if (kind == Kind::noteOn && !stopNote && note < 128)
            startRun (blockStart + at);
        else if (!asked())
            endRun (blockStart + at);
    }

    carry.position = blockStart + block.numSamples;
}

std::ostream& operator<< (std::ostream& out, const RunInterval& run)
{
    const auto two = [] (int v) { return juce::String (v).paddedLeft ('0', 2); };
    const auto& t = run.from;
    return out << "[" << run.start << ", " << run.end << ") from " << two (t.hours) << ":" << two (t.minutes) << ":"
               << two (t.seconds) << ":" << two (t.frames);
}

std::vector<RunInterval> runIntervals (const std::vector<RunBlock>& blocks)
{
    RunCarry carry;
    std::vector<RunInterval> runs;

    for (const auto& block : blocks)
        runBlock (carry, block, runs);

    if (carry.open)
    {
        carry.open->end = carry.position;
        runs.push_back (*carry.open);
    }

    runs.erase (std::remove_if (runs.begin(), runs.end(), [] (const RunInterval& r) { return r.start == r.end; }),
                runs.end());
    return runs;
}

int32_t referenceFrameNumber (const Timecode& t)
{
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 25 + t.frames;
}

Timecode referenceTimecode (int64_t frameNumber)
{
    auto n = frameNumber % framesPerDay;

    if (n < 0)
        n += framesPerDay;

    const auto seconds = n / 25;
    return {(int32_t)(seconds / 3600), (int32_t)(seconds / 60 % 60), (int32_t)(seconds % 60), (int32_t)(n % 25)};
}

std::array<uint8_t, 80> referenceFrameBits (int64_t frameNumber)
{
    std::array<uint8_t, 80> bits{};
    const auto t = referenceTimecode (frameNumber);

    const auto put = [&bits] (int firstBit, int numBits, int value)
    {
        for (int b = 0; b < numBits; ++b)
            bits[(size_t)(firstBit + b)] = (uint8_t)((value >> b) & 1);
    };

    put (0, 4, t.frames % 10);
    put (8, 2, t.frames / 10);
    put (16, 4, t.seconds % 10);
    put (24, 3, t.seconds / 10);
    put (32, 4, t.minutes % 10);
    put (40, 3, t.minutes / 10);
    put (48, 4, t.hours % 10);
    put (56, 2, t.hours / 10);

    const char* sync = "0011111111111101";

    for (int b = 0; b < 16; ++b)
        bits[(size_t)(64 + b)] = sync[b] == '1' ? 1 : 0;

    if (std::count (bits.begin(), bits.end(), 0) % 2 != 0)
        bits[59] = 1;

    return bits;
}

//==============================================================================
ReferenceLtc::ReferenceLtc (double hostSampleRate)
    : step (2000.0 / (hostSampleRate >= 8000.0 ? hostSampleRate : 8000.0))
{
}

void ReferenceLtc::start (const Timecode& t)
{
    frame = referenceFrameNumber (t);
    bits = referenceFrameBits (frame);
    phase = 0.0;
    bit = 0;
    bitBegun = false;
    middleDone = false;
    level = -1.0f;
}

float ReferenceLtc::next()
{
    if (!bitBegun)
    {
        level = -level;
        bitBegun = true;
    }

    if (bits[(size_t)bit] != 0 && !middleDone && phase >= 0.5)
    {
        level = -level;
        middleDone = true;
    }

    phase += step;
    const auto sample = level * 0.5f;

    if (phase >= 1.0)
    {
        phase -= 1.0;
        bitBegun = false;
        middleDone = false;

        if (++bit == 80)
        {
            bit = 0;
            frame = (frame + 1) % framesPerDay;
            bits = referenceFrameBits (frame);
        }
    }

    return sample;
}

std::vector<float> renderRuns (const std::vector<RunInterval>& runs, int64_t numSamples, double sampleRate)
{
    std::vector<float> out ((size_t)numSamples, 0.0f);

    for (const auto& run : runs)
    {
        ReferenceLtc writer (sampleRate);
        writer.start (run.from);

        for (auto s = run.start; s < std::min (run.end, numSamples); ++s)
            out[(size_t)s] = writer.next();
    }

    return out;
}

//==============================================================================
Timecode runTarget (int preset, const Timecode& pointIn, const std::array<int32_t, 127>& slots)
{
    if (preset >= 1)
    {
        const auto slot = slots[(size_t)(std::min (preset, 127) - 1)];

        if (slot >= 0)
            return referenceTimecode (slot);
    }

    return pointIn;
}

std::vector<float> RunRulesFollower::block (int numSamples, const juce::MidiBuffer& events, Transport transport)
{
    RunBlock b;
    b.numSamples = numSamples;
    b.runOn = runOn;
    b.target = target();
    b.transport = transport;

    for (const auto event : events)
        b.events.push_back (eventFromBytes (event.data, event.numBytes, event.samplePosition));

    const auto blockStart = carry.position;
    ended.clear();
    runBlock (carry, b, ended);
    lastTarget = b.target;

    std::vector<float> out ((size_t)numSamples, 0.0f);

    // The writer follows the run under way; a run that begins in this block
    // starts it afresh.
    const auto write = [&] (const RunInterval& run, int64_t end)
    {
        if (run.start >= blockStart)
            writer.start (run.from);

        for (auto s = std::max (run.start, blockStart); s < end; ++s)
            out[(size_t)(s - blockStart)] = writer.next();
    };

    for (const auto& run : ended)
        write (run, run.end);

    if (carry.open)
        write (*carry.open, carry.position);

    return out;
}

int32_t RunRulesFollower::displayedFrame() const
{
    return running() ? writer.frameNumber() : referenceFrameNumber (lastTarget);
}
