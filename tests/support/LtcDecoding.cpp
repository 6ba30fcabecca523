#include "LtcDecoding.h"

#include <ltc.h>

#include <cmath>
#include <cstring>
#include <sstream>

struct LtcDecoding::Impl
{
    LTCDecoder* decoder = nullptr;
    int64_t written = 0;
    std::vector<DecodedFrame> frames;
    std::vector<float> scratch;

    void drain()
    {
        LTCFrameExt ext;

        while (ltc_decoder_read (decoder, &ext) != 0)
        {
            SMPTETimecode stime;
            ltc_frame_to_time (&stime, &ext.ltc, 0);

            const auto& f = ext.ltc;
            int zeros = 0;
            const auto* bytes = reinterpret_cast<const unsigned char*> (&f);
            for (size_t i = 0; i < LTC_FRAME_BIT_COUNT / 8; ++i)
                for (int b = 0; b < 8; ++b)
                    zeros += ((bytes[i] >> b) & 1) == 0 ? 1 : 0;

            DecodedFrame d;
            d.time = { stime.hours, stime.mins, stime.secs, stime.frame };
            d.startSample = ext.off_start;
            d.endSample = ext.off_end;
            d.parityOk = (zeros % 2) == 0;
            // At 25 fps bit 59 (libltc's binary_group_flag_bit2) is the polarity
            // correction; bits 10, 11, 27, 43 and 58 are flags we always send as 0.
            d.flagsZero = f.dfbit == 0 && f.col_frame == 0 && f.biphase_mark_phase_correction == 0
                          && f.binary_group_flag_bit0 == 0 && f.binary_group_flag_bit1 == 0;
            d.userBitsZero = ltc_frame_get_user_bits (&ext.ltc) == 0;
            std::memcpy (d.bits.data(), &ext.ltc, d.bits.size());
            frames.push_back (d);
        }
    }
};

LtcDecoding::LtcDecoding (double sampleRate, double framesPerSecond) : impl (std::make_unique<Impl>())
{
    impl->decoder = ltc_decoder_create (static_cast<int> (std::lround (sampleRate / framesPerSecond)), 256);
}

LtcDecoding::~LtcDecoding()
{
    ltc_decoder_free (impl->decoder);
}

void LtcDecoding::write (const float* samples, size_t numSamples)
{
    // libltc takes a non-const buffer and decodes in chunks of its own.
    constexpr size_t chunk = 1024;

    for (size_t done = 0; done < numSamples; done += chunk)
    {
        const auto n = std::min (chunk, numSamples - done);
        impl->scratch.assign (samples + done, samples + done + n);
        ltc_decoder_write_float (impl->decoder, impl->scratch.data(), n, impl->written);
        impl->written += (int64_t) n;
        impl->drain();
    }
}

std::vector<DecodedFrame> LtcDecoding::takeFrames()
{
    return std::exchange (impl->frames, {});
}

std::vector<DecodedFrame> decodeLtc (const std::vector<float>& samples, double sampleRate, double framesPerSecond)
{
    LtcDecoding decoding (sampleRate, framesPerSecond);
    decoding.write (samples.data(), samples.size());
    return decoding.takeFrames();
}

std::string checkContinuousFrames (const std::vector<DecodedFrame>& frames, const Timecode& first,
                                   double sampleRate, int64_t firstSample, double tolerance,
                                   size_t firstIndex)
{
    const auto firstNumber = frameNumberFromTimecode (first);

    for (size_t k = 0; k < frames.size(); ++k)
    {
        const auto expected = timecodeFromFrameNumber (int64_t { firstNumber } + (int64_t) (firstIndex + k));
        const auto& f = frames[k];
        std::ostringstream fault;

        if (f.time != expected)
            fault << "frame " << (firstIndex + k) << " decodes as " << formatTimecode (f.time)
                  << ", expected " << formatTimecode (expected);
        else if (! f.parityOk || ! f.flagsZero || ! f.userBitsZero)
            fault << "frame " << (firstIndex + k) << " (" << formatTimecode (f.time)
                  << ") has a wrong parity, flag or user bit";
        else
        {
            const auto ideal = (double) firstSample + (double) (firstIndex + k) * sampleRate / 25.0;

            if (std::abs ((double) f.startSample - ideal) > tolerance)
                fault << "frame " << (firstIndex + k) << " (" << formatTimecode (f.time) << ") starts at sample "
                      << f.startSample << ", ideal " << ideal;
        }

        if (! fault.str().empty())
            return fault.str();
    }

    return {};
}
