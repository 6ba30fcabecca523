#include "LtcGenerator.h"

#include "FloatBits.h"
#include "SignStores.h"
#include "SmpteDate.h"
#include "TimecodeCounting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace SignStores;

namespace
{
    /** Where the first bit of a frame at a new step begins, from where it
        would have begun at the old one: the same time since the frame
        boundary, in the new bits. Rounded down to a multiple of 2^-52 no
        larger than the step, as every bit start of the clock is, so that the
        table takes it up.
    */
    double carryIntoStep (double phase, double oldStep, double newStep) noexcept
    {
        const auto units = std::floor (phase / oldStep * newStep * 0x1p52);
        return std::min (units, std::floor (newStep * 0x1p52)) * 0x1p-52;
    }
} // namespace

LtcGenerator::LtcGenerator() : knownLayouts ((size_t) maxKnownLayouts)
{
    for (size_t r = 0; r < rateShapes.size(); ++r)
        rateShapes[r].build (ltcBitsPerSecond (static_cast<FrameRate> (r)) / sampleRate);

    for (int bytes : { 32, (int) sizeof (Lanes4) })
        if (useVectorBytes (bytes))
            break;
}

void LtcGenerator::prepare (double hostSampleRate) noexcept
{
    // std::max would keep a NaN if it came first; this form turns it into the floor.
    sampleRate = (hostSampleRate > lowestSampleRate) ? hostSampleRate : lowestSampleRate;
    stopGenerator();

    for (size_t r = 0; r < rateShapes.size(); ++r)
        rateShapes[r].build (ltcBitsPerSecond (static_cast<FrameRate> (r)) / sampleRate);

    setBitStep (ltcBitsPerSecond (frameFormat.timecode.rate) / sampleRate);
}

void LtcGenerator::setBitStep (double newBitStep) noexcept
{
    // The bit under way goes on at the new step from where it stands.
    settleClock();
    ahead.valid = false;
    forgetKnownLayouts(); // they were for the old step
    bitStep = newBitStep;

    for (const auto& table : rateShapes)
    {
        if (table.isBuiltFor (bitStep))
        {
            bitShapes = &table;
            return;
        }
    }

    otherShapes.build (bitStep);
    bitShapes = &otherShapes;
}

void LtcGenerator::useStepOfRate (FrameRate rate) noexcept
{
    // Only where nothing is worked out ahead at the old step, or where it is
    // worked out again at once.
    bitStep = ltcBitsPerSecond (rate) / sampleRate;
    bitShapes = &rateShapes[static_cast<size_t> (rate)];
    forgetKnownLayouts();
}

void LtcGenerator::forgetKnownLayouts() noexcept
{
    numKnownLayouts = 0;
    nextKnownLayout = 0;
    knownLayoutInUse = -1;
    framesSinceSearch = 0;
    lastSearchFound = true;
    ahead.layout = nullptr;
}

void LtcGenerator::changeFrameFormatAtNextFrame (const LtcFrameFormat& newFormat) noexcept
{
    nextFormat = newFormat;
    formatChangePending = newFormat != frameFormat;

    if (! running && formatChangePending)
        takeUpNextFormat (false);
}

bool LtcGenerator::takeUpNextFormat (bool atMidnight) noexcept
{
    formatChangePending = false;
    const auto oldRate = frameFormat.timecode.rate;
    frameFormat = nextFormat;

    if (atMidnight && frameFormat.userBitsHoldDate)
        frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);

    current = timecodeAtRate (current, frameFormat.timecode);

    if (frameFormat.timecode.rate == oldRate)
        return false;

    useStepOfRate (frameFormat.timecode.rate);
    return true;
}

void LtcGenerator::setLevel (float amplitude) noexcept
{
    // Written as comparisons, so that a NaN becomes 0.
    level = amplitude > 0.0f ? (amplitude < 1.0f ? amplitude : 1.0f) : 0.0f;
}

void LtcGenerator::startGenerator (const Timecode& t) noexcept
{
    // Stopping first takes up a format still waiting for its frame.
    stopGenerator();
    current = t;
    layOutCurrentFrame();
    midnightsPassed = 0;
    running = true;
}

void LtcGenerator::stopGenerator() noexcept
{
    running = false;
    clock = {};
    clockInAhead = false;
    ahead.valid = false;

    if (formatChangePending)
        takeUpNextFormat (false);
}

LtcGenerator::BitClock LtcGenerator::getBitClock() const noexcept
{
    return clockInAhead ? clockFromAhead (bitUnderWayAhead()) : clock;
}

