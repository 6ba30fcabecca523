// Runs the benchmarks as Google Benchmark's own main does, with JUCE's GUI
// classes (which the editor benchmarks use) set up once for the whole run and
// taken down after the last benchmark. Then it sets the
// renderers' cost per sample (the fastest of their repetitions) against two
// yardsticks measured in the same run: storing a constant into the same
// stereo buffer (the memory bound) and libltc's encoder. Ratios from one run
// hold on a shared, noisy machine where absolute figures do not.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                // With repetitions the fastest run stands for the benchmark.
                const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";

                if (run.error_occurred || (run.run_type == Run::RT_Aggregate && ! fastest))
                    continue;

                if (const auto counter = run.counters.find ("per_sample"); counter != run.counters.end())
                {
                    const auto& n = run.run_name;
                    const auto name = n.args.empty() ? n.function_name : n.function_name + "/" + n.args;

                    if (perSample.count (name) == 0)
                        order.push_back (name);

                    perSample[name] = counter->second.value;
                }
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();

            const auto bound = perSample.find ("constantFill");
            const auto libltc = perSample.find ("libltcEncoder");

            if (bound == perSample.end() || libltc == perSample.end())
                return;

            std::printf (
                "\nPer sample, as a multiple of storing a constant (%.3f ns) and of libltc's encoder (%.3f ns):\n",
                bound->second * 1e9, libltc->second * 1e9);

            for (const auto& name : order)
            {
                if (name.rfind ("renderSamples", 0) != 0 && name.rfind ("processBlock", 0) != 0 &&
                    name.rfind ("renderLtcWav", 0) != 0 && name.rfind ("denormalModeSwitch", 0) != 0)
                    continue;

                const auto value = perSample[name];
                std::printf ("  %-44s %7.3f ns  %5.2f x constant  %5.2f x libltc\n", name.c_str(), value * 1e9,
                             value / bound->second, value / libltc->second);
            }

            std::fflush (stdout);
        }

    private:
        std::vector<std::string> order;
        std::map<std::string, double> perSample;
    };
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
