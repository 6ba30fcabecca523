// Rendering cost per sample, next to libltc's own encoder producing the same
// seconds of 25 fps LTC at 48 kHz as floats, and to the cost of merely storing
// a constant into a stereo buffer (the memory bound), both into one long
// buffer and block by block. BenchMain prints the ratios. Each runs twenty
// short times and reports its fastest run too: other work on a shared machine
// only ever adds time, and comes in bursts that a short run can miss.

#include "engine/LtcGenerator.h"
#include "engine/TimecodeFormat.h"
#include "processor/GeneratorProcessor.h"

#include <benchmark/benchmark.h>
#include <ltc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerSecond = 48000;

    void setItems (benchmark::State& state, int64_t samplesPerIteration)
    {
        state.SetItemsProcessed (state.iterations() * samplesPerIteration);
        // Seconds per sample; the report prints it with an SI prefix ("n" for ns).
        state.counters["per_sample"] = benchmark::Counter ((double) (state.iterations() * samplesPerIteration),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void fastestOfTwenty (benchmark::internal::Benchmark* b)
    {
        b->MinTime (0.1)->Repetitions (20)->ReportAggregatesOnly (true)->ComputeStatistics (
            "min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
    }

    // One second of stereo LTC through the renderer, in blocks of the given
    // size, at the given rate; the per-sample reference for comparison.
    template <bool oneByOne>
    void render (benchmark::State& state, int vectorBytes = 0)
    {
        const auto blockSize = (int) state.range (0);
        const auto rate = (int) state.range (1);
        auto generator = std::make_unique<LtcGenerator>();
        generator->prepare (rate);
        generator->startGenerator ({ 10, 0, 0, 0 });
        juce::AudioBuffer<float> buffer (2, rate);

        if (vectorBytes != 0 && ! generator->useVectorBytes (vectorBytes))
        {
            state.SkipWithError ("this CPU has no vectors of that width");
            return;
        }

        for (auto _ : state)
        {
            for (int start = 0; start < rate; start += blockSize)
            {
                if constexpr (oneByOne)
                    generator->renderSamplesPerSample (buffer, start, std::min (rate, start + blockSize));
                else
                    generator->renderSamples (buffer, start, std::min (rate, start + blockSize));
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        setItems (state, rate);
    }

    void renderSamples (benchmark::State& state) { render<false> (state); }
    void renderSamplesByWidth (benchmark::State& state) { render<false> (state, (int) state.range (2)); }
    void renderSamplesPerSample (benchmark::State& state) { render<true> (state); }

    BENCHMARK (renderSamples)
        ->Apply (fastestOfTwenty)
        ->ArgNames ({ "block", "rate" })
        ->Args ({ 32, samplesPerSecond })
        ->Args ({ 512, samplesPerSecond })
        ->Args ({ 48000, samplesPerSecond })
        ->Args ({ 512, 8000 })
        ->Args ({ 512, 44100 })
        ->Args ({ 512, 192000 });
    // The same one sample at a time and with vectors of 16 and 32 bytes (where the CPU has AVX2).
    BENCHMARK (renderSamplesByWidth)
        ->Apply (fastestOfTwenty)
        ->ArgNames ({ "block", "rate", "bytes" })
        ->ArgsProduct ({ { 32, 512 }, { samplesPerSecond }, { 4, 16, 32 } });
    BENCHMARK (renderSamplesPerSample)
        ->Apply (fastestOfTwenty)
        ->ArgNames ({ "block", "rate" })
        ->Args ({ 32, samplesPerSecond })
        ->Args ({ 512, samplesPerSecond })
        ->Args ({ 512, 8000 });

    // One second of stereo LTC at each frame rate, in the order of the
    // plug-in's chooser: 23.976, 24, 25, 29.97 drop-frame, 29.97, 30. At 25
    // fps and 48 kHz every frame crosses the samples alike; at the others
    // the frame starts move against the samples from frame to frame, and
    // this shows what that costs. BenchMain sets each against 25 fps.
    void renderAtFrameRate (benchmark::State& state)
    {
        static const TimecodeFormat formats[] = { { FrameRate::fps23_976, false }, { FrameRate::fps24, false }, {},
                                                  { FrameRate::fps29_97, true },   { FrameRate::fps29_97, false },
                                                  { FrameRate::fps30, false } };
        const auto blockSize = (int) state.range (0);
        const auto rate = (int) state.range (1);
        const auto& format = formats[(size_t) state.range (2)];
        auto generator = std::make_unique<LtcGenerator>();
        LtcFrameFormat frameFormat;
        frameFormat.timecode = format;
        generator->changeFrameFormatAtNextFrame (frameFormat);
        generator->prepare (rate);
        generator->startGenerator ({ 10, 0, 0, 0 });
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            for (int start = 0; start < rate; start += blockSize)
            {
                generator->renderSamples (buffer, 0, std::min (blockSize, rate - start));
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }

            benchmark::ClobberMemory();
        }

        state.SetLabel (describeTimecodeFormat (format).toStdString());
        setItems (state, rate);
    }

    BENCHMARK (renderAtFrameRate)
        ->Apply (fastestOfTwenty)
        ->ArgNames ({ "block", "rate", "format" })
        ->ArgsProduct ({ { 32, 512 }, { 48000, 44100 }, { 0, 1, 2, 3, 4, 5 } });

    // One second of stereo LTC through processBlock with RUN on, at the
    // FRAME_RATE choice of the second argument (2: 25 fps, the default).
    void runProcessBlock (benchmark::State& state, int rate)
    {
        const auto blockSize = (int) state.range (0);
        GeneratorProcessor processor;
        auto* frameRate = processor.parameters.getParameter ("FRAME_RATE");
        frameRate->setValueNotifyingHost (frameRate->convertTo0to1 ((float) state.range (1)));
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        auto* run = processor.parameters.getParameter ("RUN");
        run->setValueNotifyingHost (1.0f);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = rate / blockSize;

        for (auto _ : state)
        {
            for (int b = 0; b < blocks; ++b)
            {
                processor.processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
            benchmark::ClobberMemory();
        }

        setItems (state, (int64_t) blocks * blockSize);
    }
    void processBlock (benchmark::State& state) { runProcessBlock (state, samplesPerSecond); }
    void processBlockAt44k1 (benchmark::State& state) { runProcessBlock (state, 44100); }

    BENCHMARK (processBlock)->Apply (fastestOfTwenty)->ArgsProduct ({ { 32, 512 }, { 2, 3 } });
    // The same at 44.1 kHz, where a 29.97 fps frame is 1,471.47 samples and
    // their layouts come round only after a hundred frames.
    BENCHMARK (processBlockAt44k1)->Apply (fastestOfTwenty)->ArgsProduct ({ { 32, 512 }, { 2, 3 } });

    // libltc's encoder making the same second of 25 fps LTC, converted to floats
    // at the same amplitude: the established way of doing what we do.
    void libltcEncoder (benchmark::State& state)
    {
        auto* encoder = ltc_encoder_create (sampleRate, 25.0, LTC_TV_625_50, 0);
        SMPTETimecode start {};
        start.hours = 10;
        ltc_encoder_set_timecode (encoder, &start);
        std::vector<float> out ((size_t) samplesPerSecond + 4096);

        for (auto _ : state)
        {
            size_t written = 0;

            for (int frame = 0; frame < 25; ++frame)
            {
                ltc_encoder_encode_frame (encoder);
                ltcsnd_sample_t* samples = nullptr;
                const auto n = ltc_encoder_get_bufferptr (encoder, &samples, 1);

                for (int i = 0; i < n; ++i)
                    out[written + (size_t) i] = ((float) samples[i] - 128.0f) * (0.5f / 127.0f);

                written += (size_t) n;
                ltc_encoder_inc_timecode (encoder);
            }

            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        ltc_encoder_free (encoder);
        setItems (state, samplesPerSecond);
    }
    BENCHMARK (libltcEncoder)->Apply (fastestOfTwenty);

    // Storing a constant into a stereo second of samples: what memory alone costs.
    void constantFill (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, samplesPerSecond);

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* p = buffer.getWritePointer (ch);
                for (int i = 0; i < samplesPerSecond; ++i)
                    p[i] = 0.5f;
                benchmark::DoNotOptimize (p);
            }
            benchmark::ClobberMemory();
        }

        setItems (state, samplesPerSecond);
    }
    BENCHMARK (constantFill)->Apply (fastestOfTwenty);

    // Storing a constant into the 2 x N buffer of one block, block after
    // block, through a call the compiler cannot fold into the loop, as a host
    // calls a plug-in: the memory bound of a block of that size with the cost
    // of a call in it.
    [[gnu::noinline]] void storeConstant (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* p = buffer.getWritePointer (ch);

            for (int i = 0; i < numSamples; ++i)
                p[i] = 0.5f;
        }
    }

    void constantFillByBlock (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto blocks = samplesPerSecond / blockSize;

        for (auto _ : state)
        {
            for (int b = 0; b < blocks; ++b)
            {
                storeConstant (buffer);
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
            benchmark::ClobberMemory();
        }

        setItems (state, (int64_t) blocks * blockSize);
    }
    BENCHMARK (constantFillByBlock)->Apply (fastestOfTwenty)->Arg (32)->Arg (512);

    // What a floating-point mode switch in the audio callback (flush denormals
    // to zero for the call, then the previous mode again) would cost per
    // sample, once per block of the given size: processBlock does without.
    void denormalModeSwitch (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);

        for (auto _ : state)
        {
            for (int start = 0; start < samplesPerSecond; start += blockSize)
            {
                const juce::ScopedNoDenormals noDenormals;
                benchmark::ClobberMemory();
            }
        }

        setItems (state, samplesPerSecond);
    }
    BENCHMARK (denormalModeSwitch)->Apply (fastestOfTwenty)->Arg (32)->Arg (512);
} // namespace
