// The editor and the audio callback at work at the same time, as in a host:
// one thread processes blocks with MIDI while the message thread does what
// the editor and the host do there (reads the published values, the slots
// and the target, writes parameters, saves into slots, saves and restores
// the state). The real editor is open meanwhile: its refresh timer and its
// parameter attachments run between, and it paints now and then, as do
// JUCE's own timers. Built with ThreadSanitizer
// (-DTOVI_SANITIZERS=thread) this proves the sharing free of data races; in
// every build it checks that neither side ever sees a torn or impossible
// value.

#include "support/FakePlayHead.h"

#include "processor/GeneratorProcessor.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlock = 1024;

    /** The audio side: random blocks with random notes until told to stop.
        It keeps count of what it sends that no signal may hold.
    */
    struct AudioThread
    {
        explicit AudioThread (GeneratorProcessor& p) : processor (p) {}

        ~AudioThread() { stop(); }

        void start()
        {
            thread = std::thread ([this] { run(); });
        }

        void stop()
        {
            stopRequested.store (true);

            if (thread.joinable())
                thread.join();
        }

        void run()
        {
            std::mt19937 random (7);
            juce::AudioBuffer<float> buffer (2, maxBlock);
            juce::MidiBuffer midi;
            midi.ensureSize (1024);

            while (!stopRequested.load())
            {
                const auto n = 1 + (int)(random() % maxBlock);
                buffer.setSize (2, n, false, false, true);
                midi.clear();

                if (random() % 3 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int)(random() % 3), (juce::uint8)100),
                                   (int)(random() % (unsigned)n));

                if (random() % 4 == 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (int)(random() % 3)),
                                   (int)(random() % (unsigned)n));

                if (random() % 50 == 0)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), (int)(random() % (unsigned)n));

                processor.processBlock (buffer, midi);

                for (int i = 0; i < n; ++i)
                {
                    const auto s = buffer.getSample (0, i);

                    if (s != buffer.getSample (1, i) || (s != 0.0f && s != 0.5f && s != -0.5f))
                        badSamples.fetch_add (1);
                }

                blocks.fetch_add (1);
            }
        }

        GeneratorProcessor& processor;
        std::thread thread;
        std::atomic<bool> stopRequested{false};
        std::atomic<int64_t> blocks{0};
        std::atomic<int64_t> badSamples{0};
    };

    /** The message side: one tick per message, each posting the next, so that
        JUCE's timers and other messages run between them.
    */
    struct EditorWork
    {
        EditorWork (GeneratorProcessor& p, AudioThread& a) : processor (p), audio (a), editor (processor.createEditor())
        {
            for (auto& slot : slotsWritten)
                slot = -1;
        }

        void post()
        {
            juce::MessageManager::callAsync ([this] { tick(); });
        }

        void setParameter (const char* id, float value)
        {
            auto* p = processor.parameters.getParameter (id);
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            p->endChangeGesture();
        }

        void tick()
        {
            // What the window reads on every repaint.
            const auto frame = processor.displayFrameNumber.load (std::memory_order_relaxed);
            impossibleValues += (frame < 0 || frame > TimecodeRate::lastFrameOfDay) ? 1 : 0;
            generatingSeen += processor.isGenerating.load (std::memory_order_relaxed) ? 1 : 0;
            impossibleValues += processor.hostSampleRate.load (std::memory_order_relaxed) != sampleRate ? 1 : 0;
            impossibleValues += isValidTimecode (processor.getTargetTimecode()) ? 0 : 1;

            for (size_t i = 0; i < slotsWritten.size(); ++i)
                impossibleValues +=
                    processor.presetSlots[i].load (std::memory_order_relaxed) != slotsWritten[i] ? 1 : 0;

            // What the user does through the window.
            const auto pick = [this] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

            switch (pick (0, 7))
            {
                case 0:
                    setParameter (ParamIds::hours, (float)pick (0, 23));
                    break;
                case 1:
                    setParameter (ParamIds::minutes, (float)pick (0, 59));
                    break;
                case 2:
                    setParameter (ParamIds::frames, (float)pick (0, 24));
                    break;
                case 3:
                    setParameter (ParamIds::run, (float)pick (0, 1));
                    break;
                case 4:
                    setParameter (ParamIds::preset, (float)pick (0, 127));
                    break;
                case 5:
                    setParameter (ParamIds::rateExpect, (float)pick (0, 2));
                    break;
                case 6:
                {
                    const auto n = pick (1, GeneratorProcessor::numPresetSlots);
                    processor.savePointInToPreset (n);
                    slotsWritten[(size_t)(n - 1)] = frameNumberFromTimecode (processor.getPointInTimecode());
                    break;
                }
                default:
                    break;
            }

            if (ticks % 256 == 0)
                editor->createComponentSnapshot (editor->getLocalBounds());

            // What the host or the application does with the state.
            if (ticks % 64 == 0)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);

                if (ticks % 128 == 0 || savedState.isEmpty())
                {
                    savedState = state;
                    savedSlots = slotsWritten;
                }

                processor.setStateInformation (savedState.getData(), (int)savedState.getSize());
                slotsWritten = savedSlots;
            }

            if (++ticks < minTicks || audio.blocks.load() < minBlocks)
                post();
            else
                juce::MessageManager::getInstance()->stopDispatchLoop();
        }

        static constexpr int64_t minTicks = 20000;
        static constexpr int64_t minBlocks = 4000;

        GeneratorProcessor& processor;
        AudioThread& audio;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::mt19937 random{11};
        std::array<int32_t, GeneratorProcessor::numPresetSlots> slotsWritten, savedSlots{};
        juce::MemoryBlock savedState;
        int64_t ticks = 0, impossibleValues = 0, generatingSeen = 0;
    };

    TEST (EditorAndAudioThreads, EditorWorkWhileBlocksAreProcessed)
    {
        GeneratorProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
        FakePlayHead transport (FakePlayHead::Mode::playing);
        processor.setPlayHead (&transport);

        AudioThread audio (processor);
        auto editor = std::make_unique<EditorWork> (processor, audio);

        audio.start();
        editor->post();
        juce::MessageManager::getInstance()->runDispatchLoop();
        audio.stop();
        processor.setPlayHead (nullptr);

        EXPECT_GE (editor->ticks, EditorWork::minTicks);
        EXPECT_GE (audio.blocks.load(), EditorWork::minBlocks);
        EXPECT_EQ (editor->impossibleValues, 0);
        EXPECT_GT (editor->generatingSeen, 0) << "the editor never saw the generator run";
        EXPECT_EQ (audio.badSamples.load(), 0);
    }
} // namespace
