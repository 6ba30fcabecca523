// Timeline mode's processBlock per sample, next to Notes mode's (RUN on) at
// the same block sizes and frame rates, without a play head (RenderBench.cpp)
// and under the same one: BenchMain prints the ratios. The host plays on, its
// play head giving each block's position.

#include "processor/GeneratorProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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

    // One second of stereo LTC at the FRAME_RATE choice of the second
    // argument, in Timeline mode or in Notes mode with RUN on, under a host's
    // play head either way.
    void processBlockUnderPlayHead (benchmark::State& state, bool timeline)
    {
        const auto blockSize = (int) state.range (0);
        GeneratorProcessor processor;
        setParameter (processor, ParamIds::frameRate, (float) state.range (1));
        setParameter (processor, ParamIds::mode, (float) (timeline ? ModeChoice::timeline : ModeChoice::notes));
        setParameter (processor, ParamIds::run, timeline ? 0.0f : 1.0f);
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

    void processBlockTimeline (benchmark::State& state) { processBlockUnderPlayHead (state, true); }
    void processBlockNotesPlayHead (benchmark::State& state) { processBlockUnderPlayHead (state, false); }

    void fastestOfTwenty (benchmark::internal::Benchmark* b)
    {
        b->MinTime (0.1)->Repetitions (20)->ReportAggregatesOnly (true)->ComputeStatistics (
            "min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
    }

    BENCHMARK (processBlockTimeline)->Apply (fastestOfTwenty)->ArgsProduct ({ { 32, 512 }, { 2, 3 } });
    BENCHMARK (processBlockNotesPlayHead)->Apply (fastestOfTwenty)->ArgsProduct ({ { 32, 512 }, { 2, 3 } });
} // namespace