void LtcGenerator::settleClock() noexcept
{
    if (! clockInAhead)
        return;

    ahead.bit = bitUnderWayAhead();
    clock = clockFromAhead (ahead.bit);
    clockInAhead = false;
}

void LtcGenerator::renderSamplesPerSample (juce::AudioBuffer<float>& buffer, int start, int end) noexcept
{
    render (buffer, start, end, false);
}

void LtcGenerator::render (juce::AudioBuffer<float>& buffer, int start, int end, bool useShapes) noexcept
{
    start = juce::jmax (0, start);
    end = juce::jmin (end, buffer.getNumSamples());

    if (start >= end)
        return;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = end - start;

    if (! running)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, start), numSamples);
        return;
    }

    if (numChannels == 0)
    {
        renderSampleBySample (nullptr, numSamples, false);
        return;
    }

    auto* left = buffer.getWritePointer (0, start);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        // A change of rate at a frame's end may change whether the table serves.
        const auto byRuns = useShapes && rendersByRuns();

        if (byRuns && (ahead.valid || takeUpFrameAhead()))
        {
            if (right != nullptr)
                renderFrameAhead<true, Lanes4> (left + done, right + done, numSamples - done);
            else
                renderFrameAhead<false, Lanes4> (left + done, nullptr, numSamples - done);

            break;
        }

        // A bit that the table cannot take up goes sample by sample to its
        // end; the next one starts where the table can.
        const auto n = renderSampleBySample (left + done, numSamples - done, byRuns);

        if (right != nullptr)
            juce::FloatVectorOperations::copy (right + done, left + done, n);

        done += n;
    }

    for (int ch = 2; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (buffer.getWritePointer (ch, start), left, numSamples);
}

int LtcGenerator::renderSampleBySample (float* out, int numSamples, bool untilBitEnds) noexcept
{
    settleClock();

    // The state lives in locals for the loop; it is written back once at the end.
    auto l = clock.level;
    auto phase = clock.bitPhase;
    auto index = clock.bitIndex;
    auto midToggled = clock.midBitToggled;
    auto startToggled = clock.bitStartToggled;
    auto startPhase = clock.bitStartPhase;
    auto intoBit = clock.samplesIntoBit;
    const auto amplitude = level;
    int i = 0;

    while (i < numSamples)
    {
        if (! startToggled)
        {
            l = -l;
            startToggled = true;
        }

        if (frameBitSet (index) && phase >= 0.5 && ! midToggled)
        {
            l = -l;
            midToggled = true;
        }

        phase += bitStep;

        if (out != nullptr)
            out[i] = l * amplitude;

        ++i;
        ++intoBit;

        if (phase >= 1.0)
        {
            phase -= 1.0;

            if (++index == bitsPerFrame)
            {
                index = 0;
                const auto oldStep = bitStep;

                if (advanceFrame())
                    phase = carryIntoStep (phase, oldStep, bitStep);
            }

            midToggled = false;
            startToggled = false;
            startPhase = phase;
            intoBit = 0;

            if (untilBitEnds)
                break;
        }
    }

    clock.level = l;
    clock.bitPhase = phase;
    clock.bitIndex = index;
    clock.midBitToggled = midToggled;
    clock.bitStartToggled = startToggled;
    clock.bitStartPhase = startPhase;
    clock.samplesIntoBit = intoBit;
    ahead.valid = false;
    return i;
}

bool LtcGenerator::takeUpFrameAhead() noexcept
{
    // The frame ahead starts at the bit under way, which the table takes up
    // at its start, or part way through when bitStartPhase and
    // samplesIntoBit still lead to bitPhase and the middle transition agrees
    // with them; else nothing is written.
    jassert (! clockInAhead);
    const auto& c = clock;
    const auto startPhase = c.bitStartToggled ? c.bitStartPhase : c.bitPhase;
    const auto n = c.bitStartToggled ? c.samplesIntoBit : 0;

    if (! bitShapes->coversStartPhase (startPhase))
        return false;

    const auto shapeIndex = bitShapes->find (startPhase);
    const auto& shape = (*bitShapes)[shapeIndex];

    if (c.bitStartToggled ? (n <= 0 || n >= shape.length || bitShapes->phaseAt (shapeIndex, startPhase, n) != c.bitPhase
                             || c.midBitToggled != (n > shape.middle && frameBitSet (c.bitIndex)))
                          : c.midBitToggled)
        return false;

    // The level before the bit began: each transition of the bit so far turned it.
    workOutFrameAhead (c.bitIndex, startPhase, shapeIndex,
                       ((c.level < 0.0f) != c.bitStartToggled) != c.midBitToggled);
    ahead.position = n;
    return true;
}

