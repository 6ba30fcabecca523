// What the window's refresh costs. One 40 ms tick with the repaint it causes,
// idle and while LTC runs, through a window on an in-memory peer that repaints
// as JUCE's X11 peer does; beside it the whole window (900 x 670, preset area
// shown) painted with its surface drawn in one pass, as every tick painted it
// before the window kept pictures of itself, and the whole window as it paints
// now when it is exposed. The tick benchmarks report the one-pass paint's cost
// as a multiple of theirs (full_paint_per_tick), both in CPU time of the same run.
// The tick runs at 25 fps and at 29.97 DF, whose display and second hand differ.

#include "OffscreenWindow.h"

#include "BinaryData.h"
#include "editor/GeneratorEditor.h"
#include "editor/SurfaceDrawing.h"
#include "processor/GeneratorProcessor.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace
{
    /** CPU time of the calling thread: the machine is shared, and the ratio of
        two costs in one run should not depend on what else it is doing.
    */
    double threadSeconds()
    {
        timespec now{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double)now.tv_sec + (double)now.tv_nsec * 1.0e-9;
    }

    void prepare (GeneratorProcessor& processor, bool running, int frameRateChoice = FrameRateChoice::fps25)
    {
        auto* rate = processor.parameters.getParameter (ParamIds::frameRate);
        rate->setValueNotifyingHost (rate->convertTo0to1 ((float)frameRateChoice));
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.parameters.getParameter ("RUN")->setValueNotifyingHost (running ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    bool showPresetArea (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText().startsWith ("PRESETS"))
            {
                button->onClick();
                break;
            }
        }

        return editor.getHeight() == GeneratorEditor::heightWithPresets;
    }

    /** The window with its surface drawn in one pass on every paint. */
    class OnePassEditor : public GeneratorEditor
    {
    public:
        explicit OnePassEditor (GeneratorProcessor& p) : GeneratorEditor (p), processor (p) {}

        void paint (juce::Graphics& g) override
        {
            SurfaceDrawing::drawSurface (g, readSurfaceState (processor), getWidth(), getHeight(),
                                         getHeight() == heightWithPresets, logo);
        }

    private:
        GeneratorProcessor& processor;
        const juce::Image logo = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);
    };

    /** Seconds per whole paint of the window drawn in one pass. */
    double secondsPerOnePassPaint (GeneratorProcessor& processor)
    {
        OnePassEditor editor (processor);
        showPresetArea (editor);
        editor.tick();
        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
        constexpr int paints = 20;

        const auto start = threadSeconds();

        for (int i = 0; i < paints; ++i)
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        }

        return (threadSeconds() - start) / paints;
    }

    void onePassFullPaint (benchmark::State& state)
    {
        GeneratorProcessor processor;
        prepare (processor, state.range (0) != 0);
        OnePassEditor editor (processor);

        if (!showPresetArea (editor))
        {
            state.SkipWithError ("preset area did not open");
            return;
        }

        editor.tick();
        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (450, 300));
        }
    }
    BENCHMARK (onePassFullPaint)->ArgName ("running")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

    void windowExposed (benchmark::State& state)
    {
        GeneratorProcessor processor;
        prepare (processor, state.range (0) != 0);
        GeneratorEditor editor (processor);

        if (!showPresetArea (editor))
        {
            state.SkipWithError ("preset area did not open");
            return;
        }

        OffscreenWindow window (editor, 1.0);
        editor.tick();
        window.flush();

        for (auto _ : state)
        {
            window.repaint();
            benchmark::DoNotOptimize (window.flush());
        }
    }
    BENCHMARK (windowExposed)->ArgName ("running")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

    void tick (benchmark::State& state)
    {
        // 0 idle, 1 running at 25 fps, 2 running at 29.97 DF.
        const bool running = state.range (0) != 0;
        const auto choice = state.range (0) == 2 ? FrameRateChoice::fps29_97DropFrame : FrameRateChoice::fps25;
        GeneratorProcessor processor;
        prepare (processor, running, choice);
        GeneratorEditor editor (processor);

        if (!showPresetArea (editor))
        {
            state.SkipWithError ("preset area did not open");
            return;
        }

        OffscreenWindow window (editor, 1.0);
        editor.tick();
        window.flush();

        const auto onePassPaint = secondsPerOnePassPaint (processor);
        auto frame = processor.getShownFrameNumber();
        const auto start = threadSeconds();

        for (auto _ : state)
        {
            // While running, the audio thread has sent one more frame by every tick.
            if (running)
                processor.displayTime.store (GeneratorProcessor::packShownTime (++frame, choice),
                                             std::memory_order_relaxed);

            editor.tick();
            benchmark::DoNotOptimize (window.flush());
        }

        const auto perTick =
            (threadSeconds() - start) / (double)juce::jmax<benchmark::IterationCount> (1, state.iterations());
        state.counters["full_paint_per_tick"] = onePassPaint / perTick;
        state.counters["one_pass_full_paint_ms"] = onePassPaint * 1000.0;
        state.SetLabel (!running ? "idle" : choice == FrameRateChoice::fps25 ? "running" : "running 29.97 DF");
    }
    BENCHMARK (tick)->ArgName ("running")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
