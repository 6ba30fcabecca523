// Checks a stereo recording of the plug-in, made in a real host, in which a
// looping MIDI sequencer held one note for a fixed number of samples per
// loop (see CapturedLtc.h for what is checked).
//
// Usage: tovi_check_captured_ltc FILE.wav HH:MM:SS:FF NOTE_SAMPLES LOOP_SAMPLES MIN_NOTES

#include "CapturedLtc.h"
#include "CheckToolArguments.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 6)
        return fail ("usage: tovi_check_captured_ltc FILE.wav HH:MM:SS:FF NOTE_SAMPLES LOOP_SAMPLES MIN_NOTES");

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    NoteLoop loop;

    if (!parseTimecode (argv[2], loop.pointIn))
        return fail ("not a time: " + juce::String (argv[2]));

    loop.noteLength = juce::String (argv[3]).getLargeIntValue();
    loop.loopLength = juce::String (argv[4]).getLargeIntValue();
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
    CapturedLtcSummary summary;

    if (const auto result = checkCapturedLtc (samples, sampleRate, loop, minNotes, summary); result.failed())
        return fail (result.getErrorMessage());

    std::cout << "recording of " << length << " samples at " << sampleRate << " Hz: " << summary.completeNotes
              << " notes of LTC from " << formatTimecode (loop.pointIn) << ", " << summary.framesDecoded
              << " frames decoded in order and on time" << std::endl;
    return 0;
}
