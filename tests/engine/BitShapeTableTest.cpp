// The table against the bit clock itself: for many steps, and start phases
// anywhere in [0, step], the clock run sample by sample here must give the
// length, the middle, every phase, the next start phase and the next shape
// that the table gives.

#include "engine/BitShapeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    /** One bit of the clock, as the renderer defines it: add the step at every
        sample, the bit ends at the first phase of 1.0 or more, the rest carries.
    */
    struct ClockBit
    {
        std::vector<double> phases; // before each sample's step
        int middle = -1;            // first sample whose phase is 0.5 or more
        double nextStart = 0.0;
    };

    ClockBit runBit (double startPhase, double step)
    {
        ClockBit bit;

        for (double phase = startPhase;;)
        {
            if (bit.middle < 0 && phase >= 0.5)
                bit.middle = (int) bit.phases.size();

            bit.phases.push_back (phase);
            phase += step;

            if (phase >= 1.0)
            {
                bit.nextStart = phase - 1.0;
                break;
            }
        }

        if (bit.middle < 0)
            bit.middle = (int) bit.phases.size();

        return bit;
    }

    /** Checks one start phase; returns an empty string or what differs. */
    std::string checkStart (const BitShapeTable& table, double step, double startPhase)
    {
        if (! table.coversStartPhase (startPhase))
            return "start phase not covered";

        const auto k = table.find (startPhase);
        const auto& shape = table[k];
        const auto bit = runBit (startPhase, step);

        if (shape.length != (int) bit.phases.size())
            return "length " + std::to_string (shape.length) + " instead of " + std::to_string (bit.phases.size());

        if (shape.middle != bit.middle)
            return "middle " + std::to_string (shape.middle) + " instead of " + std::to_string (bit.middle);

        for (int n = 0; n < shape.length; ++n)
            if (table.phaseAt (k, startPhase, n) != bit.phases[(size_t) n])
                return "phase before sample " + std::to_string (n);

        if (table.nextStartPhase (k, startPhase) != bit.nextStart)
            return "next start phase";

        if (! table.coversStartPhase (bit.nextStart))
            return "next start phase not covered";

        if (table.nextShape (k, bit.nextStart) != table.find (bit.nextStart))
            return "next shape";

        return {};
    }

    void checkStep (double step, std::mt19937_64& random)
    {
        static BitShapeTable table; // large: keep it off the stack
        ASSERT_TRUE (table.build (step)) << "step " << step;
        ASSERT_TRUE (table.isBuiltFor (step));

        const auto lastUnits = (int64_t) std::floor (step * 0x1p52);
        std::vector<int64_t> units { 0, 1, 2, lastUnits / 2, lastUnits - 1, lastUnits };

        for (int i = 0; i < 300; ++i)
            units.push_back ((int64_t) (random() % (uint64_t) (lastUnits + 1)));

        // The starts that the clock actually reaches, from 0 on.
        double phase = 0.0;

        for (int i = 0; i < 300; ++i)
        {
            units.push_back ((int64_t) (phase * 0x1p52));
            phase = runBit (phase, step).nextStart;
        }

        for (auto u : units)
        {
            const auto start = (double) u * 0x1p-52;
            const auto failure = checkStart (table, step, start);
            ASSERT_TRUE (failure.empty())
                << failure << ", step " << step << " (" << 2000.0 / step << " samples a second), start phase " << start;
        }
    }

    TEST (BitShapeTable, AgreesWithTheClockAtCommonRates)
    {
        std::mt19937_64 random (1);

        for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                            192000.0, 384000.0, 44055.5, 47999.0, 8000.5})
            checkStep (2000.0 / rate, random);
    }

    TEST (BitShapeTable, AgreesWithTheClockAtRandomRatesAndBitRates)
    {
        // Any rate from 8 kHz to 768 kHz, at the bit rates of 24, 25, 29.97 and 30 frames a second.
        std::mt19937_64 random (2);
        std::uniform_real_distribution<double> logRate (std::log (8000.0), std::log (768000.0));
        const double bitRates[] = { 1920.0, 2000.0, 2400.0 * 1000.0 / 1001.0, 2400.0 };

        for (int i = 0; i < 200; ++i)
        {
            const auto rate = std::exp (logRate (random));
            checkStep (bitRates[i % 4] / rate, random);
        }
    }

    TEST (BitShapeTable, RefusesStepsItCannotTabulate)
    {
        static BitShapeTable table;

        for (double step : { 0.0, -0.25, 1.0, 1.5, std::nan (""), HUGE_VAL, 2000.0 / 4.0e6, 1.0e-12 })
        {
            EXPECT_FALSE (table.build (step)) << step;
            EXPECT_FALSE (table.isBuiltFor (step)) << step;
            EXPECT_FALSE (table.coversStartPhase (0.0));
        }

        EXPECT_TRUE (table.build (2000.0 / 48000.0));
        EXPECT_FALSE (table.isBuiltFor (2000.0 / 44100.0));
    }
} // namespace