void LtcGenerator::workOutFrameAhead (int firstBit, double startPhase, int shapeIndex, bool negativeBefore) noexcept
{
    auto& a = ahead;

    // A whole frame usually starts a little later or earlier in its first
    // bit than the one before, and its bits cross the samples just as theirs
    // did. Start phases are multiples of 2^-52 below 1, so moving them all is
    // exact, and so is every bit's next start phase where the shapes advance
    // exactly: the layout then holds as it is.
    //
    // Where frames cross the samples in turn (five at 29.97 fps and 48 kHz),
    // the layout that followed this one last time comes first.
    const auto following = firstBit == 0 && knownLayoutInUse >= 0 ? knownLayouts[(size_t) knownLayoutInUse].following : -1;

    if (following >= 0 && following < numKnownLayouts && knownLayouts[(size_t) following].fits (startPhase))
    {
        knownLayoutInUse = following;
        a.layout = &knownLayouts[(size_t) following];
    }
    else if (firstBit != 0 || a.layout == nullptr || ! a.layout->fits (startPhase))
    {
        a.layout = &layoutFor (firstBit, startPhase, shapeIndex);
    }

    auto& layout = *a.layout;
    a.phaseShift = startPhase - layout.bitStartPhase[0];
    a.total = layout.bitStart[(size_t) layout.numBits];
    a.position = 0;
    a.bit = 0;
    a.negativeBefore = negativeBefore;

    // Every bit start turns the sign, and so does the middle of every 1 bit.
    // The layout holds those turns for the frame that used it last; from one
    // frame to the next only a few bits change (the frame units, the
    // polarity correction, now and then a tens digit), and only their
    // middles move in or out.
    const auto fromFirstBit = firstBit < 64 ? ~uint64_t {} << firstBit : uint64_t {};
    auto changed = (layout.turnsFrame ^ frameWord) & fromFirstBit;
    const auto turnIf = [&layout, firstBit] (int frameBit, uint64_t turn)
    {
        const auto middle = layout.bitMiddle[(size_t) (frameBit - firstBit)];
        layout.turns[(size_t) (middle >> 6)] ^= turn << (middle & 63);
    };

    if (firstBit == 0)
    {
        // The bits that change with almost every frame, the frame units and
        // tens and both places of the polarity correction, without a branch
        // on them (none that a CPU could foresee); then any others.
        for (const auto frameBit : { 0, 1, 2, 3, 8, 9, 27, 59 })
            turnIf (frameBit, (changed >> frameBit) & 1u);

        changed &= ~((uint64_t { 0x30f }) | (uint64_t { 1 } << 27) | (uint64_t { 1 } << 59));
    }

    for (; changed != 0; changed &= changed - 1)
        turnIf (__builtin_ctzll (changed), 1u);

    layout.turnsFrame = frameWord & fromFirstBit;

    // A running parity of the turns of each 64 samples gives each sample's
    // sign, and each word is stored once.
    const auto total = a.total;
    uint64_t carry = negativeBefore ? ~uint64_t {} : 0u;

    for (int word = 0; word * 64 < total; ++word)
    {
        auto x = layout.turns[(size_t) word];
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        x ^= carry;
        a.negative[(size_t) (2 * word)] = (uint32_t) x;
        a.negative[(size_t) (2 * word + 1)] = (uint32_t) (x >> 32);
        carry = 0u - (x >> 63);
    }

    // Where layouts take turns, the one that followed this one last time is
    // on its way into the cache while this frame goes out: what the next
    // frame reads of it, its first lines, the middles of the bits that
    // change most and its turns.
    if (const auto next = knownLayoutInUse >= 0 ? knownLayouts[(size_t) knownLayoutInUse].following : -1; next >= 0)
    {
        const auto& n = knownLayouts[(size_t) next];
        __builtin_prefetch (&n.lowestShift);
        __builtin_prefetch (&n.bitStart[bitsPerFrame]);

        for (const auto frameBit : { 0, 27, 59 })
            __builtin_prefetch (&n.bitMiddle[(size_t) frameBit]);

        for (int word = 0; word * 64 < total; word += 8)
            __builtin_prefetch (&n.turns[(size_t) word]);
    }

    a.valid = true;
}

