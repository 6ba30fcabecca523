// Checks a stereo recording of the plug-in against a list of segments, each
// the LTC of a generator started at a given time on a given sample; every
// sample outside them must be silent. Each segment must equal, sample for
// sample, the signal of a generator started there, and decode with libltc
// from its time on, frame by frame, on time.
//
// Usage: tovi_check_ltc_segments [--relative] [--through N] FILE.wav [RIGHT.wav] SEGMENT...
//   FILE.wav is a stereo recording, or the left channel when RIGHT.wav, the
//   right one, follows.
//   SEGMENT is START-END@HH:MM:SS:FF: samples START up to END (exclusive).
//   Where the host decides the exact sample (a transport stop, automation
//   applied once per processing block), a position may be a range LOW~HIGH:
//   - an END range is where the LTC falls silent, or where the next segment
//     starts when that one begins in the same range;
//   - a START range is where the LTC starts over at the segment's time.
//   The time may be "running" for LTC that started before the recording:
//   then it must run on from whatever time libltc reads first.
//   With --relative the positions count from the first sent sample, which
//   stands for the first segment's START (a recording that began at an
//   unknown moment).
//   With --through N the recording must go on at least up to sample N, so
//   that its silence after the last segment covers all that time.

#include "CheckToolArguments.h"
#include "support/LtcDecoding.h"

#include "engine/LtcGenerator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <iostream>

namespace
{
    /** A sample position, or a range LOW~HIGH of them. */
    struct Position
    {
        int64_t low = 0, high = 0;

        bool isRange() const { return low != high; }
    };

    bool parsePosition (const juce::String& text, Position& result)
    {
        const auto low = text.upToFirstOccurrenceOf ("~", false, false);
        const auto high = text.contains ("~") ? text.fromFirstOccurrenceOf ("~", false, false) : low;

        if (low.isEmpty() || high.isEmpty() || !low.containsOnly ("0123456789") || !high.containsOnly ("0123456789"))
            return false;

        result = {low.getLargeIntValue(), high.getLargeIntValue()};
        return result.low <= result.high;
    }

    struct Segment
    {
        juce::String text;
        Position start, end;
        Timecode time;
        bool running = false; // started before the recording, at a time unknown
    };

    bool parseSegment (const juce::String& text, Segment& segment)
    {
        segment.text = text;
        const auto range = text.upToFirstOccurrenceOf ("@", false, false);
        const auto time = text.fromFirstOccurrenceOf ("@", false, false);
        segment.running = time == "running";

        return (segment.running || parseTimecode (time, segment.time)) &&
               parsePosition (range.upToFirstOccurrenceOf ("-", false, false), segment.start) &&
               parsePosition (range.fromFirstOccurrenceOf ("-", false, false), segment.end) &&
               segment.start.high < segment.end.low && !(segment.running && segment.start.isRange());
    }

    juce::String describe (int64_t sample, double sampleRate)
    {
        return "sample " + juce::String (sample) + " (" + juce::String ((double)sample / sampleRate, 4) + " s)";
    }

    juce::String firstSound (const juce::AudioBuffer<float>& recording, int channel)
    {
        const auto* samples = recording.getReadPointer (channel);
        const auto end = samples + recording.getNumSamples();
        const auto sound = std::find_if (samples, end, [] (float s) { return s != 0.0f; });
        return sound == end ? juce::String ("nowhere") : "sample " + juce::String (sound - samples);
    }

