// Checks a host's render of one held note at one frame rate: silence, then
// from the note's first sample to its last the LTC of that rate, then
// silence again; the two channels alike; every sent sample at the same peak.
// libltc decodes the LTC with the rate's counting: the first frame carries
// the expected label, every frame the next one (drop-frame leaving out what
// it must, and no more), the drop-frame flag as the rate has it, and each
// frame starts within one sample of the rate's ideal clock. tovi-ltc check,
// run on the left channel's file, must report the same.
//
// Usage: tovi_check_ltc_rate [OPTIONS...] RATE LEFT.wav RIGHT.wav START-END@HH:MM:SS:FF
//   RATE       Frame Rate's item index: 0 23.976, 1 24, 2 25, 3 29.97 DF, 4 29.97, 5 30
//   START-END  the note's samples, END exclusive; HH:MM:SS:FF the first label sent
//   --left-out LABEL,...  the labels that the run skips, in order (drop-frame's);
//                         without it, none
//   --peak AMPLITUDE      the peak every sent sample has, within 5e-5 (default 0.5, exactly)
//   --at-least SECONDS    the decoded frames must span that long
//   --tovi-ltc PATH       the tovi-ltc to run on LEFT.wav

#include "CheckToolArguments.h"
#include "support/LtcDecoding.h"
#include "support/RateCounting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
    /** HH:MM:SS:FF with frames up to 29, as every rate's labels need. */
    bool parseLabel (const juce::String& text, Timecode& result)
    {
        const auto fields = juce::StringArray::fromTokens (text, ":", {});

        if (fields.size() != 4 || !text.containsOnly ("0123456789:") || fields.contains (""))
            return false;

        result = {fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue()};
        return result.hours < 24 && result.minutes < 60 && result.seconds < 60 && result.frames < 30;
    }

    /** The label after t when every label of the second exists. */
    Timecode nextPlainLabel (Timecode t, int labels)
    {
        TestRate plain{"plain", -1, labels, labels, 1, false};
        return nextLabelAtRate (t, plain);
    }

    juce::String labelText (const Timecode& t, bool dropFrame)
    {
        return juce::String::formatted (dropFrame ? "%02d:%02d:%02d;%02d" : "%02d:%02d:%02d:%02d", t.hours, t.minutes,
                                        t.seconds, t.frames);
    }

    bool readMono (const juce::String& path, juce::AudioBuffer<float>& samples, double& sampleRate)
    {
        juce::WavAudioFormat wav;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr || reader->numChannels != 1 || reader->lengthInSamples > 0x7fffffff)
            return false;

        sampleRate = reader->sampleRate;
        samples.setSize (1, (int)reader->lengthInSamples);
        return reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
    }
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    juce::StringArray leftOut;
    double peak = 0.5;
    bool peakGiven = false;
    double atLeast = 0.0;
    juce::String tool;

    while (args.size() >= 2 && args[0].startsWith ("--"))
    {
        const auto option = args[0], value = args[1];
        args.removeRange (0, 2);

        if (option == "--left-out")
            leftOut = juce::StringArray::fromTokens (value, ",", {});
        else if (option == "--peak")
            peak = value.getDoubleValue(), peakGiven = true;
        else if (option == "--at-least")
            atLeast = value.getDoubleValue();
        else if (option == "--tovi-ltc")
            tool = value;
        else
            return fail ("unknown option " + option);
    }

    if (args.size() != 4 || !args[0].containsOnly ("012345") || args[0].length() != 1)
        return fail ("usage: tovi_check_ltc_rate [OPTIONS...] RATE LEFT.wav RIGHT.wav START-END@HH:MM:SS:FF");

    const auto& rate = testRates[args[0].getIntValue()];
    const auto note = args[3];
    const auto range = note.upToFirstOccurrenceOf ("@", false, false);
    const auto start = range.upToFirstOccurrenceOf ("-", false, false).getLargeIntValue();
    const auto end = range.fromFirstOccurrenceOf ("-", false, false).getLargeIntValue();
    Timecode first;

    if (!parseLabel (note.fromFirstOccurrenceOf ("@", false, false), first) || start <= 0 || end <= start)
        return fail ("not a note: " + note);

    for (const auto& label : leftOut)
        if (Timecode t; !parseLabel (label, t))
            return fail ("not a label: " + label);

    juce::AudioBuffer<float> left, right;
    double sampleRate = 0.0, rightRate = 0.0;

    if (!readMono (args[1], left, sampleRate) || !readMono (args[2], right, rightRate))
        return fail ("cannot read " + args[1] + " and " + args[2] + " as mono WAV files");

    const auto length = (int64_t)left.getNumSamples();

    if (rightRate != sampleRate || right.getNumSamples() != left.getNumSamples())
        return fail ("the two channels differ in rate or length");

    if (length <= end)
        return fail ("the render of " + juce::String (length) + " samples ends before the note does");

    const auto* samples = left.getReadPointer (0);
    const auto* other = right.getReadPointer (0);

    for (int64_t i = 0; i < length; ++i)
        if (samples[i] != other[i])
            return fail ("the channels differ at sample " + juce::String (i));

    // Silence, then every sample of the note sent at one peak, then silence.
    const auto sentPeak = std::abs (samples[start]);

    if (peakGiven ? std::abs ((double)sentPeak - peak) > 5.0e-5 : sentPeak != 0.5f)
        return fail ("the LTC's peak is " + juce::String (sentPeak, 7) + ", not " + juce::String (peak, 7));

    for (int64_t i = 0; i < length; ++i)
    {
        const bool held = i >= start && i < end;

        if (held ? std::abs (samples[i]) != sentPeak : samples[i] != 0.0f)
            return fail ("sample " + juce::String (i) + " is " + juce::String (samples[i]) +
                         (held ? ", not LTC at the peak, while the note is held" : ", not silence"));
    }

    const std::vector<float> sent (samples + start, samples + end);
    SignTurns turns;
    turns.add (sent.data(), sent.size());
    auto frames = decodeLtc (sent, sampleRate, rate.framesPerSecond());
    // The last frame may be cut short by the note's end.
    const auto wholeFrames = (int64_t)((double)sent.size() / rate.samplesPerFrame (sampleRate));

    if (wholeFrames < 3 || (int64_t)frames.size() < wholeFrames - 1)
        return fail ("libltc decodes " + juce::String ((int)frames.size()) + " frames, expected at least " +
                     juce::String (wholeFrames - 1));

    frames.resize ((size_t)(wholeFrames - 1));

    if (const auto fault = checkFramesAtRate (frames, first, rate, sampleRate, 0, &turns); !fault.empty())
        return fail (rate.name + juce::String (": ") + fault);

    const auto span = (double)(turns.snap (frames.back().startSample) - turns.snap (frames.front().startSample));

    if (span / sampleRate < atLeast)
        return fail ("the frames span " + juce::String (span / sampleRate) + " s, not " + juce::String (atLeast));

    // The labels that the run skipped, against a count that leaves none out.
    juce::StringArray skipped;

    for (size_t k = 1; k < frames.size(); ++k)
        for (auto t = nextPlainLabel (frames[k - 1].time, rate.labels); t != frames[k].time;
             t = nextPlainLabel (t, rate.labels))
        {
            skipped.add (formatTimecode (t));

            if (skipped.size() > 100000)
                return fail ("frame " + juce::String ((int)k) + " does not follow the one before");
        }

    if (skipped != leftOut)
        return fail ("the run leaves out " +
                     (skipped.isEmpty() ? juce::String ("no labels") : skipped.joinIntoString (",")) + ", not " +
                     (leftOut.isEmpty() ? juce::String ("none") : leftOut.joinIntoString (",")));

    const auto framesPerSecond = (double)(frames.size() - 1) / (span / sampleRate);
    std::cout << rate.name << ": LTC from " << formatTimecode (first) << " on samples " << start << " to " << end
              << ", peak " << sentPeak << "; " << frames.size() << " frames over " << span / sampleRate
              << " s decoded in order, " << framesPerSecond << " frames per second, each within one sample of the "
              << rate.numerator << "/" << rate.denominator << " clock, drop-frame flag "
              << (rate.dropFrame ? "set" : "clear") << ", " << skipped.size() << " labels left out" << std::endl;

    if (tool.isEmpty())
        return 0;

    // tovi-ltc check reads the same from the left channel's file.
    juce::ChildProcess check;

    if (!check.start (juce::StringArray{tool, "check", "--json", args[1]}))
        return fail ("cannot run " + tool);

    const auto output = check.readAllProcessOutput();
    const auto report = juce::JSON::parse (output);
    const char* rateNames[] = {"23.976", "24", "25", "29.97", "29.97", "30"};
    const auto frameCount = (juce::int64)report["frame_count"];
    const auto peakDecibels = 20.0 * std::log10 (peak);
    juce::StringArray faults;

    const auto expect = [&] (bool holds, const juce::String& what)
    {
        if (!holds)
            faults.add (what);
    };

    expect (report["ltc_found"] == juce::var (true), "no LTC found");
    expect (report["continuous"] == juce::var (true), "not continuous");
    expect (report["frame_rate"].toString() == rateNames[rate.choice], "frame_rate");
    expect (report["drop_frame"] == juce::var (rate.dropFrame), "drop_frame");
    expect (report["first_timecode"].toString() == labelText (first, rate.dropFrame), "first_timecode");
    expect ((juce::int64)report["drop_frame_flagged_frames"] == (rate.dropFrame ? frameCount : 0),
            "drop_frame_flagged_frames");
    expect (frameCount >= wholeFrames - 1 && frameCount <= wholeFrames + 1, "frame_count");
    expect (std::abs ((juce::int64)report["first_frame_sample"] - start) <= 1, "first_frame_sample");
    expect (std::abs ((double)report["peak_dbfs"] - peakDecibels) < 0.011, "peak_dbfs");

    if (!faults.isEmpty())
        return fail ("tovi-ltc check reports otherwise (" + faults.joinIntoString (", ") + "):\n" + output);

    std::cout << "tovi-ltc check: " << report["frame_rate"].toString() << (rate.dropFrame ? " drop-frame" : "")
              << " from " << report["first_timecode"].toString() << ", " << frameCount << " frames, continuous, peak "
              << report["peak_dbfs"].toString() << " dBFS" << std::endl;
    return 0;
}
