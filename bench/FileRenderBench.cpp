// What tovi-ltc spends per sample besides the disk: the whole render into a
// writer that only counts the bytes, and the sample encoding on its own.

#include "cli/LtcWavRendering.h"
#include "cli/SampleEncoding.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    // Times the file renderer and its sample encoder in memory and reports both as seconds per
    // sample in the per_sample counter. RatioReporter collects the counter by that name, but only
    // renderLtcWavMinute reaches its table of ratios, which picks its rows by the start of their
    // names.
    constexpr int sampleRate = 48000;

    // One minute of mono 48 kHz LTC as a 24-bit WAV, minus the writing.
    void renderLtcWavMinute (benchmark::State& state)
    {
        RenderSettings settings;
        settings.start = { 10, 0, 0, 0 };
        // 1,500 frames make the 60 seconds counted below only at 25 fps. The frame rate is not set
        // here, so that count rests on the default in RenderSettings.
        settings.durationFrames = 60 * 25;
        settings.sampleRate = sampleRate;
        settings.format = SampleFormat::int24;
        // Adds up over all iterations, since SetBytesProcessed takes the total.
        uint64_t bytes = 0;

        for (auto _ : state)
        {
            const auto result = renderLtcWav (settings,
                                              [&bytes] (const uint8_t* data, size_t numBytes)
                                              {
                                                  benchmark::DoNotOptimize (data);
                                                  bytes += numBytes;
                                                  return juce::Result::ok();
                                              });
            benchmark::DoNotOptimize (result);
        }

        state.SetBytesProcessed ((int64_t) bytes);
        // kIsRate divides the samples by the time and kInvert turns that over: 100 iterations in
        // one second are 288,000,000 samples, or 3.47 ns each.
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * 60.0 * sampleRate,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    BENCHMARK (renderLtcWavMinute)->Unit (benchmark::kMillisecond);

    void encodeSampleBlock (benchmark::State& state)
    {
        const auto format = static_cast<SampleFormat> (state.range (0));
        const auto numChannels = (int) state.range (1);
        constexpr size_t numFrames = 1 << 16;
        std::vector<float> in (numFrames);

        for (size_t i = 0; i < numFrames; ++i)
            in[i] = ((i / 24) % 2) == 0 ? 0.5f : -0.5f;

        // Four bytes is the widest sample of the three formats, float32, so one size serves them
        // all; int16 fills half of it.
        std::vector<uint8_t> out (numFrames * (size_t) numChannels * 4);

        for (auto _ : state)
        {
            ::encodeSamples (in.data(), numFrames, numChannels, format, out.data());
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        // Counts frames, not channel values, so a stereo figure covers both channels.
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * numFrames,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    BENCHMARK (encodeSampleBlock)
        ->ArgsProduct ({ { (int) SampleFormat::int16, (int) SampleFormat::int24, (int) SampleFormat::float32 },
                         { 1, 2 } });
}
