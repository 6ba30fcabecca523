// "Load a saved state..." while the audio runs: a state saved with RUN on must
// never let a single block of timecode out. The window's own load operation
// runs on the message thread, again and again, while the plug-in holder's
// AudioProcessorPlayer renders blocks on a thread of its own, as a sound
// card's callback would.

#include "app/StandaloneApplication.h"
#include "app/StandaloneSettings.h"
#include "processor/GeneratorProcessor.h"
#include "support/FakeAudioDevice.h"
#include "support/ParameterValues.h"
#include "support/RunIntervals.h"
#include "support/ScratchFolder.h"
#include "support/WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
    /** A state with RUN on, as a host saves it: Point IN h:m:s:f, and preset n
        holding 01:00:00:00 and selected when n is not 0.
    */
    juce::MemoryBlock stateWithRunOn (const Timecode& pointIn, int preset)
    {
        const WrapperTypeScope plugin (juce::AudioProcessor::wrapperType_VST3);
        GeneratorProcessor source;

        setPointInValue (source, {1, 0, 0, 0});

        if (preset > 0)
            source.savePointInToPreset (preset);

        setPointInValue (source, pointIn);
        setParameterValue (source, ParamIds::preset, (float)preset);
        setParameterValue (source, ParamIds::run, 1.0f);

        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    TEST (StandaloneLoadWhilePlaying, LoadingStatesWithRunOnNeverSendsASample)
    {
        ScratchFolder scratch{"tovi-load-while-playing"};
        int warnings = 0;
        StandaloneApplication app (standaloneSettingsOptions (scratch.folder),
                                   [&warnings] (const juce::String&, const juce::String&) { ++warnings; });
        app.initialise ({});
        auto& window = *app.getMainWindow();
        auto& processor = *dynamic_cast<GeneratorProcessor*> (window.getAudioProcessor());
        ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);

        const std::vector<std::pair<Timecode, int>> states{
            {{10, 0, 0, 0}, 0}, {{23, 59, 59, 24}, 5}, {{0, 0, 0, 0}, 127}, {{12, 34, 56, 7}, 0}};
        std::vector<juce::File> files;

        for (size_t k = 0; k < states.size(); ++k)
        {
            const auto state = stateWithRunOn (states[k].first, states[k].second);
            files.push_back (scratch.folder.getChildFile ("show-" + juce::String ((int)k) + ".tovistate"));
            ASSERT_TRUE (files.back().replaceWithData (state.getData(), state.getSize()));
        }

        // The holder's player, started on a sound card of the test's own.
        FakeAudioDevice device (48000.0, 512);
        device.start (&window.pluginHolder->player);

        std::atomic<bool> stop{false};
        std::atomic<int64_t> blocks{0}, samples{0}, nonZeroSamples{0};

        std::thread audio (
            [&]
            {
                std::mt19937 random (5);

                while (!stop.load())
                {
                    const auto n = 16 + (int)(random() % 497);
                    const auto [left, right] = device.renderBlock (n);
                    int64_t loud = 0;

                    for (int i = 0; i < n; ++i)
                        loud += (left[i] != 0.0f || right[i] != 0.0f) ? 1 : 0;

                    nonZeroSamples += loud;
                    samples += n;
                    ++blocks;
                }
            });

        constexpr int loads = 400;

        for (int i = 0; i < loads; ++i)
        {
            // At least one block between two loads, and most loads amid one.
            const auto blocksBefore = blocks.load();

            while (blocks.load() == blocksBefore)
                std::this_thread::yield();

            window.loadStateFromFile (files[(size_t)i % files.size()]);
        }

        stop = true;
        audio.join();

        EXPECT_EQ (nonZeroSamples.load(), 0)
            << "of " << samples.load() << " samples in " << blocks.load() << " blocks, during " << loads << " loads";
        EXPECT_EQ (warnings, 0);

        // The loads did happen: the last state is the one in place, with RUN off.
        const auto& [lastPointIn, lastPreset] = states[(size_t)(loads - 1) % states.size()];
        EXPECT_EQ (processor.getPointInTimecode(), lastPointIn);
        EXPECT_EQ (processor.parameters.getRawParameterValue (ParamIds::preset)->load(), (float)lastPreset);
        EXPECT_EQ (processor.parameters.getRawParameterValue (ParamIds::run)->load(), 0.0f);

        // And the silence was the processor's, not a dead path: switched on
        // now, RUN sends the loaded Point IN from the next block's first sample.
        setParameterValue (processor, ParamIds::run, 1.0f);
        const auto [left, right] = device.renderBlock (512);
        ReferenceLtc reference (48000.0);
        reference.start (lastPointIn);

        for (int i = 0; i < 512; ++i)
        {
            const auto expected = reference.next();
            ASSERT_EQ (left[i], expected) << "sample " << i;
            ASSERT_EQ (right[i], expected) << "sample " << i;
        }

        device.stop();
        app.shutdown();
    }
} // namespace
