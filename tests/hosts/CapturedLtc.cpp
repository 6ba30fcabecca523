/*
 * Cuts a recording into its runs of sound and judges each one by its length, its distance from the
 * run before, a sample by sample match with a freshly rendered reference, and libltc's decoding.
 * The first fault ends the check with a message that names the place. The count of complete notes
 * is judged last, once every run has passed.
 */
#include "CapturedLtc.h"

#include "support/LtcDecoding.h"

#include "engine/LtcGenerator.h"

namespace
{
    struct Stretch
    {
        // end is exclusive, so end - start is the length in samples.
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

            // A run still sounding at the last sample gets end == n, by which the caller knows
            // that it was cut.
            result.push_back ({start, i});
        }

        return result;
    }
} // namespace

juce::Result checkCapturedLtc (const std::vector<float>& samples, double sampleRate, const NoteLoop& loop, int minNotes,
                               CapturedLtcSummary& summary)
{
    const auto length = (int64_t)samples.size();
    const auto samplesPerFrame = sampleRate / TimecodeRate::framesPerSecond;
    const auto stretches = findStretches (samples);
    // Cleared first, so a summary can be reused; after a failure in a stretch it counts only the
    // stretches that passed before it.
    summary = {};

    for (size_t s = 0; s < stretches.size(); ++s)
    {
        const auto [start, end] = stretches[s];
        const auto where = "LTC from sample " + juce::String (start) + " to " + juce::String (end);

        // Begun before the recording: where its note began is unknown.
        if (start == 0)
            continue;

        // A note that stops exactly with the recording counts as cut too, since no silence after
        // it shows that it ended there.
        const bool cutByTheEnd = end == length;

        // With a note of 72000 samples, a last stretch of 40000 passes as cut, while 72001 fails
        // anywhere.
        if (end - start != loop.noteLength && !(cutByTheEnd && end - start < loop.noteLength))
            return juce::Result::fail (where + " lasts " + juce::String (end - start) + " samples, the note " +
                                       juce::String (loop.noteLength));

        // A stretch before this one that starts at sample 0 has an unknown beginning, so the
        // distance from it proves nothing.
        if (s > 0 && stretches[s - 1].start > 0 && start - stretches[s - 1].start != loop.loopLength)
            return juce::Result::fail (where + " begins " + juce::String (start - stretches[s - 1].start) +
                                       " samples after the one before, not one loop of " +
                                       juce::String (loop.loopLength));

        // A new generator for each stretch, because every note must start again at the Point IN
        // and not run on from the last.
        LtcGenerator reference;
        reference.prepare (sampleRate);
        reference.startGenerator (loop.pointIn);
        juce::AudioBuffer<float> expected (1, (int)(end - start));
        reference.renderSamplesPerSample (expected, 0, (int)(end - start));

        // Compared exactly, without a tolerance; i - start is the position within the note.
        for (int64_t i = start; i < end; ++i)
            if (samples[(size_t)i] != expected.getSample (0, (int)(i - start)))
                return juce::Result::fail (where + " differs from the Point IN's signal at sample " + juce::String (i));

        const std::vector<float> sent (samples.begin() + start, samples.begin() + end);
        const auto frames = decodeLtc (sent, sampleRate);

        // libltc reports a frame at the transition after its last bit, which the
        // last whole frame of a stretch may lack.
        const auto wholeFrames = (int64_t)((double)(end - start) / samplesPerFrame);
        // At 1920 samples per frame, 72000 samples hold 37 whole frames, so at least 36 must
        // decode. Less than one frame gives -1, raised to 0 before the cast to an unsigned type.
        const auto expectedFrames = (size_t)std::max<int64_t> (0, wholeFrames - 1);

        if (frames.size() < expectedFrames)
            return juce::Result::fail (where + " decodes as " + juce::String ((int)frames.size()) +
                                       " frames, expected at least " + juce::String ((int)expectedFrames));

        // Nothing decoded is acceptable here only for a stretch of fewer than two whole frames,
        // which expects none.
        if (!frames.empty())
        {
            // After silence libltc may need the first frame to lock on.
            const auto firstIndex =
                frameNumberFromTimecode (frames.front().time) - frameNumberFromTimecode (loop.pointIn);

            if (firstIndex < 0 || firstIndex > 1)
                return juce::Result::fail (where + " decodes first as " + formatTimecode (frames.front().time));

            const auto fault = checkContinuousFrames (frames, loop.pointIn, sampleRate, 0, 2.0, (size_t)firstIndex);

            if (!fault.empty())
                return juce::Result::fail (where + ": " + juce::String (fault));
        }

        summary.framesDecoded += frames.size();

        // A cut stretch adds its frames above but is no complete note.
        if (!cutByTheEnd)
            ++summary.completeNotes;
    }

    if (summary.completeNotes < minNotes)
        return juce::Result::fail ("the recording holds " + juce::String (summary.completeNotes) +
                                   " complete notes, expected at least " + juce::String (minNotes));

    return juce::Result::ok();
}
