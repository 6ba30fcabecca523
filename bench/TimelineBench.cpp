// Timeline mode's processBlock per sample, next to Notes mode's (RUN on, in
// RenderBench.cpp) at the same block sizes and frame rates: BenchMain prints
// the ratio. The host plays on, its play head giving each block's position.

#include "processor/GeneratorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int samplesPerSecond = 48000;

    struct PlayingHead : public juce::AudioPlayHead
    {
        int64_t position = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setTimeInSamples (position);
            return info;
        }
    };

    void setParameter (GeneratorProcessor& processor, const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // One second of stereo LTC at the FRAME_RATE choice of the second argument.
    void processBlockTimeline (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        GeneratorProcessor processor;
        setParameter (processor, ParamIds::frameRate, (float) state.range (1));
        setParameter (processor, ParamIds::mode, (float) ModeChoice::timeline);
        processor.setRateAndBufferSizeDetails (samplesPerSecond, blockSize);
        processor.prepareToPlay (samplesPerSecond, blockSize);
        PlayingHead head;
        processor.setPlayHead (&head);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = samplesPerSecond / blockSize;

        for (auto _ : state)
        {
            for (int b = 0; b < blocks; ++b)
            {
                processor.processBlock (buffer, midi);
                head.position += blockSize;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
            benchmark::ClobberMemory();
        }

        processor.setPlayHead (nullptr);
        state.SetItemsProcessed (state.iterations() * blocks * blockSize);
        state.counters["per_sample"] = benchmark::Counter ((double) (state.iterations() * blocks * blockSize),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    BENCHMARK (processBlockTimeline)
        ->MinTime (0.1)
        ->Repetitions (20)
        ->ReportAggregatesOnly (true)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })
        ->ArgsProduct ({ { 32, 512 }, { 2, 3 } });
} // namespace
