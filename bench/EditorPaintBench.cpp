// One full paint of the window with the preset area shown (900 x 670), as
// the 40 ms refresh asks for it: the window's own surface and every child,
// by the software renderer into an image.

#include "editor/GeneratorEditor.h"
#include "processor/GeneratorProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    void showPresetArea (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText().startsWith ("PRESETS"))
            {
                button->onClick();
                return;
            }
        }
    }

    void editorPaint (benchmark::State& state)
    {
        static const juce::ScopedJuceInitialiser_GUI gui; // one message manager for the whole run
        const bool running = state.range (0) != 0;

        GeneratorProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.parameters.getParameter ("RUN")->setValueNotifyingHost (running ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        GeneratorEditor editor (processor);
        showPresetArea (editor);

        if (editor.getHeight() != 670)
        {
            state.SkipWithError ("preset area did not open");
            return;
        }

        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (450, 300));
        }

        state.SetLabel (running ? "running" : "idle");
    }
    BENCHMARK (editorPaint)->ArgName ("running")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
