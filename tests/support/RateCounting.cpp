#include "RateCounting.h"

#include <cmath>
#include <sstream>

Timecode nextLabelAtRate (Timecode t, const TestRate& rate)
{
    if (++t.frames == rate.labels)
    {
        t.frames = 0;

        if (++t.seconds == 60)
        {
            t.seconds = 0;

            if (++t.minutes == 60)
            {
                t.minutes = 0;
                t.hours = (t.hours + 1) % 24;
            }

            if (rate.dropFrame && t.minutes % 10 != 0)
                t.frames = 2;
        }
    }

    return t;
}

bool decodedBit (const DecodedFrame& f, int bit)
{
    return ((f.bits[(size_t) (bit / 8)] >> (bit % 8)) & 1) != 0;
}

std::array<int, 8> userBitGroups (const DecodedFrame& f)
{
    std::array<int, 8> groups {};
    const int starts[] = { 4, 12, 20, 28, 36, 44, 52, 60 };

    for (size_t g = 0; g < 8; ++g)
        for (int b = 0; b < 4; ++b)
            groups[g] |= (decodedBit (f, starts[g] + b) ? 1 : 0) << b;

    return groups;
}

void SignTurns::add (const float* samples, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const bool negative = samples[i] < 0.0f;
        at.push_back (! at.empty() && negative != lastNegative);
        lastNegative = negative;
    }
}

int64_t SignTurns::snap (int64_t estimate) const
{
    for (int64_t d = 0; d <= 5; ++d)
        for (const auto sample : { estimate - d, estimate + d })
            if (sample >= 0 && sample < (int64_t) at.size() && at[(size_t) sample])
                return sample;

    return -1;
}

std::string checkFramesAtRate (const std::vector<DecodedFrame>& frames, Timecode expected, const TestRate& rate,
                               double sampleRate, int64_t firstSample, const SignTurns* turns)
{
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const auto& f = frames[k];
        const auto ideal = (double) firstSample + (double) k * rate.samplesPerFrame (sampleRate);
        std::ostringstream where;
        where << "frame " << k << " (" << formatTimecode (f.time) << "): ";

        if (f.time != expected)
            return where.str() + "expected " + formatTimecode (expected).toStdString();

        const auto start = turns != nullptr ? turns->snap (f.startSample) : f.startSample;
        const auto tolerance = turns != nullptr ? 1.0 + 1.0e-6 : 4.0;

        if (k > 0 && std::abs ((double) start - ideal) > tolerance)
            return where.str() + "starts at " + std::to_string (start) + ", ideal " + std::to_string (ideal);

        if (decodedBit (f, 10) != rate.dropFrame)
            return where.str() + "the drop-frame flag is wrong";

        if (! f.parityOk)
            return where.str() + "odd parity";

        expected = nextLabelAtRate (expected, rate);
    }

    return {};
}
