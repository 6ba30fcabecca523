// The benchmarks' main: JUCE's GUI classes, which the editor benchmarks use,
// are set up once for the whole run and taken down after the last benchmark.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
