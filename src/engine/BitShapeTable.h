#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** How the renderer's bit clock crosses the samples of one bit, worked out
    once for a bit step, so that a bit can be rendered as runs of equal
    samples instead of one double addition per sample, with the very same
    result.

    The bit clock adds the step to the phase at every sample and ends the bit
    at the first phase of 1.0 or more, carrying the rest over. So every bit
    after the first starts at a phase p0 in [0, step] that is a multiple of
    2^-52 (the spacing of doubles in [1, 2), where the carry is taken), and
    the first bit starts at 0. Every later phase of the bit lies in some
    binade [2^-k, 2^(1-k)), k >= 1, where doubles are spaced 2^(-k-52): moving
    p0 by a multiple of 2^-52, an even number of those spacings, moves every
    rounded sum by exactly as much, ties to even included, as long as each sum
    stays in its binade. The phases of a bit are therefore p0 plus offsets
    that are the same for every p0 whose phases cross the binade edges (0.5,
    the middle of the bit, and 1.0, its end, among them) at the same samples.
    Every phase grows with p0, so those p0 form an interval; [0, step] splits
    into a handful of them, and each gets a Shape: the bit's length, its
    middle sample and the offsets of its phases.

    The table is found by running the bit clock itself, so it can only hold
    what the sample-by-sample clock does.
*/
class BitShapeTable
{
public:
    struct Shape
    {
        int32_t length = 0;         // samples in the bit
        int32_t middle = 0;         // first sample whose phase, before its step, is 0.5 or more
        int32_t firstOffset = 0;    // where the offsets of its phases begin
        int32_t nextLow = 0;        // the lowest shape the next bit can have
        bool nextWithinTwo = false; // ... and whether it is that one or the one above
        bool exactAdvance = false;  // the next start phase is this one plus `advance`
        double advance = 0.0;
    };

    static constexpr int maxShapes = 32;
    static constexpr int maxOffsets = 4096; // bits of up to a few hundred samples

    /** Works the table out for a bit step; false, and an empty table, when the
        step is not in (0, 0.5) or its bits are too long or too varied to
        tabulate. Allocates nothing.
    */
    bool build (double bitStep) noexcept;

    /** True when the table holds the shapes of exactly this step. */
    bool isBuiltFor (double bitStep) const noexcept { return numShapes > 0 && step == bitStep; }

    /** True when a bit can start at this phase: a multiple of 2^-52 in [0, step]. */
    bool coversStartPhase (double startPhase) const noexcept
    {
        const auto units = startPhase * 0x1p52;
        return startPhase >= 0.0 && startPhase <= lastStart && units == (double) (int64_t) units;
    }

    /** The shape of a bit that starts at a phase that coversStartPhase() accepts. */
    int find (double startPhase) const noexcept
    {
        int k = 0;

        for (int i = 1; i < numShapes; ++i)
            k += startPhase >= starts[(size_t) i] ? 1 : 0;

        return k;
    }

    const Shape& operator[] (int k) const noexcept { return shapes[(size_t) k]; }

    /** The lowest and the highest start phase of shape k: find() gives k for
        exactly the multiples of 2^-52 from one to the other.
    */
    double lowestStart (int k) const noexcept { return starts[(size_t) k]; }
    double highestStart (int k) const noexcept
    {
        return k + 1 < numShapes ? starts[(size_t) k + 1] - 0x1p-52 : lastStart;
    }

    /** The fewest samples between two transitions (at least 1): half a 1 bit at the least. */
    int shortestRun() const noexcept { return shortest; }

    /** The most samples a bit takes. */
    int longestBit() const noexcept { return longest; }

    /** The phase before sample n (0 ... length - 1) of a bit of shape k that
        started at startPhase; exact, as the offset is.
    */
    double phaseAt (int k, double startPhase, int n) const noexcept
    {
        return startPhase + offsets[(size_t) (shapes[(size_t) k].firstOffset + n)];
    }

    /** The start phase of the bit after a bit of shape k, as the bit clock computes it. */
    double nextStartPhase (int k, double startPhase) const noexcept
    {
        const auto& shape = shapes[(size_t) k];

        if (shape.exactAdvance)
            return startPhase + shape.advance;

        return (phaseAt (k, startPhase, shape.length - 1) + step) - 1.0;
    }

    /** The shape of the bit after a bit of shape k, which starts at nextStart. */
    int nextShape (int k, double nextStart) const noexcept
    {
        const auto& shape = shapes[(size_t) k];

        if (! shape.nextWithinTwo)
            return find (nextStart);

        // A branch, not arithmetic: the shapes follow each other in a short
        // cycle, or the same one for minutes at the common rates, which a
        // CPU predicts; so the next bit need not wait for two loads and
        // this comparison. (Compilers turn the plain form into arithmetic;
        // the empty statement keeps the branch.)
        if (nextStart >= starts[(size_t) shape.nextLow + 1])
        {
#if defined(__GNUC__)
            __asm__ volatile ("");
#endif
            return shape.nextLow + 1;
        }

        return shape.nextLow;
    }

private:
    struct Crossings;
    bool trace (int64_t startUnits, Crossings& crossings, bool keepOffsets) noexcept;
    void linkShapes() noexcept;

    double step = 0.0;
    double lastStart = 0.0;
    int numShapes = 0;
    int numOffsets = 0;
    int shortest = 0;
    int longest = 0;
    std::array<double, maxShapes + 1> starts {}; // the lowest start phase of each shape; then infinity
    std::array<Shape, maxShapes> shapes {};
    std::array<double, maxOffsets> offsets {};
};
