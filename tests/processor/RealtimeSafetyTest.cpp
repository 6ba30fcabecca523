// Proves that the audio path allocates nothing and takes no lock: this test
// binary replaces the global allocation functions and pthread's mutex lock
// with counting versions that are armed only around processBlock.

#include "engine/LtcGenerator.h"
#include "support/FakePlayHead.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool armed = false;
    thread_local long allocations = 0;
    thread_local long locks = 0;

    void* countedAlloc (std::size_t size)
    {
        if (armed)
            ++allocations;

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    struct Armed
    {
        Armed() { armed = true; allocations = 0; locks = 0; }
        ~Armed() { armed = false; }
    };

    using LockFunction = int (*) (pthread_mutex_t*);

    LockFunction realFunction (const char* name)
    {
        return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
    }
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// Libraries built with sized deallocation call these even where this file is
// compiled without it, so they are always replaced.
#if ! defined (__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction ("pthread_mutex_lock");
    if (armed)
        ++locks;
    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction ("pthread_mutex_trylock");
    if (armed)
        ++locks;
    return real (mutex);
}

namespace
{
    struct Counts
    {
        long allocations = 0;
        long locks = 0;
    };

    Counts processCounted (GeneratorProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        Armed scope;
        processor.processBlock (buffer, midi);
        return { allocations, locks };
    }

    /** Blocks without MIDI, each counted, and the sums over all of them. */
    struct CountedBlocks
    {
        explicit CountedBlocks (GeneratorProcessor& p) : processor (p) {}

        GeneratorProcessor& processor;
        juce::AudioBuffer<float> buffer { 2, 1024 };
        juce::MidiBuffer midi;
        long allocations = 0, locks = 0, blocks = 0;

        void run (int numSamples)
        {
            buffer.setSize (2, numSamples, false, false, true);
            const auto c = processCounted (processor, buffer, midi);
            allocations += c.allocations;
            locks += c.locks;
            ++blocks;
        }
    };

    TEST (RealtimeSafety, TheCountersSeeWhatTheyShould)
    {
        // Guards against a counter that can never fire.
        Counts c;
        {
            Armed scope;
            auto p = std::make_unique<int> (1);
            juce::CriticalSection section;
            const juce::ScopedLock lock (section);
            c = { allocations, locks };
        }
        EXPECT_GE (c.allocations, 1);
        EXPECT_GE (c.locks, 1);
    }

    TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
    {
        ProcessorHarness h (44100.0, 1024);
        h.processor.presetSlots[2].store (90'000);
        CountedBlocks counted (h.processor);
        const auto run = [&counted] (int numSamples) { counted.run (numSamples); };

        for (int i = 0; i < 50; ++i) run (512);      // stopped
        h.set (ParamIds::run, 1.0f);
        for (int i = 0; i < 200; ++i) run (1 + (i * 37) % 1024); // starting and running, frames rolling over
        h.set (ParamIds::minutes, 12.0f);
        run (256);                                   // start over at a new target
        h.set (ParamIds::preset, 3.0f);
        run (256);                                   // and at a preset
        h.set (ParamIds::run, 0.0f);
        for (int i = 0; i < 20; ++i) run (1024);     // stopping

        EXPECT_EQ (counted.allocations, 0) << "over " << counted.blocks << " blocks";
        EXPECT_EQ (counted.locks, 0) << "over " << counted.blocks << " blocks";
    }

    // Every frame rate, a change of rate while running (into and out of
    // drop-frame, at labels the new rate lacks), the level, and user bits
    // fixed and as a date across midnight.
    TEST (RealtimeSafety, RatesLevelsAndUserBitsNeitherAllocateNorLock)
    {
        ProcessorHarness h (48000.0, 1024);
        h.processor.setFixedUserBits (0x12345678);
        h.processor.setUserBitsDate ({ 2030, 12, 31 });
        h.setPointIn ({ 23, 59, 58, 27 });
        CountedBlocks counted (h.processor);
        const auto run = [&counted] (int numSamples) { counted.run (numSamples); };

        h.set (ParamIds::run, 1.0f);

        for (int rate = 0; rate < FrameRateChoice::numChoices; ++rate)
        {
            h.set (ParamIds::frameRate, (float) rate);
            h.set (ParamIds::level, -40.0f + 7.0f * (float) rate);
            h.set (ParamIds::userBits, (float) (rate % 3));
            for (int i = 0; i < 40; ++i) run (1 + (i * 53) % 1024);
        }

        h.set (ParamIds::run, 0.0f);
        run (512);
        h.set (ParamIds::frameRate, (float) FrameRateChoice::fps29_97DropFrame);
        h.set (ParamIds::run, 1.0f);                 // a start at a drop-frame rate, across midnight
        for (int i = 0; i < 100; ++i) run (1 + (i * 97) % 1024);

        EXPECT_EQ (counted.allocations, 0) << "over " << counted.blocks << " blocks";
        EXPECT_EQ (counted.locks, 0) << "over " << counted.blocks << " blocks";
    }

    // The MIDI and transport paths: notes that start and stop the code, a
    // note pressed again, the stop key with RUN off and on, the controllers
    // that release every note and those that change nothing, events beyond
    // the block, and a host play head that plays, stops and gives no position.
    TEST (RealtimeSafety, MidiAndTransportNeitherAllocateNorLock)
    {
        ProcessorHarness h (48000.0, 1024);
        FakePlayHead playHead (FakePlayHead::Mode::playing);
        h.processor.setPlayHead (&playHead);
        CountedBlocks counted (h.processor);
        auto& midi = counted.midi;
        midi.ensureSize (4096);

        using M = juce::MidiMessage;

        struct Step
        {
            const char* what;
            std::vector<std::pair<M, int>> events;
            FakePlayHead::Mode transport;
            float run;
            bool generatingAfter;
        };

        const auto playing = FakePlayHead::Mode::playing;
        const Step steps[] = {
            {"a note starts the code inside the block", {{M::noteOn (1, 60, (juce::uint8)100), 100}}, playing, 0, true},
            {"a second note, then the first released",
             {{M::noteOn (2, 62, (juce::uint8)90), 0}, {M::noteOff (1, 60), 500}},
             playing,
             0,
             true},
            {"the same note again starts over",
             {{M::noteOn (3, 62, (juce::uint8)80), 10}, {M::noteOn (3, 62, (juce::uint8)1), 20}},
             playing,
             0,
             true},
            {"controllers and messages that change nothing",
             {{M::controllerEvent (1, 7, 100), 1},
              {M::controllerEvent (1, 64, 127), 2},
              {M::pitchWheel (1, 9000), 3},
              {M::programChange (1, 5), 4},
              {M::aftertouchChange (1, 62, 50), 5},
              {M::midiClock(), 6}},
             playing,
             0,
             true},
            {"the stop key with RUN off", {{M::noteOn (1, 37, (juce::uint8)100), 300}}, playing, 0, false},
            {"a note, then all notes off",
             {{M::noteOn (1, 61, (juce::uint8)100), 0}, {M::controllerEvent (5, 123, 0), 700}},
             playing,
             0,
             false},
            {"a note, then all sound off",
             {{M::noteOn (1, 61, (juce::uint8)100), 0}, {M::controllerEvent (9, 120, 0), 900}},
             playing,
             0,
             false},
            {"a note held into the next block", {{M::noteOn (1, 64, (juce::uint8)100), 200}}, playing, 0, true},
            {"the transport stops and releases it", {}, FakePlayHead::Mode::stopped, 0, false},
            {"a note while the transport is stopped",
             {{M::noteOn (1, 64, (juce::uint8)100), 100}},
             FakePlayHead::Mode::stopped,
             0,
             true},
            {"a play head without a position keeps notes",
             {{M::noteOn (1, 65, (juce::uint8)100), 0}},
             FakePlayHead::Mode::noPosition,
             0,
             true},
            {"RUN on and the stop key: the code goes on",
             {{M::noteOn (1, 37, (juce::uint8)100), 50}},
             playing,
             1,
             true},
            {"RUN on and all notes off", {{M::controllerEvent (1, 123, 0), 50}}, playing, 1, true},
            {"a note beyond the block's end starts the code after it",
             {{M::noteOn (1, 66, (juce::uint8)100), 5000}},
             playing,
             0,
             true},
            {"released in the next block", {{M::noteOff (1, 66), 100}}, playing, 0, false},
        };

        for (const auto& step : steps)
        {
            // Filled outside the count: only processBlock is measured.
            midi.clear();

            for (const auto& [message, position] : step.events)
                midi.addEvent (message, position);

            playHead.mode = step.transport;
            h.set (ParamIds::run, step.run);
            counted.run (1024);

            // The step did what it says, so the counts cover that path.
            EXPECT_EQ (h.processor.isGenerating.load(), step.generatingAfter) << step.what;
            EXPECT_TRUE (midi.isEmpty()) << step.what;
        }

        h.processor.setPlayHead (nullptr);
        EXPECT_EQ (counted.allocations, 0) << "over " << counted.blocks << " blocks";
        EXPECT_EQ (counted.locks, 0) << "over " << counted.blocks << " blocks";
    }

    /** A host's play head at a position the test sets, or without one. */
    struct PositionedPlayHead : public juce::AudioPlayHead
    {
        bool report = true;
        bool inSeconds = false;
        bool playing = true;
        int64_t position = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! report)
                return {};

            PositionInfo info;
            info.setIsPlaying (playing);

            if (inSeconds)
                info.setTimeInSeconds ((double) position / 48000.0);
            else
                info.setTimeInSamples (position);

            return info;
        }
    };

    // Timeline mode at every frame rate: playing in blocks of any size,
    // locates forward, back and before the origin, a loop, blocks without a
    // position between reports, stopped silent and as a still frame with
    // locates, no position at all, and a change of mode while playing.
    TEST (RealtimeSafety, TimelineModeNeitherAllocatesNorLocks)
    {
        ProcessorHarness h (48000.0, 1024);
        PositionedPlayHead head;
        h.processor.setPlayHead (&head);
        h.processor.setUserBitsDate ({ 2030, 12, 31 });
        h.setPointIn ({ 23, 59, 58, 0 });
        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        CountedBlocks counted (h.processor);
        int blocks = 0;

        const auto play = [&] (int count)
        {
            for (int i = 0; i < count; ++i, ++blocks)
            {
                const auto n = 1 + (blocks * 37) % 1024;
                counted.run (n);
                head.position += head.playing ? n : 0;
            }
        };

        for (int rate = 0; rate < FrameRateChoice::numChoices; ++rate)
        {
            h.set (ParamIds::frameRate, (float) rate);
            h.set (ParamIds::userBits, (float) (rate % 3));
            head.report = true;
            head.playing = true;
            head.inSeconds = rate % 2 == 1;
            head.position = 0;
            play (30);
            head.position = 48000 * 3600;               // a locate forward
            play (10);
            head.position = -48000 * 5;                 // and back, before the origin
            play (10);

            for (int wrap = 0; wrap < 3; ++wrap)        // a loop
            {
                head.position = 48000;
                play (8);
            }

            head.report = false;                        // between reports
            play (10);
            head.report = true;
            head.playing = false;
            h.set (ParamIds::whileStopped, (float) WhileStoppedChoice::silent);
            play (5);
            h.set (ParamIds::whileStopped, (float) WhileStoppedChoice::stillFrame);
            play (10);
            head.position = 48000 * 600;                // a locate while stopped
            play (10);
            head.report = false;
            play (5);
        }

        head.report = true;
        head.playing = true;
        h.set (ParamIds::mode, (float) ModeChoice::notes);  // switching while playing
        h.set (ParamIds::run, 1.0f);
        play (5);
        h.set (ParamIds::mode, (float) ModeChoice::timeline);
        play (5);
        EXPECT_TRUE (h.processor.isGenerating.load());

        h.processor.setPlayHead (nullptr);
        h.processor.prepareToPlay (48000.0, 1024);      // no position since
        play (5);
        EXPECT_EQ (h.processor.timelineState.load(), GeneratorProcessor::TimelineState::noPosition);

        // Frames too long to be written out whole, filled run by run.
        h.processor.setPlayHead (&head);
        h.processor.prepareToPlay (400000.0, 1024);
        head.report = true;
        head.inSeconds = false;
        head.playing = true;
        play (40);
        head.playing = false;
        play (40);

        h.processor.setPlayHead (nullptr);
        EXPECT_EQ (counted.allocations, 0) << "over " << counted.blocks << " blocks";
        EXPECT_EQ (counted.locks, 0) << "over " << counted.blocks << " blocks";
    }

    // The generator's own calls that the block path makes at any frame rate:
    // a change of format while running (which lands mid-block, into rates
    // whose frames the table can and cannot hold) or stopped, and of level.
    TEST (RealtimeSafety, RateAndLevelChangesNeitherAllocateNorLock)
    {
        const TimecodeFormat formats[] = {{FrameRate::fps23_976, false}, {FrameRate::fps24, false}, {},
                                          {FrameRate::fps29_97, true}, {FrameRate::fps29_97, false},
                                          {FrameRate::fps30, false}};

        for (const double rate : {44100.0, 48000.0, 400000.0})
        {
            auto generator = std::make_unique<LtcGenerator>();
            generator->prepare (rate);
            juce::AudioBuffer<float> buffer (2, 1024);
            long totalAllocations = 0, totalLocks = 0;

            {
                Armed scope;
                generator->startGenerator ({ 23, 59, 50, 0 });

                for (int i = 0; i < 600; ++i)
                {
                    if (i % 5 == 0)
                    {
                        LtcFrameFormat format;
                        format.timecode = formats[(size_t) (i / 5) % std::size (formats)];
                        format.userBits = (i / 5) % 2 == 0 ? 0x00241231u : 0x12345678u;
                        format.userBitsHoldDate = (i / 5) % 2 == 0;
                        generator->changeFrameFormatAtNextFrame (format);
                        generator->setLevel ((float) (i % 7) / 7.0f);
                    }

                    if (i == 300)
                        generator->stopGenerator();

                    if (i == 320)
                        generator->startGenerator ({ 10, 0, 0, 0 });

                    generator->renderSamples (buffer, 0, 1 + (i * 37) % 1024);
                }

                totalAllocations = allocations;
                totalLocks = locks;
            }

            EXPECT_EQ (totalAllocations, 0) << rate;
            EXPECT_EQ (totalLocks, 0) << rate;
        }
    }
}
