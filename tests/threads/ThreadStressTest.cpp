// The editor and the audio callback at work at the same time, as in a host:
// one thread processes blocks with MIDI while the message thread does what
// the editor and the host do there (reads the published values, the slots
// and the target, writes parameters, saves into slots, saves and restores
// the state). The real editor is open meanwhile: its refresh timer and its
// parameter attachments run between, and it paints now and then, as do
// JUCE's own timers. Built with ThreadSanitizer
// (-DTOVI_SANITIZERS=thread) this proves the sharing free of data races.
//
// In every build the audio side also checks what is sent: a model of the run
// rules (tests/support/RunIntervals.h), given the parameters and slots the
// message side set, says every sample of every block during which nothing
// changed, so that each start and restart must begin at the time expected
// from the values at that moment; and every slot the audio side reads holds
// one whole value that was saved into that slot.

#include "support/FakePlayHead.h"
#include "support/RunIntervals.h"
#include "support/WrapperTypeScope.h"

#include "processor/GeneratorProcessor.h"


#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlock = 1024;
    constexpr int numSlots = GeneratorProcessor::numPresetSlots;

    /** A frame number that may stand in slot index i: the message side only
        ever saves a Point IN into the slot its frame number names, so a value
        that is torn, or restored into the wrong slot, almost surely fails.
    */
    bool belongsInSlot (int32_t value, size_t index)
    {
        return value == -1 ||
               (value >= 0 && value <= TimecodeRate::lastFrameOfDay && (size_t)(value % numSlots) == index);
    }

    /** What the message side has set, for the audio side's model. A sequence
        number, odd while the message side changes something, tells the audio
        side whether a block saw one consistent set of values (a seqlock).
    */
    struct PublishedSettings
    {
        std::atomic<uint64_t> sequence{0};
        std::atomic<bool> runOn{false};
        std::atomic<int> preset{0};
        std::array<std::atomic<int>, 4> pointIn{};
        std::array<std::atomic<int32_t>, numSlots> slots;

        PublishedSettings()
        {
            pointIn[0] = 5;

            for (auto& slot : slots)
                slot = -1;
        }

        /** Runs the change and its mirror as one write. */
        template <typename Change>
        void write (Change&& change)
        {
            const auto s = sequence.load (std::memory_order_relaxed);
            sequence.store (s + 1, std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_release);
            change();
            sequence.store (s + 2, std::memory_order_release);
        }

        void copyInto (RunRulesFollower& model) const
        {
            model.runOn = runOn.load (std::memory_order_relaxed);
            model.preset = preset.load (std::memory_order_relaxed);
            model.pointIn = {pointIn[0].load (std::memory_order_relaxed), pointIn[1].load (std::memory_order_relaxed),
                             pointIn[2].load (std::memory_order_relaxed), pointIn[3].load (std::memory_order_relaxed)};

            for (size_t i = 0; i < slots.size(); ++i)
                model.slots[i] = slots[i].load (std::memory_order_relaxed);
        }
    };

    /** Follows the processor with the model. Blocks during which a setting
        changed are not checked, and leave the model unsure where the signal
        stands, until a point where the rules fix it again: a block that starts
        stopped, or a note that starts the code over.
    */
    struct SentSignalCheck
    {
        RunRulesFollower model{sampleRate};
        bool synced = true;
        int64_t checkedSamples = 0, uncheckedSamples = 0, checkedStarts = 0, faults = 0;
        std::string firstFault;

        void fault (const std::string& what)
        {
            if (faults++ == 0)
                firstFault = what;

            synced = false;
        }

        void check (const juce::AudioBuffer<float>& sent, const juce::MidiBuffer& events, bool clean,
                    const GeneratorProcessor& processor)
        {
            const auto n = sent.getNumSamples();

            if (!clean)
            {
                model.block (n, events, Transport::playing); // keeps the held notes
                synced = false;
                uncheckedSamples += n;
                return;
            }

            // Where the model's samples are right from: everywhere when in
            // step; else from a stop at the block's start, or from the first
            // note that starts the code over.
            int from = 0;

            if (!synced && (model.runOn || model.anyHeld()))
            {
                from = -1;

                for (const auto event : events)
                {
                    const auto m = event.getMessage();

                    if (m.isNoteOn() && m.getNoteNumber() != RunRulesFollower::stopNote)
                    {
                        from = std::min (event.samplePosition, n);
                        break;
                    }
                }
            }

            const auto startsBefore = model.starts();
            const auto expected = model.block (n, events, Transport::playing);

            if (from < 0)
            {
                uncheckedSamples += n;
                return;
            }

            for (int i = from; i < n; ++i)
            {
                if (sent.getSample (0, i) != expected[(size_t)i])
                {
                    std::ostringstream text;
                    text << "sample " << i << " of a block of " << n << " is " << sent.getSample (0, i)
                         << ", the model says " << expected[(size_t)i] << " (target "
                         << formatTimecode (model.target()).toStdString() << ", RUN " << model.runOn << ")";
                    fault (text.str());
                    return;
                }
            }

            if (processor.isGenerating.load() != model.running() ||
                processor.getShownFrameNumber() != model.displayedFrame())
            {
                fault ("the published state differs from the model's");
                return;
            }

            synced = true;
            checkedSamples += n - from;
            uncheckedSamples += from;
            checkedStarts += model.starts() - startsBefore;
        }
    };

    /** The audio side: random blocks with random notes until told to stop. */
    struct AudioThread
    {
        AudioThread (GeneratorProcessor& p, const PublishedSettings& s) : processor (p), settings (s) {}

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

                const auto events = midi; // the processor empties its buffer

                const auto before = settings.sequence.load (std::memory_order_acquire);
                processor.processBlock (buffer, midi);
                settings.copyInto (signalCheck.model);
                std::atomic_thread_fence (std::memory_order_acquire);
                const auto after = settings.sequence.load (std::memory_order_relaxed);

                for (int i = 0; i < n; ++i)
                {
                    const auto s = buffer.getSample (0, i);

                    if (s != buffer.getSample (1, i) || (s != 0.0f && s != 0.5f && s != -0.5f))
                        badSamples.fetch_add (1);
                }

                const bool clean = before == after && before % 2 == 0;
                signalCheck.check (buffer, events, clean, processor);
                cleanBlocks.fetch_add (clean ? 1 : 0);

                for (size_t i = 0; i < processor.presetSlots.size(); ++i)
                    if (!belongsInSlot (processor.presetSlots[i].load (std::memory_order_relaxed), i))
                        tornSlots.fetch_add (1);

                blocks.fetch_add (1);
            }
        }

        GeneratorProcessor& processor;
        const PublishedSettings& settings;
        SentSignalCheck signalCheck; // the audio thread's own until it is joined
        std::thread thread;
        std::atomic<bool> stopRequested{false};
        std::atomic<int64_t> blocks{0};
        std::atomic<int64_t> cleanBlocks{0}; // processed while no setting changed
        std::atomic<int64_t> badSamples{0};
        std::atomic<int64_t> tornSlots{0};
    };

    /** The message side: one tick per message, each posting the next, so that
        JUCE's timers and other messages run between them.
    */
    struct EditorWork
    {
        EditorWork (GeneratorProcessor& p, AudioThread& a, PublishedSettings& s)
            : processor (p), audio (a), settings (s), editor (processor.createEditor())
        {
            slotsWritten.fill (-1);
        }

        void post()
        {
            juce::MessageManager::callAsync ([this] { tick(); });
        }

        void setParameter (const char* id, int value)
        {
            settings.write (
                [&]
                {
                    auto* p = processor.parameters.getParameter (id);
                    p->beginChangeGesture();
                    p->setValueNotifyingHost (p->convertTo0to1 ((float)value));
                    p->endChangeGesture();
                    publish();
                });
        }

        /** Mirrors the processor's settings, which only this thread writes. */
        void publish()
        {
            const auto read = [this] (const char* id)
            { return (int)processor.parameters.getRawParameterValue (id)->load(); };
            const char* pointInIds[] = {ParamIds::hours, ParamIds::minutes, ParamIds::seconds, ParamIds::frames};

            settings.runOn.store (read (ParamIds::run) != 0, std::memory_order_relaxed);
            settings.preset.store (read (ParamIds::preset), std::memory_order_relaxed);

            for (size_t i = 0; i < 4; ++i)
                settings.pointIn[i].store (read (pointInIds[i]), std::memory_order_relaxed);

            for (size_t i = 0; i < slotsWritten.size(); ++i)
                settings.slots[i].store (slotsWritten[i], std::memory_order_relaxed);
        }

        void tick()
        {
            // Now and then the message side changes nothing until the audio
            // side has processed a number of blocks on the settings as they
            // stand, which the model then checks: how much is checked no
            // longer depends on how the two threads happen to be scheduled.
            // JUCE's timers and the editor run on meanwhile.
            if (audio.cleanBlocks.load() < quietUntil)
            {
                std::this_thread::yield();
                post();
                return;
            }

            // What the window reads on every repaint.
            const auto frame = processor.getShownFrameNumber();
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
                    setParameter (ParamIds::hours, pick (0, 23));
                    break;
                case 1:
                    setParameter (ParamIds::minutes, pick (0, 59));
                    break;
                case 2:
                    setParameter (ParamIds::frames, pick (0, 24));
                    break;
                case 3:
                    setParameter (ParamIds::run, pick (0, 1));
                    break;
                case 4:
                {
                    // Mostly a preset whose slot holds a time.
                    std::vector<int> filled;

                    for (size_t i = 0; i < slotsWritten.size(); ++i)
                        if (slotsWritten[i] >= 0)
                            filled.push_back ((int)i + 1);

                    setParameter (ParamIds::preset, filled.empty() || pick (0, 3) == 0
                                                        ? pick (0, 127)
                                                        : filled[(size_t)pick (0, (int)filled.size() - 1)]);
                    break;
                }
                case 5:
                    setParameter (ParamIds::rateExpect, pick (0, 2));
                    break;
                case 6:
                {
                    // Into the slot that the frame number names (belongsInSlot).
                    const auto pointIn = frameNumberFromTimecode (processor.getPointInTimecode());
                    const auto n = pointIn % numSlots + 1;

                    settings.write (
                        [&]
                        {
                            processor.savePointInToPreset (n);
                            slotsWritten[(size_t)(n - 1)] = pointIn;
                            publish();
                        });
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

                settings.write (
                    [&]
                    {
                        processor.setStateInformation (savedState.getData(), (int)savedState.getSize());
                        slotsWritten = savedSlots;
                        publish();
                    });

                // Inside the application a restore never leaves RUN on.
                if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
                    impossibleValues += processor.parameters.getRawParameterValue (ParamIds::run)->load() != 0.0f;
            }

            if (ticks % quietEvery == 0)
                quietUntil = audio.cleanBlocks.load() + quietBlocks;

            if (++ticks < minTicks || audio.blocks.load() < minBlocks)
                post();
            else
                onFinished();
        }

        static constexpr int64_t minTicks = 20000;
        static constexpr int64_t minBlocks = 4000;
        static constexpr int64_t quietEvery = 64;  // ticks
        static constexpr int64_t quietBlocks = 32; // about a third of them start the code

        GeneratorProcessor& processor;
        AudioThread& audio;
        PublishedSettings& settings;
        std::function<void()> onFinished;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::mt19937 random{11};
        std::array<int32_t, numSlots> slotsWritten, savedSlots{};
        juce::MemoryBlock savedState;
        int64_t ticks = 0, impossibleValues = 0, generatingSeen = 0;
        int64_t quietUntil = 0; // clean blocks to wait for
    };

    /** One processor, its audio thread and the editor's work, under a wrapper. */
    struct StressRun
    {
        StressRun (const char* runName, juce::AudioProcessor::WrapperType wrapper) : name (runName)
        {
            const WrapperTypeScope scope (wrapper);
            processor = std::make_unique<GeneratorProcessor>();
        }

        void start (std::function<void()> whenFinished)
        {
            processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
            processor->prepareToPlay (sampleRate, maxBlock);
            processor->setPlayHead (&transport);

            audio = std::make_unique<AudioThread> (*processor, settings);
            editor = std::make_unique<EditorWork> (*processor, *audio, settings);
            editor->onFinished = [this, whenFinished]
            {
                audio->stop();
                processor->setPlayHead (nullptr);
                whenFinished();
            };

            audio->start();
            editor->post();
        }

        const char* name;
        std::unique_ptr<GeneratorProcessor> processor;
        FakePlayHead transport{FakePlayHead::Mode::playing};
        PublishedSettings settings;
        std::unique_ptr<AudioThread> audio;
        std::unique_ptr<EditorWork> editor;
    };

    // Inside a plug-in host, and inside the application, where a restore also
    // switches RUN off, racing the audio thread as it does there. JUCE's
    // message loop runs once in a process, so the two runs follow each other
    // inside it.
    TEST (EditorAndAudioThreads, EditorWorkWhileBlocksAreProcessed)
    {
        StressRun runs[] = {{"inside a VST3 host", juce::AudioProcessor::wrapperType_VST3},
                            {"inside the application", juce::AudioProcessor::wrapperType_Standalone}};

        runs[0].start ([&runs] { runs[1].start ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); }); });
        juce::MessageManager::getInstance()->runDispatchLoop();

        for (auto& run : runs)
        {
            SCOPED_TRACE (run.name);
            ASSERT_NE (run.editor, nullptr);
            const auto& editor = *run.editor;
            const auto& audio = *run.audio;
            const auto& check = audio.signalCheck;

            EXPECT_EQ (editor.impossibleValues, 0);
            EXPECT_GT (editor.generatingSeen, 0) << "the editor never saw the generator run";
            EXPECT_EQ (audio.badSamples.load(), 0);
            EXPECT_EQ (audio.tornSlots.load(), 0);
            EXPECT_EQ (check.faults, 0) << check.firstFault;

            // The check saw enough to mean something.
            EXPECT_GT (check.checkedStarts, 100);
            EXPECT_GT (check.checkedSamples, check.uncheckedSamples / 4);
            std::cout << run.name << ": " << check.checkedSamples << " samples checked against the model, "
                      << check.uncheckedSamples << " not, " << check.checkedStarts << " starts checked" << std::endl;
        }
    }
} // namespace