    std::vector<float> referenceSignal (const Timecode& time, double sampleRate, int count)
    {
        LtcGenerator reference;
        reference.prepare (sampleRate);
        reference.startGenerator (time);
        juce::AudioBuffer<float> buffer (1, count);
        reference.renderSamples (buffer, 0, count);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + count};
    }
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const bool relative = args[0] == "--relative";

    if (relative)
        args.remove (0);

    int64_t through = -1;

    if (args.size() > 1 && args[0] == "--through")
    {
        if (!args[1].containsOnly ("0123456789") || args[1].isEmpty())
            return fail ("not a sample position: " + args[1]);

        through = args[1].getLargeIntValue();
        args.removeRange (0, 2);
    }

    juce::StringArray files;

    while (args.size() > 0 && !args[0].contains ("@"))
    {
        files.add (args[0]);
        args.remove (0);
    }

    if (files.isEmpty() || files.size() > 2 || args.isEmpty())
        return fail ("usage: tovi_check_ltc_segments [--relative] [--through N] FILE.wav [RIGHT.wav] "
                     "START-END@HH:MM:SS:FF...");

    std::vector<Segment> segments;

    for (const auto& arg : args)
    {
        Segment segment;

        if (!parseSegment (arg, segment))
            return fail ("not a segment: " + arg);

        if (!segments.empty() && segment.start.low < segments.back().end.low)
            return fail ("segments overlap or are out of order: " + arg);

        segments.push_back (segment);
    }

    // Both channels, from one stereo file or from two mono ones.
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> recording;
    double sampleRate = 0.0;

    for (int f = 0; f < files.size(); ++f)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (files[f]);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return fail ("cannot read " + file.getFullPathName());

        if ((int)reader->numChannels != (files.size() == 1 ? 2 : 1))
            return fail (file.getFullPathName() + " has " + juce::String (reader->numChannels) + " channels");

        if (f == 0)
        {
            sampleRate = reader->sampleRate;
            recording.setSize (2, (int)reader->lengthInSamples);
        }
        else if (reader->sampleRate != sampleRate || (int)reader->lengthInSamples != recording.getNumSamples())
            return fail ("the two files differ in rate or length");

        juce::AudioBuffer<float> channels ((int)reader->numChannels, recording.getNumSamples());
        reader->read (&channels, 0, channels.getNumSamples(), 0, true, true);

        for (int ch = 0; ch < channels.getNumChannels(); ++ch)
            recording.copyFrom (f + ch, 0, channels, ch, 0, channels.getNumSamples());
    }

    const auto length = (int64_t)recording.getNumSamples();

    for (int64_t i = 0; i < length; ++i)
        if (recording.getSample (0, (int)i) != recording.getSample (1, (int)i))
            return fail ("the channels differ at " + describe (i, sampleRate) + ": " +
                         juce::String (recording.getSample (0, (int)i)) + " and " +
                         juce::String (recording.getSample (1, (int)i)) + ", sound on the first from " +
                         firstSound (recording, 0) + ", on the second from " + firstSound (recording, 1));

    const auto* samples = recording.getReadPointer (0);
    int64_t offset = 0;

    if (relative)
    {
        int64_t first = 0;

        while (first < length && samples[first] == 0.0f)
            ++first;

        if (first == length)
            return fail ("the recording is silent");

        offset = first - segments.front().start.low;
    }

    if (through + offset > length)
        return fail ("the recording ends at " + describe (length - offset, sampleRate) + ", before " +
                     describe (through, sampleRate));

    for (const auto& segment : segments)
        if (segment.start.low + offset < 0 || segment.end.high + offset > length)
            return fail ("segment " + segment.text + " lies outside the recording of " + juce::String (length) +
                         " samples (offset " + juce::String (offset) + ")");

    // Where each segment starts: given, or, within a range, the first sample
    // from which a whole frame equals the LTC started there at its time.
    const auto frameSamples = (int)std::ceil (sampleRate / 25.0);
    std::vector<int64_t> starts;

    for (const auto& segment : segments)
    {
        auto start = segment.start.low + offset;

        if (segment.start.isRange())
        {
            const auto expected = referenceSignal (segment.time, sampleRate, frameSamples);

            while (start <= segment.start.high + offset &&
                   (start + frameSamples > length || !std::equal (expected.begin(), expected.end(), samples + start)))
                ++start;

            if (start > segment.start.high + offset)
                return fail ("LTC from " + formatTimecode (segment.time) +
                             " does not start within the range of segment " + segment.text);
        }

        starts.push_back (start);
    }

    int64_t silentFrom = 0;
    int64_t framesChecked = 0;

    for (size_t s = 0; s < segments.size(); ++s)
    {
        const auto& segment = segments[s];
        const auto start = starts[s];

        for (auto i = silentFrom; i < start; ++i)
            if (samples[i] != 0.0f)
                return fail ("sound at " + describe (i - offset, sampleRate) + ", before segment " + segment.text);

        // Where the host decides the end: the start of the next segment when
        // that starts within the same range, else the first silent sample
        // (LTC itself is never 0).
        auto end = segment.end.low + offset;

        if (segment.end.isRange())
        {
            const bool joined = s + 1 < segments.size() && segments[s + 1].start.isRange() &&
                                segments[s + 1].start.low == segment.end.low &&
                                segments[s + 1].start.high == segment.end.high;
            end = joined ? starts[s + 1] : start;

            while (!joined && end < segment.end.high + offset && samples[end] != 0.0f)
                ++end;

            if (end < segment.end.low + offset || (!joined && end == segment.end.high + offset))
                return fail ("segment " + segment.text + " ends at " + describe (end - offset, sampleRate) +
                             ", outside the range");
        }

        const auto count = (int)(end - start);
        const std::vector<float> sent (samples + start, samples + end);
        const auto frames = decodeLtc (sent, sampleRate);
        const auto wholeFrames = (size_t)((double)count / (sampleRate / 25.0));
        const auto read =
            frames.empty() ? juce::String ("nothing") : juce::String (formatTimecode (frames.front().time));

        if (frames.size() + 1 < wholeFrames)
            return fail ("segment " + segment.text + " decodes as " + juce::String ((int)frames.size()) +
                         " frames, expected at least " + juce::String ((int)wholeFrames - 1));

        if (segment.running)
        {
            // No time to compare with: the frames must count on from the
            // second one libltc reads (the recording may begin inside the
            // first), each a frame's length after the one before.
            for (auto i = start; i < end; ++i)
                if (samples[i] != 0.5f && samples[i] != -0.5f)
                    return fail ("segment " + segment.text + " is not LTC at " + describe (i - offset, sampleRate));

            if (frames.size() < 2)
                return fail ("segment " + segment.text + " is too short to decode");

            const std::vector<DecodedFrame> whole (frames.begin() + 1, frames.end());
            const auto fault = checkContinuousFrames (whole, whole.front().time, sampleRate, whole.front().startSample);

            if (!fault.empty())
                return fail ("segment " + segment.text + ": " + juce::String (fault));
        }
        else
        {
            const auto expected = referenceSignal (segment.time, sampleRate, count);

            for (int i = 0; i < count; ++i)
                if (samples[start + i] != expected[(size_t)i])
                    return fail ("segment " + segment.text + " differs from LTC started at " +
                                 formatTimecode (segment.time) + " there, at " +
                                 describe (start + i - offset, sampleRate) + ": " + juce::String (samples[start + i]) +
                                 " instead of " + juce::String (expected[(size_t)i]) + "; libltc reads it from " +
                                 read);

            // After silence libltc may need the first frame to lock on.
            const auto firstIndex =
                frames.empty() ? -1
                               : frameNumberFromTimecode (frames.front().time) - frameNumberFromTimecode (segment.time);

            if (firstIndex < 0 || firstIndex > 1)
                return fail ("segment " + segment.text + " decodes first as " + read);

            const auto fault = checkContinuousFrames (frames, segment.time, sampleRate, 0, 2.0, (size_t)firstIndex);

            if (!fault.empty())
                return fail ("segment " + segment.text + ": " + juce::String (fault));
        }

        framesChecked += (int64_t)frames.size();
        silentFrom = end;
        std::cout << "LTC from " << (segment.running ? "before the recording" : formatTimecode (segment.time))
                  << " on samples " << start - offset << " to " << end - offset << ", " << frames.size()
                  << " frames decoded in order and on time" << std::endl;
    }

    for (auto i = silentFrom; i < length; ++i)
        if (samples[i] != 0.0f)
            return fail ("sound at " + describe (i - offset, sampleRate) + ", after the last segment");

    std::cout << "recording of " << length << " samples at " << sampleRate << " Hz: " << segments.size()
              << " segments as expected, " << framesChecked << " frames, silent elsewhere" << std::endl;
    return 0;
}
