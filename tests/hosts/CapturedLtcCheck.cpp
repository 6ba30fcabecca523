// Checks a stereo recording of the plug-in, made in a real host, in which a
// looping MIDI sequencer held one note for a fixed number of samples per
// loop: every stretch of LTC must be the exact signal of a generator started
// at the Point IN at the note's sample, last exactly as long as the note,
// follow the previous one by one loop, and decode with libltc from the Point
// IN on, frame by frame, on time.
//
// Usage: tovi_check_captured_ltc FILE.wav HH:MM:SS:FF NOTE_SAMPLES LOOP_SAMPLES MIN_NOTES

#include "support/LtcDecoding.h"

#include "engine/LtcGenerator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "FAIL: " << message << std::endl;
        return 1;
    }

    bool parseTimecode (const juce::String& text, Timecode& result)
    {
        const auto fields = juce::StringArray::fromTokens (text, ":", {});

        if (fields.size() != 4 || !text.containsOnly ("0123456789:"))
            return false;

        result = {fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue()};
        return isValidTimecode (result);
    }

    struct Stretch
    {
        int64_t start, end;
    };

    /** Runs of non-zero samples: LTC is always +0.5 or -0.5, silence is 0. */
    std::vector<Stretch> findStretches (const std::vector<float>& samples)
    {
        std::vector<Stretch> result;
        const auto n = (int64_t)samples.size();

        for (int64_t i = 0; i < n;)
        {
            if (samples[(size_t)i] == 0.0f)
            {
                ++i;
                continue;
            }

            const auto start = i;

            while (i < n && samples[(size_t)i] != 0.0f)
                ++i;

            result.push_back ({start, i});
        }

        return result;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
        return fail ("usage: tovi_check_captured_ltc FILE.wav HH:MM:SS:FF NOTE_SAMPLES LOOP_SAMPLES MIN_NOTES");

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    Timecode pointIn;

    if (!parseTimecode (argv[2], pointIn))
        return fail ("not a time: " + juce::String (argv[2]));

    const auto noteLength = juce::String (argv[3]).getLargeIntValue();
    const auto loopLength = juce::String (argv[4]).getLargeIntValue();
    const auto minNotes = juce::String (argv[5]).getIntValue();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return fail ("cannot read " + file.getFullPathName());

    if (reader->numChannels != 2)
        return fail ("the recording has " + juce::String (reader->numChannels) + " channels, not 2");

    const auto sampleRate = reader->sampleRate;
    const auto length = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> recording (2, length);
    reader->read (&recording, 0, length, 0, true, true);

    for (int i = 0; i < length; ++i)
        if (recording.getSample (0, i) != recording.getSample (1, i))
            return fail ("the channels differ at sample " + juce::String (i));

    const std::vector<float> samples (recording.getReadPointer (0), recording.getReadPointer (0) + length);
    const auto stretches = findStretches (samples);
    int completeNotes = 0;
    size_t framesChecked = 0;

    for (size_t s = 0; s < stretches.size(); ++s)
    {
        const auto [start, end] = stretches[s];
        const auto where = "LTC from sample " + juce::String (start) + " to " + juce::String (end);
        const bool cutByTheEnd = end == length;

        if (end - start != noteLength && !(cutByTheEnd && end - start < noteLength))
            return fail (where + " lasts " + juce::String (end - start) + " samples, the note " +
                         juce::String (noteLength));

        if (s > 0 && start - stretches[s - 1].start != loopLength)
            return fail (where + " begins " + juce::String (start - stretches[s - 1].start) +
                         " samples after the one before, not one loop of " + juce::String (loopLength));

        LtcGenerator reference;
        reference.prepare (sampleRate);
        reference.startGenerator (pointIn);
        juce::AudioBuffer<float> expected (1, (int)(end - start));
        reference.renderSamplesPerSample (expected, 0, (int)(end - start));

        for (int64_t i = start; i < end; ++i)
            if (samples[(size_t)i] != expected.getSample (0, (int)(i - start)))
                return fail (where + " differs from the Point IN's signal at sample " + juce::String (i));

        const std::vector<float> sent (samples.begin() + start, samples.begin() + end);
        const auto frames = decodeLtc (sent, sampleRate);
        const auto expectedFrames = (size_t)((double)(end - start) / (sampleRate / 25.0)) - 1;

        if (frames.size() < expectedFrames)
            return fail (where + " decodes as " + juce::String ((int)frames.size()) + " frames, expected at least " +
                         juce::String ((int)expectedFrames));

        // After silence libltc may need the first frame to lock on.
        const auto firstIndex = frameNumberFromTimecode (frames.front().time) - frameNumberFromTimecode (pointIn);

        if (firstIndex < 0 || firstIndex > 1)
            return fail (where + " decodes first as " + formatTimecode (frames.front().time));

        const auto fault = checkContinuousFrames (frames, pointIn, sampleRate, 0, 2.0, (size_t)firstIndex);

        if (!fault.empty())
            return fail (where + ": " + juce::String (fault));

        framesChecked += frames.size();

        if (!cutByTheEnd)
            ++completeNotes;
    }

    if (completeNotes < minNotes)
        return fail ("the recording holds " + juce::String (completeNotes) + " complete notes, expected at least " +
                     juce::String (minNotes));

    std::cout << "recording of " << length << " samples at " << sampleRate << " Hz: " << completeNotes
              << " notes of LTC from " << formatTimecode (pointIn) << ", " << framesChecked
              << " frames decoded in order and on time" << std::endl;
    return 0;
}
