#pragma once

// The timeline's LTC stream worked out from its definition, one sample at a
// time, with a frame layout and label counting of its own (nothing of the
// product's engine): bit j of the stream begins at the first sample n with
// n x 80 x fps >= j x sampleRate, a 1 bit's middle at the first n with
// n x 80 x fps >= (j + 1/2) x sampleRate, every frame beginning at +level,
// frame k carrying the origin's label moved on by k frames.

#include "engine/Timecode.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace TimelineReference
{
    __extension__ typedef __int128 Wide;

    inline Wide floorDiv (Wide a, Wide b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }

    /** A frame rate written out by hand. */
    struct Rate
    {
        const char* name;
        int choice; // the FRAME_RATE choice
        int64_t num, den; // frames a second, as a fraction
        int perSecond;    // frame numbers in a second
        bool dropFrame;
    };

    // FRAME_RATE's choices, written out here: 23.976, 24, 25, 29.97 DF, 29.97, 30.

    inline const Rate rates[] = {
        { "23976", 0, 24000, 1001, 24, false },
        { "24", 1, 24, 1, 24, false },
        { "25", 2, 25, 1, 25, false },
        { "2997DF", 3, 30000, 1001, 30, true },
        { "2997", 4, 30000, 1001, 30, false },
        { "30", 5, 30, 1, 30, false },
    };

    inline const Rate& rateNamed (const std::string& name)
    {
        for (const auto& r : rates)
            if (name == r.name)
                return r;
        return rates[2];
    }

    // Drop-frame: each ten minutes hold 17,982 numbers, the first minute
    // 1,800 and the nine others 1,798 (frames 00 and 01 left out).
    inline int64_t numberOfLabel (const Timecode& t, const Rate& r)
    {
        const int64_t minutes = t.hours * 60 + t.minutes;

        if (! r.dropFrame)
            return (minutes * 60 + t.seconds) * r.perSecond + t.frames;

        const auto inTen = minutes % 10;
        return minutes / 10 * 17982 + (inTen == 0 ? 0 : 1800 + (inTen - 1) * 1798 - 2) + t.seconds * 30 + t.frames;
    }

    inline Timecode labelOfNumber (int64_t n, const Rate& r)
    {
        const int64_t day = r.dropFrame ? 2589408 : 86400LL * r.perSecond;
        n = ((n % day) + day) % day;
        int64_t minutes = 0, inMinute = 0;

        if (! r.dropFrame)
        {
            minutes = n / (60 * r.perSecond);
            inMinute = n % (60 * r.perSecond);
        }
        else
        {
            auto rest = n % 17982;
            minutes = n / 17982 * 10;

            if (rest >= 1800)
            {
                rest -= 1800;
                minutes += 1 + rest / 1798;
                rest = rest % 1798 + 2;
            }

            inMinute = rest;
        }

        return { (int) (minutes / 60), (int) (minutes % 60), (int) (inMinute / r.perSecond),
                 (int) (inMinute % r.perSecond) };
    }

    /** An LTC frame laid out from the SMPTE 12M table: BCD fields least
        significant bit first, the sync word, and the polarity bit (59 at
        25 fps, 27 at the others) making the number of zeros even.
    */
    inline std::array<int, 80> layOut (const Timecode& t, const Rate& r, uint32_t userBits = 0, bool date = false)
    {
        std::array<int, 80> bits {};
        const auto put = [&bits] (int value, int first, int width)
        {
            for (int i = 0; i < width; ++i)
                bits[(size_t) (first + i)] = (value >> i) & 1;
        };

        put (t.frames % 10, 0, 4);
        put (t.frames / 10, 8, 2);
        put (t.seconds % 10, 16, 4);
        put (t.seconds / 10, 24, 3);
        put (t.minutes % 10, 32, 4);
        put (t.minutes / 10, 40, 3);
        put (t.hours % 10, 48, 4);
        put (t.hours / 10, 56, 2);
        bits[10] = r.dropFrame ? 1 : 0;

        for (int group = 0; group < 8; ++group)
            put ((int) ((userBits >> (4 * group)) & 0xf), 4 + 8 * group, 4);

        // A date and time zone in the user bits: binary group flag 2, bit 43 at 25 fps, 59 at the others.
        if (date)
            bits[r.perSecond == 25 ? 43u : 59u] = 1;

        const int sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };

        for (int i = 0; i < 16; ++i)
            bits[(size_t) (64 + i)] = sync[i];

        int zeros = 0;
        for (auto b : bits)
            zeros += b == 0 ? 1 : 0;

        if (zeros % 2 != 0)
            bits[r.perSecond == 25 ? 59u : 27u] = 1;

        return bits;
    }

    /** The stream, one sample at a time. */
    struct ReferenceStream
    {
        int64_t sampleRate;
        Rate rate;
        int64_t originNumber;
        float level = 0.5f;

        uint32_t (*userBitsOf) (int64_t k) = nullptr; // a date's bits for frame k, or none
        int64_t cachedFrame = INT64_MIN;
        std::array<int, 80> cachedBits {};

        int64_t frameOf (int64_t n) const { return (int64_t) floorDiv ((Wide) n * rate.num, (Wide) sampleRate * rate.den); }
        Timecode labelOf (int64_t k) const { return labelOfNumber (originNumber + k, rate); }

        /** The sample at n, its bits those of frame `carried` (the frame's own, normally). */
        float at (int64_t n, int64_t carried)
        {
            const Wide bitsPerSecond = (Wide) 80 * rate.num;
            const Wide scaledRate = (Wide) sampleRate * rate.den;
            const auto j = (int64_t) floorDiv ((Wide) n * bitsPerSecond, scaledRate);
            const auto k = (int64_t) floorDiv (j, 80);
            const auto b = (int) (j - 80 * k);

            if (carried != cachedFrame)
            {
                cachedFrame = carried;
                cachedBits = layOut (labelOf (carried), rate, userBitsOf != nullptr ? userBitsOf (carried) : 0u,
                                     userBitsOf != nullptr);
            }

            int transitions = b;
            for (int i = 0; i < b; ++i)
                transitions += cachedBits[(size_t) i];

            if (cachedBits[(size_t) b] != 0 && (Wide) 2 * n * bitsPerSecond >= (Wide) (2 * j + 1) * scaledRate)
                ++transitions;

            return transitions % 2 == 0 ? level : -level;
        }

        float at (int64_t n) { return at (n, frameOf (n)); }
    };

} // namespace TimelineReference
