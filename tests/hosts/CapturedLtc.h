#pragma once

#include "engine/Timecode.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** How a recording of the plug-in was made: a looping sequencer held one
    note for noteLength samples every loopLength samples.
*/
struct NoteLoop
{
    Timecode pointIn;
    int64_t noteLength = 0, loopLength = 0;
};

struct CapturedLtcSummary
{
    int completeNotes = 0;
    size_t framesDecoded = 0;
};

/** Checks one channel of such a recording: every stretch of LTC must be the
    exact signal of a generator started at the Point IN at the note's sample,
    last exactly as long as the note, follow the one before by one loop, and
    decode with libltc from the Point IN on, frame by frame, on time; and at
    least minNotes notes must be complete. A stretch that the recording cuts
    at its start cannot be placed and is skipped; one it cuts at its end is
    checked as far as it goes. So the result does not depend on where the
    recording starts or ends.
*/
juce::Result checkCapturedLtc (const std::vector<float>& samples, double sampleRate, const NoteLoop& loop, int minNotes,
                               CapturedLtcSummary& summary);