void LtcGenerator::workOutBitLayout (BitLayout& a, int firstBit, double startPhase, int shapeIndex) noexcept
{
    a.firstBit = firstBit;
    a.numBits = bitsPerFrame - firstBit;

    // How far all the start phases may move together with every bit keeping
    // its shape; only for a whole frame whose shapes all advance exactly.
    auto lowest = -1.0, highest = 1.0;
    bool exact = firstBit == 0;
    const auto keepShape = [&] (double phase, int k)
    {
        lowest = juce::jmax (lowest, bitShapes->lowestStart (k) - phase);
        highest = juce::jmin (highest, bitShapes->highestStart (k) - phase);
    };

    int32_t samples = 0;

    for (int i = 0; i < a.numBits; ++i)
    {
        const auto& shape = (*bitShapes)[shapeIndex];
        a.bitStart[(size_t) i] = samples;
        a.bitMiddle[(size_t) i] = samples + shape.middle;
        a.bitStartPhase[(size_t) i] = startPhase;
        a.bitShape[(size_t) i] = shapeIndex;
        exact = exact && shape.exactAdvance;
        keepShape (startPhase, shapeIndex);
        samples += shape.length;
        startPhase = bitShapes->nextStartPhase (shapeIndex, startPhase);
        shapeIndex = bitShapes->nextShape (shapeIndex, startPhase);
    }

    keepShape (startPhase, shapeIndex);
    a.bitStart[(size_t) a.numBits] = samples;
    a.bitMiddle[(size_t) a.numBits] = std::numeric_limits<int32_t>::max();
    a.nextStartPhase = startPhase;
    a.nextShape = shapeIndex;
    a.lowestShift = exact ? lowest : 0.0;
    a.highestShift = exact ? highest : -1.0;

    // The bit starts and the sync word's middles; the frame's own middles
    // come with the first frame that uses the layout.
    const auto words = (size_t) (samples + 63) / 64;
    std::fill (a.turns.begin(), a.turns.begin() + (std::ptrdiff_t) words, uint64_t {});
    const auto turnAt = [&a] (int32_t sample) { a.turns[(size_t) (sample >> 6)] ^= uint64_t { 1 } << (sample & 63); };

    for (int i = 0; i < a.numBits; ++i)
    {
        const auto frameBit = firstBit + i;
        turnAt (a.bitStart[(size_t) i]);

        if (frameBit >= 64 && ((ltcSyncWord >> (frameBit - 64)) & 1u) != 0)
            turnAt (a.bitMiddle[(size_t) i]);
    }

    a.turnsFrame = 0;
}

LtcGenerator::BitLayout& LtcGenerator::layoutFor (int firstBit, double startPhase, int shapeIndex) noexcept
{
    if (firstBit == 0)
    {
        // The one that came after the last one the last time; else, now and
        // then where none has been found lately, any that fits.
        if (knownLayoutInUse >= 0)
        {
            const auto following = knownLayouts[(size_t) knownLayoutInUse].following;

            if (following >= 0 && following < numKnownLayouts && knownLayouts[(size_t) following].fits (startPhase))
            {
                knownLayoutInUse = following;
                return knownLayouts[(size_t) following];
            }
        }

        if (lastSearchFound || ++framesSinceSearch >= 8)
        {
            framesSinceSearch = 0;
            lastSearchFound = false;

            for (int i = 0; i < numKnownLayouts; ++i)
            {
                if (knownLayouts[(size_t) i].fits (startPhase))
                {
                    if (knownLayoutInUse >= 0)
                        knownLayouts[(size_t) knownLayoutInUse].following = i;

                    knownLayoutInUse = i;
                    lastSearchFound = true;
                    return knownLayouts[(size_t) i];
                }
            }
        }
    }

    workOutBitLayout (partLayout, firstBit, startPhase, shapeIndex);

    if (! partLayout.fits (startPhase))
    {
        knownLayoutInUse = -1;
        return partLayout;
    }

    // Kept in place of the oldest.
    const auto slot = nextKnownLayout;
    nextKnownLayout = (slot + 1) % maxKnownLayouts;
    numKnownLayouts = juce::jmin (numKnownLayouts + 1, maxKnownLayouts);

    auto& kept = knownLayouts[(size_t) slot];
    const auto words = (size_t) (partLayout.bitStart[(size_t) partLayout.numBits] + 63) / 64;
    kept.bitStart = partLayout.bitStart;
    kept.bitMiddle = partLayout.bitMiddle;
    kept.bitStartPhase = partLayout.bitStartPhase;
    kept.bitShape = partLayout.bitShape;
    std::copy_n (partLayout.turns.begin(), words, kept.turns.begin());
    kept.turnsFrame = partLayout.turnsFrame;
    kept.lowestShift = partLayout.lowestShift;
    kept.highestShift = partLayout.highestShift;
    kept.firstBit = partLayout.firstBit;
    kept.numBits = partLayout.numBits;
    kept.nextStartPhase = partLayout.nextStartPhase;
    kept.nextShape = partLayout.nextShape;
    kept.following = -1;

    if (knownLayoutInUse >= 0)
        knownLayouts[(size_t) knownLayoutInUse].following = slot;

    knownLayoutInUse = slot;
    return kept;
}

