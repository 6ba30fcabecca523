// What tovi-ltc check spends on a file that is already in memory: the whole
// check of ten minutes of 48 kHz LTC (reading the WAV, taking the channel
// out, finding the frames, following the timecode) on its two threads, next
// to libltc's own decoder over the same samples. The counter s_per_24h is
// what a day of 48 kHz audio would take at that pace; the disk comes on top.

#include "cli/LtcFileCheck.h"
#include "cli/LtcWavRendering.h"
#include "cli/WavReader.h"

#include <benchmark/benchmark.h>
#include <ltc.h>

#include <cstring>
#include <vector>

namespace
{
    constexpr int sampleRate = 48000;
    constexpr int64_t framesInFile = 10 * 60 * 25;
    constexpr double samplesPerDay = 86400.0 * sampleRate;

    const std::vector<uint8_t>& tenMinuteWav (SampleFormat format)
    {
        static std::vector<uint8_t> files[3];
        auto& file = files[(int)format];

        if (file.empty())
        {
            RenderSettings settings;
            settings.start = {10, 0, 0, 0};
            settings.durationFrames = framesInFile;
            settings.sampleRate = sampleRate;
            settings.format = format;
            renderLtcWav (settings,
                          [&file] (const uint8_t* data, size_t numBytes)
                          {
                              file.insert (file.end(), data, data + numBytes);
                              return juce::Result::ok();
                          });
        }

        return file;
    }

    void reportPace (benchmark::State& state, double samplesPerIteration)
    {
        state.SetItemsProcessed ((int64_t)(samplesPerIteration * (double)state.iterations()));
        state.counters["s_per_24h"] =
            benchmark::Counter ((double)state.iterations() * samplesPerIteration / samplesPerDay,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void checkTenMinutes (benchmark::State& state)
    {
        const auto& file = tenMinuteWav (static_cast<SampleFormat> (state.range (0)));
        int64_t frames = 0;

        for (auto _ : state)
        {
            size_t offset = 0;
            WavReader reader (
                [&] (void* dest, size_t numBytes, juce::String&) -> int64_t
                {
                    const auto n = std::min (numBytes, file.size() - offset);
                    std::memcpy (dest, file.data() + offset, n);
                    offset += n;
                    return (int64_t)n;
                });

            FileCheckResult result;

            if (reader.readHeader().failed() || checkLtcWav (reader, 1, result).failed())
                state.SkipWithError ("the file did not check");

            frames = result.continuity.frameCount;
        }

        if (frames != framesInFile)
            state.SkipWithError ("frames went missing");

        reportPace (state, (double)framesInFile * sampleRate / 25.0);
    }
    BENCHMARK (checkTenMinutes)
        ->Arg ((int)SampleFormat::int24)
        ->Arg ((int)SampleFormat::int16)
        ->Arg ((int)SampleFormat::float32)
        ->Unit (benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();

    // libltc decoding the same ten minutes sample by sample, as floats.
    void libltcDecoderTenMinutes (benchmark::State& state)
    {
        const auto& file = tenMinuteWav (SampleFormat::float32);
        const auto numSamples = (size_t)(framesInFile * sampleRate / 25);
        std::vector<float> samples (numSamples);
        std::memcpy (samples.data(), file.data() + file.size() - numSamples * 4, numSamples * 4);
        int64_t frames = 0;

        for (auto _ : state)
        {
            auto* decoder = ltc_decoder_create (sampleRate / 25, 32);
            LTCFrameExt frame;
            frames = 0;

            for (size_t done = 0; done < numSamples; done += 1024)
            {
                const auto n = std::min<size_t> (1024, numSamples - done);
                ltc_decoder_write_float (decoder, samples.data() + done, n, (ltc_off_t)done);

                while (ltc_decoder_read (decoder, &frame) != 0)
                    ++frames;
            }

            ltc_decoder_free (decoder);
        }

        if (frames < framesInFile - 1)
            state.SkipWithError ("libltc lost frames");

        reportPace (state, (double)numSamples);
    }
    BENCHMARK (libltcDecoderTenMinutes)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
