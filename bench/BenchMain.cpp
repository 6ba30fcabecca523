// Runs the benchmarks as Google Benchmark's own main does, with JUCE's GUI
// classes (which the editor benchmarks use) set up once for the whole run and
// taken down after the last benchmark. Then it sets the
// renderers' cost per sample (the fastest of their repetitions) against
// yardsticks measured in the same run: storing a constant into a long stereo
// buffer (the memory bound), storing it into a block's own buffer block after
// block with a call each (the same bound for short blocks, calls included),
// and libltc's encoder. Ratios from one run hold on a shared, noisy machine
// where absolute figures do not.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
    // Gathers the per_sample counters as the library reports them and prints the comparisons once
    // the benchmarks have run. main passes one RatioReporter to the library, which calls
    // ReportRuns with results as they come and Finalize at the end. ReportRuns files the values by
    // benchmark name, and Finalize and printFrameRates look them up under names spelled out here.
    // A benchmark or argument renamed where it is registered drops out of the comparisons without
    // an error, so both places must change together.
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            // This reporter takes the place of the library's own, so without this call the usual
            // table would not appear.
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                // With repetitions the fastest run stands for the benchmark.
                const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";

                // The median too, for the comparisons that a shared machine's noise could tip.
                if (! run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                    if (const auto counter = run.counters.find ("per_sample"); counter != run.counters.end())
                    {
                        const auto& n = run.run_name;
                        medianPerSample[n.args.empty() ? n.function_name : n.function_name + "/" + n.args] =
                            counter->second.value;
                    }

                // Mean, median and the other aggregates stop here. Plain runs pass as well as min,
                // so a benchmark without repetitions still gets a value.
                if (run.error_occurred || (run.run_type == Run::RT_Aggregate && ! fastest))
                    continue;

                if (const auto counter = run.counters.find ("per_sample"); counter != run.counters.end())
                {
                    const auto& n = run.run_name;
                    // The key leaves out what the library appends to a full name, such as the
                    // minimum time and the repetitions, so that a plain constantFill can be found.
                    // With arguments it reads like renderSamples/block:32/rate:48000.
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

            // Each row of the table divides by both yardsticks, so a run whose filter left either
            // out gets no table. The frame rate comparisons need neither and are still printed.
            if (bound == perSample.end() || libltc == perSample.end())
            {
                printFrameRates();
                std::fflush (stdout);
                return;
            }

            std::printf ("\nPer sample, as a multiple of\n"
                         "  storing a constant into one long stereo buffer of a second (the memory bound): %.3f ns\n",
                         bound->second * 1e9);

            // rfind from position 0 is a prefix test. The prefix has 20 characters, so substr (20)
            // leaves 512 from constantFillByBlock/512.
            for (const auto& name : order)
                if (name.rfind ("constantFillByBlock/", 0) == 0)
                    std::printf ("  storing it into a 2 x %s buffer block after block, a call a block (%s): %.3f ns\n",
                                 name.substr (20).c_str(), name.c_str(), perSample[name] * 1e9);

            std::printf ("  libltc's encoder: %.3f ns\n\n", libltc->second * 1e9);
            std::printf ("  %-44s %10s  %10s  %10s  %10s\n", "", "per sample", "x constant", "x by block", "x libltc");

            for (const auto& name : order)
            {
                // These prefixes also take in longer names, such as processBlockAt44k1 and
                // renderSamplesByWidth. renderAtFrameRate matches none of them and has its own
                // table in printFrameRates.
                if (name.rfind ("renderSamples", 0) != 0 && name.rfind ("processBlock", 0) != 0 &&
                    name.rfind ("renderLtcWav", 0) != 0 && name.rfind ("denormalModeSwitch", 0) != 0)
                    continue;

                const auto value = perSample[name];
                // A name without a block size asks for constantFillByBlock/0, and a block of 48000
                // for constantFillByBlock/48000; neither is measured, so the column keeps its
                // dash.
                const auto byBlock = perSample.find ("constantFillByBlock/" + std::to_string (blockSizeOf (name)));
                char byBlockText[32] = "-";

                if (byBlock != perSample.end())
                    std::snprintf (byBlockText, sizeof (byBlockText), "%.2f", value / byBlock->second);

                // Costs are kept in seconds, hence the 1e9. At 3 ns, with a bound of 0.5 ns and
                // libltc at 12 ns, the row shows 6.00 and 0.25.
                std::printf ("  %-44s %7.3f ns  %10.2f  %10s  %10.2f\n", name.c_str(), value * 1e9,
                             value / bound->second, byBlockText, value / libltc->second);
            }

            printFrameRates();
            std::fflush (stdout);
        }

        /** renderAtFrameRate at each rate against 25 fps, block size and sample rate alike,
            and processBlock at 29.97 DF against 25 fps, at 48 and 44.1 kHz.
        */
        void printFrameRates()
        {
            bool firstLine = true;

            for (const auto* rate : { "", "At44k1" })
            {
                for (const auto* block : { "32", "512" })
                {
                    const auto name = std::string ("processBlock") + rate + "/" + block;
                    const auto at25 = perSample.find (name + "/2");
                    const auto atDropFrame = perSample.find (name + "/3");

                    if (at25 == perSample.end() || atDropFrame == perSample.end())
                        continue;

                    std::printf ("%sprocessBlock%s, blocks of %s: 29.97 DF %.3f ns, 25 fps %.3f ns per sample: x %.3f\n",
                                 firstLine ? "\n" : "", *rate != 0 ? " at 44.1 kHz" : "", block,
                                 atDropFrame->second * 1e9, at25->second * 1e9, atDropFrame->second / at25->second);
                    firstLine = false;
                }
            }

            for (const auto* block : { "32", "512" })
            {
                for (const auto* format : { "2", "3" })
                {
                    // The last number is the frame rate choice. The ratios are Timeline over
                    // Notes: 2.4 ns against 2.0 ns gives x 1.200.
                    const auto notes = perSample.find (std::string ("processBlock/") + block + "/" + format);
                    const auto timeline = perSample.find (std::string ("processBlockTimeline/") + block + "/" + format);

                    const auto notesPlayHead =
                        perSample.find (std::string ("processBlockNotesPlayHead/") + block + "/" + format);

                    if (notes != perSample.end() && timeline != perSample.end())
                        std::printf ("processBlock, blocks of %s at %s: Timeline mode %.3f ns, Notes mode %.3f ns per sample: x %.3f\n",
                                     block, format[0] == '2' ? "25 fps" : "29.97 DF", timeline->second * 1e9,
                                     notes->second * 1e9, timeline->second / notes->second);

                    if (notesPlayHead != perSample.end() && timeline != perSample.end())
                        std::printf ("  the same under a host's play head: Notes mode %.3f ns per sample: x %.3f\n",
                                     notesPlayHead->second * 1e9, timeline->second / notesPlayHead->second);

                    // Medians exist only for benchmarks run with repetitions. Here Timeline is set
                    // against the Notes run under a play head, not against plain processBlock.
                    const auto timelineMedian = medianPerSample.find (std::string ("processBlockTimeline/") + block + "/" + format);
                    const auto notesMedian =
                        medianPerSample.find (std::string ("processBlockNotesPlayHead/") + block + "/" + format);

                    if (timelineMedian != medianPerSample.end() && notesMedian != medianPerSample.end())
                        std::printf ("  medians of the repetitions: Timeline mode %.3f ns, Notes mode %.3f ns per sample: x %.3f\n",
                                     timelineMedian->second * 1e9, notesMedian->second * 1e9,
                                     timelineMedian->second / notesMedian->second);
                }
            }

            // Indexed by the number after /format:, so the order must stay that of the formats
            // array in renderAtFrameRate.
            static const char* const names[] = { "23.976", "24", "25", "29.97 DF", "29.97", "30" };
            const std::string prefix = "renderAtFrameRate/";
            bool first = true;

            for (const auto& name : order)
            {
                // In renderAtFrameRate/block:32/rate:48000/format:4 the 8 characters of /format:
                // are skipped to read 4, which is 29.97; the reference is the same name ending in
                // /format:2.
                const auto at = name.rfind ("/format:");

                if (name.rfind (prefix, 0) != 0 || at == std::string::npos)
                    continue;

                const auto index = std::atoi (name.c_str() + at + 8);
                const auto reference = perSample.find (name.substr (0, at) + "/format:2");

                if (index < 0 || index > 5 || reference == perSample.end())
                    continue;

                if (first)
                {
                    std::printf ("\nEach frame rate against 25 fps, the same block size and sample rate\n");
                    std::printf ("  %-36s %-9s %10s  %10s\n", "", "", "per sample", "x 25 fps");
                    first = false;
                }

                std::printf ("  %-36s %-9s %7.3f ns  %10.3f\n", name.substr (prefix.size(), at - prefix.size()).c_str(),
                             names[index], perSample[name] * 1e9, perSample[name] / reference->second);
            }
        }

    private:
        /** The block size in a benchmark's name: "processBlock/32" and
            "renderSamples/block:32/rate:48000" both give 32; 0 when it has none.
        */
        static int blockSizeOf (const std::string& name)
        {
            // Works on what follows the first slash: processBlock/32/2 leaves 32/2, and atoi stops
            // at the next slash. The block size therefore has to be a benchmark's first argument.
            const auto slash = name.find ('/');

            if (slash == std::string::npos)
                return 0;

            auto digits = name.substr (slash + 1);

            if (digits.rfind ("block:", 0) == 0)
                digits = digits.substr (6);

            return std::atoi (digits.c_str());
        }

        // Each name once, in the order first reported, which the maps, sorted by name, would lose.
        std::vector<std::string> order;
        // Seconds per sample by name; a later run under the same name replaces the value.
        std::map<std::string, double> perSample;
        // Same keys and unit as perSample, filled from median aggregates only.
        std::map<std::string, double> medianPerSample;
    };
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, on the early return as well.
    const juce::ScopedJuceInitialiser_GUI gui;

    // Takes the flags it knows out of argv, so whatever the next check still finds is unrecognised
    // and ends the run before a benchmark starts.
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