void LtcGenerator::nextFrameAhead() noexcept
{
    // The frame is out: the next begins where its last bit ended.
    auto& a = ahead;
    const auto negative = a.negativeAt (a.total - 1);
    const auto oldStep = bitStep;
    auto startPhase = a.layout->nextStartPhase + a.phaseShift;
    const auto nextShape = a.layout->nextShape;

    // A change of rate here forgets the layouts of the old one.
    if (! advanceFrame())
    {
        workOutFrameAhead (0, startPhase, nextShape, negative);
        return;
    }

    // A new rate: the frame starts at the new step, with its table.
    startPhase = carryIntoStep (startPhase, oldStep, bitStep);

    if (rendersByRuns())
    {
        workOutFrameAhead (0, startPhase, bitShapes->find (startPhase), negative);
        return;
    }

    // A rate whose frames the table cannot hold: the clock stands at the
    // start of the frame, and the rest goes sample by sample.
    clock = {};
    clock.bitPhase = startPhase;
    clock.bitStartPhase = startPhase;
    clock.level = negative ? -1.0f : 1.0f;
    clockInAhead = false;
    a.valid = false;
}

void LtcGenerator::renderRestBySample (float* left, float* right, int numSamples) noexcept
{
    const auto n = renderSampleBySample (left, numSamples, false);

    if (right != nullptr)
        juce::FloatVectorOperations::copy (right, left, n);
}

template <bool stereo, typename Lanes>
forcedinline void LtcGenerator::renderFrameAhead (float* left, float* right, int numSamples) noexcept
{
    jassert (ahead.valid && numSamples > 0);
    auto& a = ahead;
    const auto half = bitsOf (level);
    auto position = a.position;

    const auto signsFrom = [&a] (int sample)
    {
        const auto word = (size_t) (sample >> 5);
        const auto two = a.negative[word] | (uint64_t { a.negative[word + 1] } << 32);
        return (uint32_t) (two >> (sample & 31));
    };

    if (numSamples <= samplesPerMask && position + numSamples < a.total)
    {
        // A short block within the frame, the usual one: a single stretch.
        storeTurned<Lanes, stereo> (left, right, numSamples, half, signsFrom (position));
        position += numSamples;
    }
    else
    {
        for (int done = 0; done < numSamples;)
        {
            const auto length = juce::jmin (samplesPerMask, numSamples - done);
            const auto rest = a.total - position;
            auto signs = signsFrom (position);

            if (length < rest)
            {
                storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, length, half, signs);
                position += length;
                done += length;
                continue;
            }

            // The frame ends within these samples. The next frame's first
            // signs follow its last ones in the same word, so that frames
            // which end anywhere in a word cost no more stores than frames
            // that end with one (every frame a whole number of words at 25
            // fps and 48 kHz; hardly ever at 29.97).
            nextFrameAhead();

            if (! a.valid)
            {
                storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, rest, half, signs);
                done += rest;
                renderRestBySample (left + done, stereo ? right + done : nullptr, numSamples - done);
                return;
            }

            if (rest < samplesPerMask)
                signs = (signs & ((1u << rest) - 1u)) | (signsFrom (0) << rest);

            storeTurned<Lanes, stereo> (left + done, stereo ? right + done : nullptr, length, half, signs);
            position = length - rest;
            done += length;
        }
    }

    a.position = position;
    clockInAhead = true;
}

int LtcGenerator::bitUnderWayAhead() const noexcept
{
    const auto& a = ahead;
    auto bit = a.bit;

    while (a.layout->bitStart[(size_t) bit + 1] <= a.position)
        ++bit;

    return bit;
}

