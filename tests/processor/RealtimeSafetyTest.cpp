// Proves that the audio path allocates nothing and takes no lock: this test
// binary replaces the global allocation functions and pthread's mutex lock
// with counting versions that are armed only around processBlock.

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
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        long totalAllocations = 0, totalLocks = 0, blocks = 0;

        auto run = [&] (int numSamples)
        {
            buffer.setSize (2, numSamples, false, false, true);
            const auto c = processCounted (h.processor, buffer, midi);
            totalAllocations += c.allocations;
            totalLocks += c.locks;
            ++blocks;
        };

        for (int i = 0; i < 50; ++i) run (512);      // stopped
        h.set (ParamIds::run, 1.0f);
        for (int i = 0; i < 200; ++i) run (1 + (i * 37) % 1024); // starting and running, frames rolling over
        h.set (ParamIds::minutes, 12.0f);
        run (256);                                   // start over at a new target
        h.set (ParamIds::preset, 3.0f);
        run (256);                                   // and at a preset
        h.set (ParamIds::run, 0.0f);
        for (int i = 0; i < 20; ++i) run (1024);     // stopping

        EXPECT_EQ (totalAllocations, 0) << "over " << blocks << " blocks";
        EXPECT_EQ (totalLocks, 0) << "over " << blocks << " blocks";
    }
}
