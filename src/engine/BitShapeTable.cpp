#include "BitShapeTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double startPhaseUnit = 0x1p-52; // bits after the first start at multiples of this
    constexpr int maxCrossings = 64;           // binades from the step's up to [1, 2)
} // namespace

/** Where a bit's phases enter a new binade: what two start phases must share
    to share a shape.
*/
struct BitShapeTable::Crossings
{
    int32_t length = 0;
    int count = 0;
    std::array<int32_t, maxCrossings> sample {};
    std::array<int32_t, maxCrossings> binade {};

    bool operator== (const Crossings& other) const noexcept
    {
        if (length != other.length || count != other.count)
            return false;

        for (size_t i = 0; i < (size_t) count; ++i)
            if (sample[i] != other.sample[i] || binade[i] != other.binade[i])
                return false;

        return true;
    }
};

bool BitShapeTable::trace (int64_t startUnits, Crossings& c, bool keepOffsets) noexcept
{
    // The bit clock, one sample at a time, exactly as the renderer runs it.
    const double start = (double) startUnits * startPhaseUnit;
    double phase = start;
    c = Crossings {};

    for (int32_t n = 0;; ++n)
    {
        if (numOffsets + n >= maxOffsets)
            return false;

        if (keepOffsets)
            offsets[(size_t) (numOffsets + n)] = phase - start; // exact: see the class comment

        phase += step;
        const auto binade = std::ilogb (phase);

        if (c.count == 0 || binade != c.binade[(size_t) c.count - 1])
        {
            if (c.count == maxCrossings)
                return false;

            c.sample[(size_t) c.count] = n;
            c.binade[(size_t) c.count] = binade;
            ++c.count;
        }

        if (phase >= 1.0)
        {
            c.length = n + 1;
            return true;
        }
    }
}

bool BitShapeTable::build (double bitStep) noexcept
{
    numShapes = 0;
    numOffsets = 0;
    shortest = 0;
    longest = 0;
    step = bitStep;
    lastStart = -1.0; // covers nothing until the table is complete
    starts.fill (HUGE_VAL);

    // A bit of two samples at the least keeps the middle transition apart
    // from the ones at the bit's start and end.
    if (! (bitStep > 0.0 && bitStep < 0.5))
        return false;

    const auto lastUnits = (int64_t) std::floor (bitStep / startPhaseUnit);

    Crossings first, probe;

    for (int64_t lo = 0; numShapes < maxShapes && trace (lo, first, true);)
    {
        // The start phases that cross like lo form an interval, as every
        // phase grows with the start phase: find its end by bisection.
        int64_t good = lo, bad = lastUnits + 1;

        while (bad - good > 1)
        {
            const auto mid = good + (bad - good) / 2;

            if (trace (mid, probe, false) && probe == first)
                good = mid;
            else
                bad = mid;
        }

        auto& shape = shapes[(size_t) numShapes];
        shape.length = first.length;
        shape.firstOffset = numOffsets;
        shape.middle = first.length;
        const double startPhase = (double) lo * startPhaseUnit;

        for (int32_t n = 0; n < first.length; ++n)
        {
            if (startPhase + offsets[(size_t) (numOffsets + n)] >= 0.5)
            {
                shape.middle = n;
                break;
            }
        }

        starts[(size_t) numShapes++] = startPhase;
        numOffsets += first.length;
        lo = good + 1;

        if (lo > lastUnits)
        {
            lastStart = (double) lastUnits * startPhaseUnit;
            linkShapes();
            return true;
        }
    }

    numShapes = 0;
    numOffsets = 0;
    starts.fill (HUGE_VAL);
    return false;
}

void BitShapeTable::linkShapes() noexcept
{
    shortest = maxOffsets;

    for (int k = 0; k < numShapes; ++k)
    {
        auto& shape = shapes[(size_t) k];
        shortest = std::min ({ shortest, shape.middle, shape.length - shape.middle });
        longest = std::max (longest, shape.length);

        // The bit ends at the rounded sum of its last phase and the step, in
        // [1, 2) where doubles lie 2^-52 apart. Moving the start phase by a
        // multiple of 2^-52 moves that sum by as much, unless the exact sum
        // lies halfway between two doubles: then ties to even may round the
        // other way. TwoSum finds what the rounding dropped.
        const auto start = starts[(size_t) k];
        const auto last = phaseAt (k, start, shape.length - 1);
        const auto sum = last + step;
        const auto lastPart = sum - step;
        const auto dropped = (last - lastPart) + (step - (sum - lastPart));
        const auto tie = std::abs (dropped) == 0x1p-53;

        shape.exactAdvance = ! tie;
        shape.advance = (sum - 1.0) - start;

        // Where the next bit may start: within one rounding of the advance
        // from anywhere in this shape's interval.
        const auto lowest = start + shape.advance - (tie ? startPhaseUnit : 0.0);
        const auto highest = starts[(size_t) k + 1] - startPhaseUnit + shape.advance + (tie ? startPhaseUnit : 0.0);
        const auto low = find (std::max (0.0, lowest));
        const auto high = find (std::min (lastStart, highest));
        shape.nextLow = low;
        shape.nextWithinTwo = high - low <= 1;
    }
}