LtcGenerator::BitClock LtcGenerator::clockFromAhead (int bit) const noexcept
{
    const auto& a = ahead;
    const auto last = a.position - 1;
    const auto negative = last < 0 ? a.negativeBefore : a.negativeAt (last);
    const auto& layout = *a.layout;
    const auto n = a.position - layout.bitStart[(size_t) bit];
    const auto shapeIndex = layout.bitShape[(size_t) bit];
    const auto startPhase = layout.bitStartPhase[(size_t) bit] + a.phaseShift;

    BitClock c;
    c.level = negative ? -1.0f : 1.0f;
    c.bitIndex = layout.firstBit + bit;
    c.bitStartPhase = startPhase;
    c.samplesIntoBit = n;
    c.bitPhase = bitShapes->phaseAt (shapeIndex, startPhase, n);
    c.bitStartToggled = n > 0;
    c.midBitToggled = n > (*bitShapes)[shapeIndex].middle && frameBitSet (c.bitIndex);
    return c;
}

struct LtcGenerator::StereoRenderers
{
    template <typename Lanes>
    static forcedinline void render (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        g.renderFrameAhead<true, Lanes> (left, right, numSamples);
    }

    static void narrow (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        render<Lanes4> (g, left, right, numSamples);
    }

#ifdef TOVI_VECTOR_TYPES
    static void oneByOne (LtcGenerator& g, float* left, float* right, int numSamples) noexcept
    {
        render<uint32_t> (g, left, right, numSamples);
    }
#endif

#ifdef TOVI_WIDE_VECTORS
    __attribute__ ((target ("avx2"))) static void avx2 (LtcGenerator& g, float* left, float* right,
                                                        int numSamples) noexcept
    {
        render<Lanes8> (g, left, right, numSamples);
    }
#endif
};

bool LtcGenerator::useVectorBytes (int bytes) noexcept
{
#ifdef TOVI_WIDE_VECTORS
    __builtin_cpu_init();

    if (bytes == 32 && __builtin_cpu_supports ("avx2"))
    {
        renderStereo = StereoRenderers::avx2;
        storeBytes = 32;
        return true;
    }
#endif

    if (bytes == (int) sizeof (Lanes4))
    {
        renderStereo = StereoRenderers::narrow;
        storeBytes = (int) sizeof (Lanes4);
        return true;
    }

#ifdef TOVI_VECTOR_TYPES
    // What a compiler without vector types writes with, kept here so that the
    // same stores run in the suite.
    if (bytes == (int) sizeof (uint32_t))
    {
        renderStereo = StereoRenderers::oneByOne;
        storeBytes = (int) sizeof (uint32_t);
        return true;
    }
#endif

    return false;
}

bool LtcGenerator::advanceFrame() noexcept
{
    // Most frames only count the units of the frames on: one more in the
    // units digit (never 9), and the polarity correction turns where an odd
    // number of its bits changed.
    if (unitsOnlyFrames > 0 && ! formatChangePending)
    {
        --unitsOnlyFrames;
        ++current.frames;
        ++frameNumber;
        const auto changedUnits = (frameWord ^ (frameWord + 1)) & 0xfu;
        frameWord = (frameWord + 1) ^ (((0x6996u >> changedUnits) & 1u) != 0 ? polarityCorrectionBit : 0u);
        return false;
    }

    const auto& format = frameFormat.timecode;
    current = nextTimecode (current, format);
    const auto atMidnight = current == Timecode{};

    if (atMidnight)
    {
        ++midnightsPassed;

        if (frameFormat.userBitsHoldDate)
            frameFormat.userBits = userBitsOfNextDay (frameFormat.userBits);
    }

    const auto stepChanged = formatChangePending && takeUpNextFormat (atMidnight);
    layOutCurrentFrame();
    return stepChanged;
}

void LtcGenerator::layOutCurrentFrame() noexcept
{
    const auto& format = frameFormat.timecode;
    frameWord = buildLtcFrameWord (current, frameFormat);
    frameNumber = frameNumberFromTimecode (current, format);
    polarityCorrectionBit = uint64_t { 1 } << ltcFlagBits (format.rate).polarityCorrection;
    // Up to the units digit 9 or the last frame of the second; drop-frame
    // leaves out labels only at the start of a second, and midnight comes
    // after a last frame.
    unitsOnlyFrames = isValidTimecode (current, format)
                          ? juce::jmin (9 - current.frames % 10, framesPerSecondCount (format.rate) - 1 - current.frames)
                          : 0;
}
